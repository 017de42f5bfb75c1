#!/usr/bin/env bash
# Benchmarks one booking (appendRecord) on ticket files of about 1 MB,
# 100 MB and 1 GB: CPU seconds per booking with the end stamp and without
# it (every append reads the whole file), with and without a listed house.
# usage: bench/booking.sh [BUILD_DIR]   (default build/bench: cmake --preset bench && cmake --build --preset bench)
# Files are made once with gen_tickets in /tmp/velvarin-bench/booking-N and
# copied for each run, so the cached ones stay as made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
cache=/tmp/velvarin-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| file | bookings in it | stamp, no house | no stamp, no house | stamp, listed house | no stamp, listed house |"
echo "|---|---:|---:|---:|---:|---:|"
for size in "1 MB:16000" "100 MB:1600000" "1 GB:16000000"; do
  label=${size%%:*}
  records=${size##*:}
  dir=$cache/booking-$records
  if [ ! -f "$dir/ticket.txt" ]; then
    mkdir -p "$dir"
    "$build/bench/gen_tickets" "$records" 1 >"$dir/ticket.txt.part"
    mv "$dir/ticket.txt.part" "$dir/ticket.txt"
  fi
  row="| $label | $records |"
  for mode in "stamp none" "none none" "stamp house" "none house"; do
    cp "$dir/ticket.txt" "$work/ticket.txt"
    # Fewer bookings where each reads a large file.
    n=$(( records > 1000000 ? 5 : 50 ))
    [ "${mode%% *}" = stamp ] && [ "${mode##* }" = none ] && n=200
    cat "$work/ticket.txt" >/dev/null  # in the page cache, as a busy file is
    seconds=$("$build/bench/booking" "$work/ticket.txt" "$n" $mode)
    row+=" $(printf '%.4f' "$seconds") s |"
  done
  echo "$row"
done
