#!/usr/bin/env bash
# Fails when a command of velvarin-admin (as its --help lists them) is
# missing from the bash completion's commands or from the manual page.
# usage: commands_documented.sh VELVARIN_ADMIN
set -euo pipefail
cd "$(dirname "$0")/.."
completion=packaging/velvarin-admin.bash
page=doc/velvarin-admin.1
status=0
commands=$("$1" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "no commands in --help" >&2; exit 1; }
offered=$(sed -n 's/^ *local commands="\(.*\)"$/\1/p' "$completion")
for command in $commands; do
  [[ " $offered " == *" $command "* ]] || { echo "$completion: no $command" >&2; status=1; }
  # Each command is an entry in COMMANDS: .TP or .TQ, then its name.
  grep -A1 -E -x '\.T[PQ]' "$page" | grep -q -E "^\.BR? \"?$command( |\"|$)" ||
    { echo "$page: no entry for $command" >&2; status=1; }
done
exit $status
