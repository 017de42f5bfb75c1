#!/usr/bin/env python3
"""Bookings, guests and fees per movie, as `velvarin-admin report` tells
them, from the CSV export: report.py bookings.csv (made by
`velvarin-admin list --format csv > bookings.csv`)."""
import csv
import sys

groups = {}
with open(sys.argv[1], newline="", encoding="utf-8") as export:
    for row in csv.DictReader(export):
        group = groups.setdefault(row["movie"], [0, 0, 0])
        group[0] += 1
        group[1] += int(row["guests"])
        group[2] += int(row["fee"])
out = csv.writer(sys.stdout, lineterminator="\n")
for movie in sorted(groups):
    out.writerow([movie, *groups[movie]])
