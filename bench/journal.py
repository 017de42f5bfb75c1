#!/usr/bin/env python3
"""usage: bench/journal.py TICKET_FILE [CANCEL_EVERY]

Writes the journal of TICKET_FILE (TICKET_FILE.journal) as if the console
had sold each of its bookings in file order, four users taking turns, sixty
sales a minute, and a cancel (its refund half the fee) of a booking sold
meanwhile came every CANCEL_EVERY sales (default 100). The cancelled
bookings are left in the ticket file, so that each of them stands once
more than its sale entries say: the report matches them no sale and says
so. For timing report --sold and history on a journal as long as the
file, as bench/gen_tickets writes ticket files."""
import datetime
import json
import os
import re
import sys

NUMBER = re.compile(r"-?(0|[1-9][0-9]*)\Z")
NAMES = ["booking", "customer", "movie", "date", "time", "guests", "house", "type", "fee"]


def value(text):
    # As the journal writes a field: a number where it reads back the same.
    return text if NUMBER.match(text) else json.dumps(text, ensure_ascii=False)


def booking(fields):
    return "{" + ",".join('"%s":%s' % (n, value(f)) for n, f in zip(NAMES, fields)) + "}"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    every = int(sys.argv[2]) if len(sys.argv) == 3 else 100
    data = open(path, "rb").read().decode("utf-8")
    start = datetime.datetime(2026, 1, 1, 9, 0, 0)
    inode = os.stat(path).st_ino
    out = []
    offset = 0
    n = 0
    for record in data.split("\n\n"):
        if not record:
            continue
        fields = record.split("\n")
        n += 1
        when = (start + datetime.timedelta(seconds=n)).strftime("%Y-%m-%dT%H:%M:%SZ")
        head = '{"id":%d,"time":"%s","user":"op%d",' % (len(out) + 1, when, n % 4)
        previous = ',"previous":{"id":%d,"made":true}' % len(out) if out else ""
        out.append(head + '"action":"sale","booking":%s,"offset":%d%s,"check":{"file":"ticket",'
                   '"inode":%d,"size":0}}\n' % (booking(fields), offset, previous, inode))
        offset += len(record.encode("utf-8")) + 2
        if n % every == 0:
            refund = int(fields[8]) // 2 if NUMBER.match(fields[8]) else 0
            out.append('{"id":%d,"time":"%s","user":"manager","action":"cancel","bookings":'
                       '[{"booking":%s,"offset":0,"refund":%d}],"previous":{"id":%d,"made":true},'
                       '"check":{"file":"ticket","inode":%d}}\n'
                       % (len(out) + 1, when, booking(fields), refund, len(out), inode))
    with open(path + ".journal", "w", encoding="utf-8") as f:
        f.writelines(out)


if __name__ == "__main__":
    main()
