#!/usr/bin/env bash
# Checks that the reference scripts beside this one compute what
# velvarin-admin computes, on a small file of each shape: each pair's
# outputs, sorted, must be the same. Prints one line a pair, exits 1 at the
# first that differs.
#   bench/reference/compare.sh VELVARIN_ADMIN GEN_TICKETS
set -euo pipefail
[ $# = 2 ] || { echo "usage: bench/reference/compare.sh VELVARIN_ADMIN GEN_TICKETS" >&2; exit 2; }
admin=$(realpath "$1")
gen=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

same() {  # what, velvarin-admin's output, the reference's
  if sort "$2" | cmp -s - <(sort "$3"); then echo "same: $1"; else echo "differ: $1" >&2; exit 1; fi
}

# velvarin-admin's CSV without its header and CR LF line ends.
csv() { "$admin" "$@" | tr -d '\r' | tail -n +2; }

for shape in days season shows-as-bookings; do
  flag=()
  [ "$shape" = days ] || flag=("--$shape")
  "$gen" "${flag[@]}" 30000 3 >ticket.txt
  for house in $(seq 1 12); do echo "$house $((300 + house * 10)) House $house"; done >houses.txt
  "$admin" list --format csv >bookings.csv
  csv shows --format csv >shows.txt
  mawk -v houses=houses.txt -f "$here/shows.awk" ticket.txt >shows.awk.txt
  same "$shape: shows, shows.awk" shows.txt shows.awk.txt
  csv report --format csv | cut -d, -f1-4 >report.txt
  mawk -f "$here/report.awk" ticket.txt >report.awk.txt
  same "$shape: report, report.awk" report.txt report.awk.txt
  csv report --format csv >report-seats.txt
  mawk -v houses=houses.txt -f "$here/report_seats.awk" ticket.txt >report_seats.awk.txt
  same "$shape: report, report_seats.awk" report-seats.txt report_seats.awk.txt
  python3 "$here/report.py" bookings.csv >report.py.txt
  same "$shape: report, report.py" report.txt report.py.txt
  sqlite3 <"$here/report.sql" >report.sql.txt
  same "$shape: report, report.sql" report.txt report.sql.txt
  tail -n +2 bookings.csv | tr -d '\r' >export.txt
  mawk -f "$here/join.awk" ticket.txt >join.awk.txt
  same "$shape: list --format csv, join.awk" export.txt join.awk.txt
done
