#!/usr/bin/env bash
# The SQLite example of doc/journal.md, run as it stands on a journal that
# velvarin and velvarin-admin write, gives the sales and refunds they made.
# usage: journal_sqlite.sh VELVARIN VELVARIN_ADMIN DOC
set -euo pipefail
velvarin=$1 admin=$2 doc=$3
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (Debian package sqlite3)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
: >ticket.txt
: >ticket.txt.journal
sell() { printf '1\n%s\n%s\nDune\n24-12-2026\n1900\n2\n1\nAdult\n%s\n2\n' "$1" "$2" "$3" | "$velvarin" >/dev/null; }
sell 1001 Ann 20
sell 1002 Bob 30
sell 1003 Cy 40
"$admin" cancel 1002 >/dev/null
# The first block of shell after the heading, as a reader would copy it.
awk '/^## Loading it into SQLite/ {on = 1} on && /^```sh$/ {inside = 1; next} inside && /^```$/ {exit} inside' \
  "$doc" >example.sh
bash example.sh >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
sales=$(sqlite3 journal.db "SELECT count(*), sum(json_extract(entry, '\$.booking.fee')) FROM entries WHERE action = 'sale' AND made IS NOT 0")
[ "$sales" = "3|90" ] || fail "sales: $sales"
refunds=$(sqlite3 journal.db "SELECT booking, refund FROM refunds")
[ "$refunds" = "1002|30" ] || fail "refunds: $refunds"
made=$(sqlite3 journal.db "SELECT group_concat(coalesce(made, 'last')) FROM entries")
[ "$made" = "1,1,1,last" ] || fail "made: $made"
echo ok
