#!/usr/bin/env python3
"""The manager's page against report and shows on the same file.

usage: admin_page.py VELVARIN_ADMIN [--browser]

Makes a small box office (a journal with a refund, a show sold past its
seats, a closed show, bookings left out, hostile names), writes its page
and reads it back: as written, or with --browser as Debian's chromium
built it (--dump-dom), which must also take a screenshot of it and print
it to PDF. Every figure on the page must equal report's or shows' CSV.
Without chromium the browser test is skipped (status 77), except under
CI (CI=true), where it fails.
"""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

ADMIN = os.path.abspath(sys.argv[1])
BROWSER = "--browser" in sys.argv[2:]
FROM, TO = "21-12-2026", "27-12-2026"
SCRIPT = "<script>alert(1)</script>"
IMG = "<img src=x onerror=\"document.title='ran'\">"
QUOTES = 'Say "Cheese" & Co'
ESCAPE = "Hidden \x1b[8m after"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def booking(number, customer, movie, date, time, guests, house, fee, kind="Adult"):
    return f"{number}\n{customer}\n{movie}\n{date}\n{time}\n{guests}\n{house}\n{kind}\n{fee}\n\n"


def admin(directory, *args, status=0):
    run = subprocess.run([ADMIN, *args], cwd=directory, capture_output=True, timeout=60)
    if run.returncode != status:
        sys.exit(f"velvarin-admin {' '.join(args)}: status {run.returncode}: {run.stderr!r}")
    return run.stdout.decode("utf-8", "replace")


def shown(text):
    """A text from the file as the page shows it: control characters in caret notation."""
    return "".join(f"^{chr(ord(c) ^ 0x40)}" if ord(c) < 0x20 or c == "\x7f" else c for c in text)


def rows(directory, *args):
    """The CSV rows of a command, each name as the page shows it."""
    text = admin(directory, *args, "--format", "csv")
    return [{k: shown(v) for k, v in row.items()} for row in csv.DictReader(io.StringIO(text))]


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.parts = [], []

    def text(self):
        return "".join(p if isinstance(p, str) else p.text() for p in self.parts)

    def all(self, test):
        for child in self.children:
            if test(child):
                yield child
            yield from child.all(test)

    def classes(self):
        return self.attrs.get("class", "").split()


class Tree(HTMLParser):
    VOID = {"meta", "br", "img", "link", "input", "hr", "rect"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = self.at = Node("#root", [], None)
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        self.at.parts.append(node)
        if tag not in self.VOID:
            self.at = node

    def handle_startendtag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        self.at.parts.append(node)

    def handle_endtag(self, tag):
        node = self.at
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.at = node.parent

    def handle_data(self, data):
        self.at.parts.append(data)


def make_box_office(directory):
    tickets = "".join([
        booking(1, "Ada", "Zootopia", "21-12-2026", 1930, 2, 1, 150),
        booking(2, "Alan", "Zootopia", "21-12-2026", 1930, 6, 1, 450),
        booking(3, "Grace", "Inside Out", "22-12-2026", 2115, 4, 3, 200, "Child"),
        booking(4, "Edsger", "Zootopia", "21-12-2026", 1930, 3, 1, 180),
        booking(5, SCRIPT, SCRIPT, "23-12-2026", 1800, 1, 3, 90),
        booking(6, ESCAPE, QUOTES, "24-12-2026", 1400, 5, 2, 250),
        booking(7, "Ian", IMG, "27-12-2026", 2000, 2, 3, 80),
        booking(8, "Joan", "Inside Out", "26-12-2026", 1500, 7, 3, 350),
        booking(9, "Kim", "Zootopia", "20-12-2026", 1930, 2, 1, 150),  # before the period
        booking(10, "Lin", "Inside Out", "22-12-2026", 2115, 2, 3, "ten"),  # left out
        booking(11, "Max", "Inside Out", "someday", 2115, 2, 3, 10),  # left out
        booking(12, "Noor", ESCAPE, "25-12-2026", 1000, 3, 2, 120),
    ])
    with open(os.path.join(directory, "ticket.txt"), "w", encoding="utf-8") as f:
        f.write(tickets)
    with open(os.path.join(directory, "houses.txt"), "w", encoding="utf-8") as f:
        f.write(f"1 8 Studio\n2 40 {QUOTES}\n3 240 {SCRIPT}\n")
    # A refund in the journal, and a closed show.
    admin(directory, "cancel", "12", "--refund", "100")
    admin(directory, "close", "26-12-2026", "1500", "3")


def dumped(page, work):
    """The page as chromium built it, with a screenshot and a PDF of it."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        if os.environ.get("CI") == "true":
            sys.exit("chromium is not installed, and CI must run the browser tests")
        print("chromium is not installed: the browser tests are skipped")
        sys.exit(77)
    url = "file://" + page
    base = [chromium, "--headless", "--disable-gpu", "--no-first-run",
            "--user-data-dir=" + os.path.join(work, "profile")]
    if os.geteuid() == 0:
        base.append("--no-sandbox")

    shot = os.path.join(work, "page.png")
    pdf = os.path.join(work, "page.pdf")
    # One start of the browser, which is most of the time, for all three.
    done = subprocess.run(base + ["--dump-dom", "--screenshot=" + shot, "--window-size=1200,1600",
                                  "--hide-scrollbars", "--print-to-pdf=" + pdf,
                                  "--no-pdf-header-footer", url],
                          capture_output=True, timeout=90)
    if done.returncode != 0:
        sys.exit(f"chromium: status {done.returncode}: {done.stderr[-2000:]!r}")
    dom = done.stdout.decode("utf-8")
    with open(shot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG")
    with open(pdf, "rb") as f:
        check(f.read(5) == b"%PDF-", "the print is no PDF")
    return dom


def main():
    with tempfile.TemporaryDirectory() as work:
        directory = os.path.join(work, "office")
        os.mkdir(directory)
        make_box_office(directory)
        page = os.path.join(work, "page.html")
        admin(directory, "page", "--from", FROM, "--to", TO, "-o", page)
        if BROWSER:
            text = dumped(page, work)
        else:
            with open(page, encoding="utf-8") as f:
                text = f.read()
        root = Tree(text).root
        has = lambda tag: (lambda n: n.tag == tag)

        # Nothing from the file became markup, and nothing ran.
        check(not list(root.all(has("script"))), "a <script> element on the page")
        check(not list(root.all(has("img"))), "an <img> element on the page")
        title = next(root.all(has("title")))
        check(title.text() == f"Box office {FROM} to {TO}", f"the title is {title.text()!r}")
        body = next(root.all(has("body"))).text()
        for name in (SCRIPT, IMG, QUOTES, shown(ESCAPE)):
            check(name in body, f"{name!r} does not show as text")
        check("\x1b" not in text, "an escape character on the page")
        csp = [m for m in root.all(has("meta")) if m.attrs.get("http-equiv") == "Content-Security-Policy"]
        check(len(csp) == 1 and "default-src 'none'" in csp[0].attrs.get("content", ""),
              "no content security policy that forbids scripts")

        # The figures of the period are report's total row.
        report = rows(directory, "report", "--from", FROM, "--to", TO)
        total = report[-1]
        figures = {n.attrs["data-figure"]: n.text() for n in root.all(lambda n: "data-figure" in n.attrs)}
        for name in ("bookings", "guests", "fee", "average", "occupancy", "refunds", "net"):
            check(figures.get(name) == total[name],
                  f"figure {name}: page {figures.get(name)!r}, report {total[name]!r}")
        check(total["refunds"] == "100", f"the refund is not in report: {total}")
        left = next(root.all(lambda n: n.attrs.get("id") == "left-out"))
        check(left.attrs.get("data-left-out") == total["left_out"],
              f"left out: page {left.attrs.get('data-left-out')}, report {total['left_out']}")
        check(f"{total['left_out']} bookings left out" in left.text(), f"left out says {left.text()!r}")

        # The takings per movie: the table and the bars, largest first.
        by_movie = {r["movie"]: r for r in report[:-1]}
        table = next(root.all(lambda n: n.attrs.get("id") == "movie-table"))
        listed_movies = []
        for tr in table.all(has("tr")):
            cells = [c.text() for c in tr.children if c.tag == "td"]
            if cells:
                listed_movies.append(cells[0])
                want = by_movie.get(cells[0])
                check(want is not None and cells[1:] == [want[k] for k in
                      ("bookings", "guests", "fee", "average", "occupancy", "refunds", "net")],
                      f"movie row {cells}: report {want}")
        check(sorted(listed_movies) == sorted(by_movie), f"movies {listed_movies}, report {list(by_movie)}")
        bars = [n for n in root.all(has("rect")) if "bar" in n.classes()]
        check([b.attrs["data-movie"] for b in bars] == listed_movies, "the bars are not in the table's order")
        fees = [int(b.attrs["data-value"]) for b in bars]
        check(fees == sorted(fees, reverse=True), f"bars not largest first: {fees}")
        longest = float(bars[0].attrs["width"])
        for b, fee in zip(bars, fees):
            check(int(by_movie[b.attrs["data-movie"]]["fee"]) == fee, f"bar {b.attrs}")
            check(abs(float(b.attrs["width"]) - longest * fee / fees[0]) < 0.01,
                  f"bar of {fee} is {b.attrs['width']} long, the longest {longest} for {fees[0]}")
            titles = [t.text() for t in b.parent.children if t.tag == "title"]
            check(titles == [f"{b.attrs['data-movie']}: takings {fee}"], f"bar title {titles}")

        # The grids: each cell is report's of its row on its day.
        for by in ("movie", "house"):
            grid = [g for g in root.all(has("table")) if g.attrs.get("data-by") == by]
            check(len(grid) == 1, f"{len(grid)} grids by {by}")
            days = [th.attrs["data-date"] for th in grid[0].all(lambda n: "data-date" in n.attrs)]
            check(days[0] == FROM and days[-1] == TO and len(days) == 7, f"grid days {days}")
            per_day = {d: {r[by]: r for r in rows(directory, "report", "--by", by, "--from", d,
                                                  "--to", d)[:-1]} for d in days}
            for tr in grid[0].all(has("tr")):
                head = [c for c in tr.children if c.tag == "th"]
                cells = [c for c in tr.children if c.tag == "td"]
                if not cells:
                    continue
                name = head[0].text()
                sums = [0, 0]
                for day, td in zip(days, cells):
                    want = per_day[day].get(name) if name != "total" else None
                    if name == "total":
                        fee = sum(int(r["fee"]) for r in per_day[day].values())
                        guests = sum(int(r["guests"]) for r in per_day[day].values())
                    else:
                        fee, guests = (int(want["fee"]), int(want["guests"])) if want else (0, 0)
                    got = (int(td.attrs["data-fee"]), int(td.attrs["data-guests"]))
                    check(got == (fee, guests), f"grid {by} {name} {day}: {got}, report {(fee, guests)}")
                    said = f"{fee} {guests} guest{'' if guests == 1 else 's'}" if fee or guests else ""
                    check(td.text() == said, f"grid cell says {td.text()!r}, not {said!r}")
                    sums[0] += fee
                    sums[1] += guests
                last = cells[-1]
                check((int(last.attrs["data-fee"]), int(last.attrs["data-guests"])) == tuple(sums),
                      f"grid {by} {name}: total {last.attrs}")

        # Every show: shows' rows, marked where sold past its seats or closed.
        listed = rows(directory, "shows", "--from", FROM, "--to", TO)
        on_page = {}
        for tr in root.all(lambda n: "data-show" in n.attrs):
            cells = [c.text() for c in tr.children if c.tag == "td"]
            on_page[tr.attrs["data-show"]] = (cells, tr.classes())
        check(len(on_page) == len(listed), f"{len(on_page)} shows on the page, shows lists {len(listed)}")
        for s in listed:
            key = f"{s['date']} {s['time']} {s['house']}"
            cells, classes = on_page.get(key, ([""] * 10, []))
            check(cells[0] == s["time"] and cells[1].split(" ")[0] == s["house"] and
                  cells[2] == s["movies"] and cells[3:8] ==
                  [s[k] for k in ("bookings", "guests", "seats", "free", "occupancy")],
                  f"show {key}: page {cells}, shows {s}")
            over = s["free"] != "" and int(s["free"]) < 0
            check(("over" in classes) == over and (not over or f"+{-int(s['free'])} over" in cells[9]),
                  f"show {key} oversold marks {classes} {cells[9]!r}")
            check(("closed" in classes) == (s.get("closed") == "yes"), f"show {key} closed {classes}")
        check(any("over" in c for _, c in on_page.values()), "no show sold past its seats")
        check(any("closed" in c for _, c in on_page.values()), "no closed show")

    if failures:
        print("\n".join(failures))
        sys.exit(1)


main()
