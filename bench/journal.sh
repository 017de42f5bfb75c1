#!/usr/bin/env bash
# Times velvarin-admin's readers of the journal against report on the same
# box office: the journal's figures are held to twice report's time.
# See usage() below, or run it with --help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'USAGE'
usage: bench/journal.sh [BOOKINGS]

Times velvarin-admin's readers of the journal against `report` on the same
box office: a ticket file of BOOKINGS bookings (default 1000000;
gen_tickets' default shape, with its house table) and its journal, which
report reads for the refunds. The journal is gen_journal's of that file:
each booking sold, and the manager's cancels (with refunds), amends and
restores among the sales, some 1.24 entries a booking. Prints a Markdown
table: each time the median of RUNS runs, both sides taken in turn and
pinned to one core (taskset -c 0), the files in the page cache; "ratio" is
the case's time over report's, held to 2 for history --refunds and
report --sold. A last row times report on the ticket file alone.

The files are made once, in $VELVARIN_BENCH_DIR/journal-BOOKINGS (the
ticket file without its journal in its subdirectory bare/).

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
mkdir -p "$dir/bare"
cd "$dir"
[ -s ticket.txt ] || "$build/bench/gen_tickets" "$n" 1 >ticket.txt
[ -s houses.txt ] || for house in $(seq 1 12); do echo "$house 400 House $house"; done >houses.txt
[ -s ticket.txt.journal ] || "$build/bench/gen_journal" ticket.txt >ticket.txt.journal
ln -f ticket.txt bare/ticket.txt
ln -f houses.txt bare/houses.txt
warm='cat ticket.txt houses.txt ticket.txt.journal >/dev/null'
entries=$(wc -l <ticket.txt.journal)
size=$(du -m ticket.txt.journal | cut -f1)

echo "### $entries journal entries ($size MB) against report on the same $n bookings"
echo
echo "| case | velvarin-admin (median) | report (median) | ratio | target | peak memory |"
echo "|---|---|---|---|---|---|"
for args in "history --refunds --format csv" "report --sold --by date" "report --by user" \
  "history --format csv" "report, no journal"; do
  place=. command=$args
  [ "$args" = "report, no journal" ] && place=bare command=report
  times=$(paired_medians "$warm" "cd $place && $admin $command >/dev/null 2>&1" "$warm" \
    "$admin report >/dev/null")
  # shellcheck disable=SC2086
  peak=$(cd "$place" && "$runner" peak "$admin" $command 2>&1 >/dev/null | tail -n 1)
  target=-
  case $args in "history --refunds --format csv" | "report --sold --by date") target=2 ;; esac
  echo "$times" | awk -v name="$args" -v target="$target" -v peak="$peak" '{
    printf "| %s | %s s | %s s | %.2f | %s | %s KiB |\n", name, $1, $2, $1 / $2, target, peak }'
done
