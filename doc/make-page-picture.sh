#!/bin/sh
# Makes doc/page.png, the README's picture of the manager's page: a week
# of a season made up by the benchmarks' generator, with a show called off
# (its refunds in the journal) and one closed, shown by chromium.
# usage: doc/make-page-picture.sh
# It needs chromium, velvarin-admin built (build/release unless
# VELVARIN_ADMIN names another) and the generator (cmake --preset bench &&
# cmake --build --preset bench --target gen_tickets, or GEN_TICKETS).
set -eu
cd "$(dirname "$0")/.."
admin=$(realpath "${VELVARIN_ADMIN:-build/release/velvarin-admin}")
generator=$(realpath "${GEN_TICKETS:-build/bench/bench/gen_tickets}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$generator" --season 300000 31 >"$work/ticket.txt"
cat >"$work/houses.txt" <<'HOUSES'
1 420 Grand Hall
2 260 Screen 2
3 180 Screen 3
4 120 Screen 4
5 60 Studio
6 90 Screen 6
7 150 Screen 7
8 200 Screen 8
9 40 Club
10 110 Screen 10
11 75 Screen 11
12 30 Lounge
HOUSES
cd "$work"
"$admin" cancel --show 15-07-2026 2000 3 --reason 'projector down' >/dev/null
"$admin" close 18-07-2026 2230 12
"$admin" page --from 13-07-2026 --to 19-07-2026 -o page.html
sandbox=
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
chromium --headless --disable-gpu --no-first-run $sandbox --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=1100,1500 --screenshot="$work/page.png" "file://$work/page.html" \
  2>/dev/null
cd - >/dev/null
cp "$work/page.png" doc/page.png
