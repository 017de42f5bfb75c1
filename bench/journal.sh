#!/usr/bin/env bash
# Times velvarin-admin's readers of the journal against report on a ticket
# file as long: the journal's figures are held to twice report's time.
# See usage() below, or run it with --help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'USAGE'
usage: bench/journal.sh [ENTRIES]

Times `history --refunds --format csv` on a journal of ENTRIES entries
(default 1000000; gen_journal's: nine in ten the console's sales, the rest
cancels with refunds, amends and restores) against `report` on a ticket
file of as many bookings (gen_tickets' default shape, with its house
table), and prints a Markdown table: each time the median of RUNS runs,
both sides taken in turn and pinned to one core (taskset -c 0), the files
in the page cache; "ratio" is history's time over report's, held to 2.

The files are made once, in $VELVARIN_BENCH_DIR/journal-ENTRIES.

Environment:
  VELVARIN_ADMIN      the velvarin-admin to bench (default: the bench
                      preset's, build/bench/velvarin-admin, built first)
  VELVARIN_BENCH_DIR  where the files are made (default /tmp/velvarin-bench)
  RUNS                runs per case (default 5)
USAGE
}

n=${1:-1000000}
case $n in
  -h | --help) usage; exit 0 ;;
  "" | *[!0-9]*) usage >&2; exit 2 ;;
esac
work=${VELVARIN_BENCH_DIR:-/tmp/velvarin-bench}
runs=${RUNS:-5}

build=$root/build/bench
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null)
admin=${VELVARIN_ADMIN:-$build/velvarin-admin}
runner=$build/bench/runner

# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

dir=$work/journal-$n
mkdir -p "$dir"
cd "$dir"
[ -s ticket.txt ] || "$build/bench/gen_tickets" "$n" 1 >ticket.txt
[ -s houses.txt ] || for house in $(seq 1 12); do echo "$house 400 House $house"; done >houses.txt
[ -s ticket.txt.journal ] || "$build/bench/gen_journal" "$n" 1 >ticket.txt.journal
warm='cat ticket.txt houses.txt ticket.txt.journal >/dev/null'
size=$(du -m ticket.txt.journal | cut -f1)

echo "### $n journal entries ($size MB) against report on $n bookings"
echo
echo "| case | velvarin-admin (median) | report (median) | ratio | target | peak memory |"
echo "|---|---|---|---|---|---|"
for args in "history --refunds --format csv" "history --format csv" "history --refunds"; do
  times=$(paired_medians "$warm" "$admin $args >/dev/null" "$warm" "$admin report >/dev/null")
  # shellcheck disable=SC2086
  peak=$("$runner" peak "$admin" $args 2>&1 >/dev/null | tail -n 1)
  target=-
  [ "$args" = "history --refunds --format csv" ] && target=2
  echo "$times" | awk -v name="$args" -v target="$target" -v peak="$peak" '{
    printf "| %s | %s s | %s s | %.2f | %s | %s KiB |\n", name, $1, $2, $1 / $2, target, peak }'
done
