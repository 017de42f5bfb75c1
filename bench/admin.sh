#!/usr/bin/env bash
# Benchmarks velvarin-admin's readers against what a manager would run
# instead: the mawk scripts, Python script and SQL of bench/reference/.
# See usage() below, or run it with --help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'USAGE'
usage: bench/admin.sh [RECORDS [SHAPE...]]

Times velvarin-admin's readers against what a manager would run instead, on
a ticket file of RECORDS bookings (default 1000000) of each SHAPE (default:
all three), and prints a Markdown table per shape:
  days               bookings day after day, each for a show in the week
                     ahead (gen_tickets' default shape)
  season             a multiplex's year in random order: 12 houses, six shows
                     a day, about 26,000 shows
  shows-as-bookings  almost every booking a show of its own, in random order

Cases: shows and check against mawk counting bookings and guests per show;
report against mawk's report (without houses.txt) and mawk's report with
occupancy (with it), Python's csv module and sqlite3 reading the CSV export;
the CSV export against mawk joining fields by commas. Each time is
the median of RUNS runs, both sides taken in turn and pinned to one core
(taskset -c 0), the files in the page cache; "faster" is the reference's
time over velvarin-admin's. Peak memory is velvarin-admin's.

The ticket file, its house table (houses 1 to 12, seats enough for the
fullest show) and its CSV export are made once, in
$VELVARIN_BENCH_DIR/SHAPE-RECORDS.

Environment:
  VELVARIN_ADMIN      the velvarin-admin to bench (default: the bench
                      preset's, build/bench/velvarin-admin, built first)
  VELVARIN_BENCH_DIR  where the files are made (default /tmp/velvarin-bench)
  RUNS                runs per case (default 5)

Needs mawk, python3, sqlite3 and taskset.
USAGE
}

case ${1:-} in
  -h | --help) usage; exit 0 ;;
esac
n=${1:-1000000}
[[ $n =~ ^[0-9]+$ ]] || { usage >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(days season shows-as-bookings)
for shape in "${shapes[@]}"; do
  case $shape in
    days | season | shows-as-bookings) ;;
    *) usage >&2; exit 2 ;;
  esac
done
work=${VELVARIN_BENCH_DIR:-/tmp/velvarin-bench}
runs=${RUNS:-5}
reference=$root/bench/reference

build=$root/build/bench
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null)
admin=${VELVARIN_ADMIN:-$build/velvarin-admin}
runner=$build/bench/runner

# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

# The velvarin-admin command's peak resident memory, in KiB.
peak_kib() {
  "$runner" peak "$admin" "$@" 2>&1 >/dev/null | tail -n 1
}

warm='cat ticket.txt houses.txt bookings.csv >/dev/null'

row() {  # case, velvarin-admin command, reference command, target, peak-memory arguments...
  local name=$1 mine=$2 theirs=$3 target=$4 times peak
  shift 4
  times=$(paired_medians "$warm" "$mine" "$warm" "$theirs")
  peak=$(peak_kib "$@")
  echo "$times" | awk -v name="$name" -v target="$target" -v peak="$peak" '{
    printf "| %s | %s s | %s s | %.1f | %s | %s KiB |\n", name, $1, $2, $2 / $1, target, peak }'
}

for shape in "${shapes[@]}"; do
  dir=$work/$shape-$n
  mkdir -p "$dir"
  cd "$dir"
  flag=()
  [ "$shape" = days ] || flag=("--$shape")
  [ -s ticket.txt ] || "$build/bench/gen_tickets" "${flag[@]}" "$n" 1 >ticket.txt
  if [ ! -s houses.txt ]; then
    # Seats enough for the fullest show, so that check finds nothing to say.
    most=$(mawk -f "$reference/shows.awk" ticket.txt | mawk -F, '$6 > m {m = $6} END {print m + 0}')
    for house in $(seq 1 12); do echo "$house $((most + house * 10)) House $house"; done >houses.txt
  fi
  [ -s bookings.csv ] || "$admin" list --format csv >bookings.csv
  # The same file without its house table, for a report of the bookings alone.
  mkdir -p bare
  # A hard link: a symbolic one would lead to the house table beside the file.
  ln -f ticket.txt bare/ticket.txt
  size=$(du -m ticket.txt | cut -f1)
  shows=$("$admin" shows --format csv | tail -n +2 | wc -l)

  echo "### $shape: $n bookings, $size MB, $shows shows"
  echo
  echo "| case | velvarin-admin (median) | reference (median) | faster | target | peak memory |"
  echo "|---|---|---|---|---|---|"
  counting="mawk -v houses=houses.txt -f $reference/shows.awk ticket.txt >/dev/null"
  row "shows vs mawk counting shows" "$admin shows >/dev/null" "$counting" "4" shows
  row "check vs mawk counting shows" "$admin check >/dev/null" "$counting" "4" check
  row "report, no houses.txt, vs mawk report" "$admin -f bare/ticket.txt report >/dev/null" \
    "mawk -f $reference/report.awk ticket.txt >/dev/null" "5" -f bare/ticket.txt report
  # With a house table, report also counts each movie's shows for their
  # seats; so does the mawk script it is held against.
  row "report vs mawk report with occupancy" "$admin report >/dev/null" \
    "mawk -v houses=houses.txt -f $reference/report_seats.awk ticket.txt >/dev/null" "5" report
  row "report vs Python csv on the export" "$admin report >/dev/null" \
    "python3 $reference/report.py bookings.csv >/dev/null" "-" report
  row "report vs sqlite3 on the export" "$admin report >/dev/null" \
    "sqlite3 <$reference/report.sql >/dev/null" "-" report
  row "list --format csv vs mawk join" "$admin list --format csv >/dev/null" \
    "mawk -f $reference/join.awk ticket.txt >/dev/null" "5" list --format csv
  echo
done
