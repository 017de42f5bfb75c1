#!/usr/bin/env bash
# Fails when a source folder includes from a folder that is not below it.
# The console: entry point, then dialogues, then the console and the
# ticket-file core. velvarin-admin: its command line, then the commands,
# then what the commands share, then the output formats, over the core.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [text]=""
  [tickets]="text"
  [console]="text"
  [booking]="console tickets text"
  [catalogue]="console text"
  [main]="booking catalogue console tickets text"
  [admin]="admin/commands admin/common admin/formats tickets text"
  [admin/commands]="admin/common admin/formats tickets text"
  [admin/common]="admin/formats tickets text"
  [admin/formats]="tickets text"
)
status=0
for dir in "${!allowed[@]}"; do
  # Each folder's own files, not those of the rooms within it.
  while IFS=: read -r file line; do
    target=$(sed -E 's/^#include "(admin\/[a-z_]+|[a-z_]+)\/.*/\1/' <<<"$line")
    if [ "$target" != "$dir" ] && [[ " ${allowed[$dir]} " != *" $target "* ]]; then
      echo "$file: $dir must not include from $target: $line" >&2
      status=1
    fi
  done < <(find "src/$dir" -maxdepth 1 -type f -exec grep -H -E '^#include "[a-z_]+/' {} + || true)
done
for dir in src/*/ src/admin/*/; do
  name=${dir#src/}
  name=${name%/}
  [ -n "${allowed[$name]+set}" ] || { echo "src/$name: a folder with no place in the layers" >&2; status=1; }
done
exit $status
