#!/usr/bin/env python3
"""velvarin-admin's CSV and JSON, read back by Python's own csv and json
modules, must give the field texts that a plain reading of the ticket file
gives, and the sums per show and per group that one made here gives. Usage: admin_formats.py PATH-TO-velvarin-admin"""
import csv
import datetime
import io
import json
import os
import random
import re
import subprocess
import sys
import tempfile

WHITE = b" \t\n\v\f\r"


def records(data):
    """The records of a ticket file: the booking-number word, then the next
    eight lines without their line breaks; missing lines are empty."""
    found = []
    at = 0
    while True:
        while at < len(data) and data[at] in WHITE:
            at += 1
        if at == len(data):
            return found
        end = at
        while end < len(data) and data[end] not in WHITE:
            end += 1
        fields = [data[at:end]]
        line_end = data.find(b"\n", end)
        at = len(data) if line_end < 0 else line_end + 1
        for _ in range(8):
            line_end = data.find(b"\n", at)
            if line_end < 0:
                fields.append(data[at:])
                at = len(data)
            else:
                fields.append(data[at:line_end])
                at = line_end + 1
        found.append(fields)


def ticket_file(rng):
    """Bookings as velvarin writes them, mixed with what hands leave."""
    pieces = [b"", b"Ada", b"Bob, \"B\"", b"a,b", b"\"", b"x\ry", b"Jos\xc3\xa9",
              b"\xff\xfe", b"\xe2\x82", b"\xed\xa0\x80", b"NUL\x00", b"tab\there",
              b"42", b"-0", b"007", b"-2147483648", b"2147483648", b"\x01\x1f\x7f",
              b"\xf0\x9f\x8e\xac", "é".encode() * 40]
    out = bytearray()
    for _ in range(300):
        out += str(rng.randint(-5, 10000)).encode() if rng.random() < 0.8 else rng.choice(pieces)
        out += b"\n"
        for _ in range(8):
            out += rng.choice(pieces) + (b"\r\n" if rng.random() < 0.1 else b"\n")
        out += rng.choice([b"\n", b"\n", b"\n", b"", b"\n\n", b"  \n"])
    return bytes(out) + b"99\nlast\ncut"


def main():
    admin = sys.argv[1]
    names = ["booking", "customer", "movie", "date", "time", "guests", "house", "type", "fee"]
    plain = re.compile(rb"-?(0|[1-9][0-9]*)\Z")
    for seed in range(5):
        data = ticket_file(random.Random(seed))
        expected = records(data)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "ticket.txt")
            with open(path, "wb") as f:
                f.write(data)
            run = lambda fmt: subprocess.run([admin, "-f", path, "list", "--format", fmt],
                                             check=True, capture_output=True).stdout

            rows = list(csv.reader(io.StringIO(run("csv").decode("utf-8", "surrogateescape"),
                                               newline="")))
            assert rows[0] == names, rows[0]
            got = [[cell.encode("utf-8", "surrogateescape") for cell in row] for row in rows[1:]]
            assert got == expected, f"seed {seed}: CSV differs"

            lines = run("json").decode("utf-8").splitlines()
            assert len(lines) == len(expected), f"seed {seed}: {len(lines)} JSON lines"
            for line, fields in zip(lines, expected):
                obj = json.loads(line)
                assert list(obj) == ["line"] + names, list(obj)
                for name, text in zip(names, fields):
                    value = obj[name]
                    # "-0" stays a string, so that its text reads back.
                    number = (plain.match(text) and -2**31 <= int(text) < 2**31
                              and text != b"-0")
                    if number:
                        assert isinstance(value, int) and value == int(text), (name, text, value)
                    else:
                        assert value == text.decode("utf-8", "replace"), (name, text, value)
            # The line numbers: each record's word stands on that line.
            for line in lines:
                obj = json.loads(line)
                text_line = data.split(b"\n")[obj["line"] - 1]
                assert text_line.split()[0] == records(text_line)[0][0], (obj["line"], text_line)
    for seed in range(3):
        check_seating(admin, random.Random(seed))
    print("CSV and JSON read back to the same field texts")


def number(text):
    """The value of a plain decimal 32-bit integer, or None."""
    if re.fullmatch(rb"-?(0|[1-9][0-9]*)", text) and -2**31 <= int(text) < 2**31:
        return int(text)
    return None


def half_up(numerator, denominator):
    """numerator / denominator to the nearest whole number, halves up."""
    if denominator < 0:
        numerator, denominator = -numerator, -denominator
    return (2 * numerator + denominator) // (2 * denominator)


def cents(value):
    return ("-" if value < 0 else "") + f"{abs(value) // 100}.{abs(value) % 100:02d}"


def day(text):
    """DD-MM-YYYY, with white space around it, as a date, or None."""
    text = text.strip(b" \t\n\v\f\r")
    try:
        return datetime.datetime.strptime(text.decode("ascii"), "%d-%m-%Y").date() \
            if re.fullmatch(rb"[0-9]{2}-[0-9]{2}-[0-9]{4}", text) else None
    except (UnicodeDecodeError, ValueError):
        return None


def show_number(text):
    """A show time, house or guests as a number: a sign, leading zeros and
    white space around it allowed; None past 32 bits."""
    text = text.strip(b" \t\n\v\f\r")
    if re.fullmatch(rb"[+-]?[0-9]+", text) and -2**31 <= int(text) < 2**31:
        return int(text)
    return None


def show_of(r):
    """The show of a booking: its day, time and house, or None."""
    d, time, house = day(r[3]), show_number(r[4]), show_number(r[6])
    return None if d is None or time is None or house is None else (d, time, house)


def check_seating(admin, rng):
    """shows, houses and report's average and occupancy, as CSV and as JSON,
    against the same sums made here from a plain reading of the files."""
    dates = [b"24-12-2026", b"01-01-2027", b"29-02-2028", b"soon", b"31-02-2026", b"x,\"y\"",
             b" 24-12-2026", b"01-01-2027\r", b"1-1-2027"]
    movies = [b"IT", b"Zootopia", b"Am\xc3\xa9lie", b"a; b", b"\"quoted\", too"]
    data = bytearray()
    for _ in range(400):
        fields = [b"1", b"Ada", rng.choice(movies), rng.choice(dates),
                  rng.choice([b"1000", b"1930", b"0900", b"-5", b"01930"]),
                  rng.choice([b"0", b"1", b"3", b"7", b"-2", b"two", b"+3"]),
                  rng.choice([b"1", b"2", b"3", b"4", b"x", b"02", b"+1 "]), b"Adult",
                  rng.choice([b"0", b"5", b"17", b"-3", b"150"])]
        data += b"\n".join(fields) + b"\n\n"
    houses_text = b"1 8 Small\n2 3 \"Two\", tiny\n3 x bad\n\n# none for 4\n"
    seats = {1: 8, 2: 3}
    records_read = records(bytes(data))
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "ticket.txt")
        with open(path, "wb") as f:
            f.write(data)
        with open(os.path.join(work, "houses.txt"), "wb") as f:
            f.write(houses_text)

        def run(*args, status=0):
            done = subprocess.run([admin, "-f", path, *args], capture_output=True)
            assert done.returncode == status, (args, done.returncode, done.stderr)
            return done.stdout

        def csv_rows(out):
            return list(csv.reader(io.StringIO(out.decode("utf-8", "surrogateescape"),
                                               newline="")))

        def json_rows(out):
            return [json.loads(line) for line in out.decode("utf-8").splitlines()]

        def same(csv_cell, json_value):
            if json_value is None:
                return csv_cell == ""
            if isinstance(json_value, list):
                return csv_cell == "; ".join(json_value)
            return csv_cell == str(json_value) or csv_cell == json_value

        # houses: status 1 for the bad line; the good ones in file order.
        rows = csv_rows(run("houses", "--format", "csv", status=1))
        assert rows == [["house", "seats", "name"], ["1", "8", "Small"],
                        ["2", "3", "\"Two\", tiny"]], rows
        assert json_rows(run("houses", "--format", "json", status=1)) == [
            {"house": 1, "seats": 8, "name": "Small"},
            {"house": 2, "seats": 3, "name": "\"Two\", tiny"}]

        # shows.
        shows = {}
        for r in records_read:
            key = show_of(r)
            if key is None:
                continue
            show = shows.setdefault(key, [0, 0, []])
            show[0] += 1
            # Guests that are no number, or fewer than none, take no seat.
            show[1] += max(show_number(r[5]) or 0, 0)
            if r[2] not in show[2]:
                show[2].append(r[2])
        expected = [["date", "time", "house", "movies", "bookings", "guests", "seats", "free",
                     "occupancy"]]
        for date, time, house in sorted(shows):
            n, guests, names = shows[(date, time, house)]
            row = [date.strftime("%d-%m-%Y").encode(), time, house, b"; ".join(names), n, guests]
            if house in seats:
                row += [seats[house], seats[house] - guests, half_up(guests * 100, seats[house])]
            else:
                row += [b"", b"", b""]
            expected.append([c.decode("utf-8", "surrogateescape") if isinstance(c, bytes)
                             else str(c) for c in row])
        got = csv_rows(run("shows", "--format", "csv"))
        assert got == expected, (got[:3], expected[:3])
        objects = json_rows(run("shows", "--format", "json"))
        assert len(objects) == len(got) - 1
        for row, obj in zip(got[1:], objects):
            assert list(obj) == got[0], list(obj)
            for cell, key in zip(row, got[0]):
                if key != "date":
                    assert same(cell, obj[key]), (key, cell, obj[key])

        # report: average, occupancy, refunds and net (no journal: nothing refunded).
        groups = {}
        left_out = 0
        for r in records_read:
            guests, fee = number(r[5]), number(r[8])
            if guests is None or fee is None:
                left_out += 1
                continue
            g = groups.setdefault(r[2], [0, 0, set(), True])
            g[0] += guests
            g[1] += fee
            key = show_of(r)
            if key is None or key[2] not in seats:
                g[3] = False
            else:
                g[2].add(key)
        rows = csv_rows(run("report", "--format", "csv"))
        assert rows[0] == ["movie", "bookings", "guests", "fee", "average", "occupancy",
                           "refunds", "net", "left_out"]
        objects = json_rows(run("report", "--format", "json"))
        assert len(objects) == len(rows) - 1
        # The total, last, names the bookings left out; the groups leave it empty.
        assert rows[-1][0] == "total" and rows[-1][8] == str(left_out), rows[-1]
        assert objects[-1]["movie"] is None and objects[-1]["left_out"] == left_out, objects[-1]
        for column in (1, 2, 3, 6, 7):
            assert sum(int(row[column]) for row in rows[1:-1]) == int(rows[-1][column]), column
        for row, obj in zip(rows[1:-1], objects):
            assert row[8] == "" and obj["left_out"] is None, (row, obj)
            guests, fee, shows_of, seated = groups[row[0].encode("utf-8", "surrogateescape")]
            average = cents(half_up(fee * 100, guests)) if guests else ""
            total = sum(seats[h] for _, _, h in shows_of)
            occupancy = str(half_up(guests * 100, total)) if seated else ""
            assert row[4:8] == [average, occupancy, "0", str(fee)], (row, average, occupancy)
            assert obj["average"] == (float(average) if average else None), obj
            assert obj["occupancy"] == (int(occupancy) if occupancy else None), obj
            assert (obj["refunds"], obj["net"]) == (0, fee), obj
        assert re.search(rb'"average":-?[0-9]+\.[0-9]{2}[,}]', run("report", "--format", "json"))


if __name__ == "__main__":
    main()
