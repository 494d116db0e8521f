#!/usr/bin/env python3
"""What hub draws and hands on, read back as a user's program would read it.

The package is the demo's, made by its runs on the virtual clock
(build/tests/sample_package), with three things put in by hand: IBM's daily
record of 2026-06-15 taken out (a gap), a retrieval note of a 3-for-2 split
of MSFT on 2026-08-03, and GE's daily history given to the fund FMAGX too
(the service host keeps no history of funds). Then, for every issue record of every type and
period: hub chart as PNG (its size, not blank) and as SVG (parsed as XML, a
bar a record of the range, the gap and the split drawn where they fall),
hub show --chart in braille and in ASCII within 80 columns, and every CSV
and JSON output parsed with python's csv and json modules, with the same
columns or keys for every issue type, a mistyped symbol and an issue
flagged for news.

usage: hub_outputs_test.py BUILDDIR
"""

import csv
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

BUILD = sys.argv[1]
HUB = os.path.join(BUILD, "bin", "hub")
ISO_DAY = re.compile(r"^\d{4}-\d{2}-\d{2}$")
# The bar colours of hub/chart_render.h (kUpBar, kDownBar) as cairo's SVG
# writes them.
BAR_STROKES = ("stroke:rgb(5%,45%,20%)", "stroke:rgb(75%,12%,12%)")
GAP_FILL = "fill:rgb(96%,55%,10%)"
RECORD_LENGTH = {"1": 6, "2": 10, "3": 14, "4": 18, "5": 18, "6": 22, "7": 22, "8": 26, "9": 10}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return ok


def hub(*args, status=0, cwd=None):
    r = subprocess.run([HUB, *args], capture_output=True, cwd=cwd)
    check(r.returncode == status,
          f"hub {' '.join(args)}: status {r.returncode}, not {status}: {r.stderr.decode()}")
    return r


def day_number(iso):
    y, m, d = (int(x) for x in iso.split("-"))
    import datetime
    return (datetime.date(y, m, d) - datetime.date(1970, 1, 1)).days + 1


def issue_record(pkg, name, period):
    """The offset of the issue record of name and period in issues.dat."""
    issues = open(os.path.join(pkg, "issues.dat"), "rb").read()
    for at in range(0, len(issues) - 70, 71):
        if issues[at:at + 8].decode().rstrip() == name and chr(issues[at + 47]) == period:
            return at
    raise SystemExit(f"no issue record {name} {period}")


def lend_history(pkg, to, lender):
    """Gives the daily record of to the history of the daily record of
    lender: its file, count, first and last days and FieldCode."""
    path = os.path.join(pkg, "issues.dat")
    issues = bytearray(open(path, "rb").read())
    a, b = issue_record(pkg, to, "D"), issue_record(pkg, lender, "D")
    for offset, width in ((10, 1), (12, 2), (14, 2), (45, 2)):
        issues[a + offset:a + offset + width] = issues[b + offset:b + offset + width]
    open(path, "wb").write(issues)
    shutil.copy(os.path.join(pkg, "history", f"{lender}.{chr(issues[b + 8])}QD"),
                os.path.join(pkg, "history", f"{to}.{chr(issues[a + 8])}QD"))


def take_out_record(pkg, name, period, iso):
    """Removes the record of day iso from the issue's price file, as a file
    that lost it would be, and counts one record less in its issue record."""
    path = os.path.join(pkg, "issues.dat")
    issues = bytearray(open(path, "rb").read())
    for at in range(0, len(issues) - 70, 71):
        rec = issues[at:at + 71]
        if rec[0:8].decode().rstrip() != name or chr(rec[47]) != period:
            continue
        code = chr(rec[10])
        size = RECORD_LENGTH[code]
        count = struct.unpack_from("<h", rec, 45)[0]
        stem = name.replace(".", "")
        price = os.path.join(pkg, "history", f"{stem}.{chr(rec[8])}Q{period}")
        data = bytearray(open(price, "rb").read()[:count * size])
        day = day_number(iso)
        for k in range(count):
            if struct.unpack_from("<h", data, k * size)[0] == day:
                del data[k * size:(k + 1) * size]
                open(price, "wb").write(data)
                struct.pack_into("<h", issues, at + 45, count - 1)
                open(path, "wb").write(issues)
                return
    raise SystemExit(f"no record of {name} on {iso}")


def png_pixels(data):
    """Width, height and the rows of an 8-bit RGB or RGBA PNG."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "a PNG signature")
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            check(depth == 8, "8 bits a sample")
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    bpp = {2: 3, 6: 4}[kind]
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows, bpp


def svg_paths(path):
    """The (style, first x) of each path of the SVG, in drawing order."""
    root = ET.parse(path).getroot()
    out = []
    for e in root.iter("{http://www.w3.org/2000/svg}path"):
        style = e.get("style", "")
        m = re.match(r"\s*M\s*(-?[\d.]+)\s", e.get("d", ""))
        out.append((style, float(m.group(1)) if m else None))
    return out


def bars(paths):
    return [x for style, x in paths if any(s in style for s in BAR_STROKES)]


def show_json(pkg, name, period, *extra):
    return json.loads(hub("show", pkg, name, "--period", period, "--json", *extra).stdout)


def main():
    work = tempfile.mkdtemp()
    try:
        pkg = os.path.join(work, "pkg")
        r = subprocess.run([os.path.join(BUILD, "tests", "sample_package"), pkg], capture_output=True)
        if r.returncode != 0:
            raise SystemExit("sample_package failed: " + r.stderr.decode())
        take_out_record(pkg, "IBM", "D", "2026-06-15")
        # The service host keeps no history of funds: the fund gets a stock's.
        lend_history(pkg, "FMAGX", "GE")
        with open(os.path.join(pkg, "autolog.dat"), "ab") as log:
            log.write(b"Retrieval notes....\r\nMSFT_DS    split 3 FOR    2 08/03/26\r\n")

        issues = json.loads(hub("issues", pkg, "list", "--json").stdout)["issues"]
        check(len({frozenset(i) for i in issues}) == 1, "issues list --json: one key set")
        kinds = {(i["type"], i["period"]) for i in issues if i["record_count"] > 0}
        check({t for t, _ in kinds} == set("SMBOTWVX"), f"histories of every type: {kinds}")
        check({p for _, p in kinds} == set("DWM"), f"histories of every period: {kinds}")

        charts(pkg, work, issues)
        positions(pkg, work)
        text_charts(pkg, issues)
        histories(pkg, issues)
        quotes(pkg)
        the_rest(pkg)
    finally:
        shutil.rmtree(work)
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        sys.exit(1)
    print("ok: charts, text charts, CSV and JSON of every issue type and period")


def charts(pkg, work, issues):
    for i in issues:
        name, period = i["name"], i["period"]
        base = os.path.join(work, f"{name}-{period}")
        if i["record_count"] == 0:
            r = hub("chart", pkg, name, "--period", period, "-o", base + ".png", status=1)
            check(b"has no " in r.stderr and not os.path.exists(base + ".png"),
                  f"{name}: an empty history is named: {r.stderr}")
            continue
        count = len(show_json(pkg, name, period)["records"])
        # The smallest size, which is the quickest to read back here.
        hub("chart", pkg, name, "--period", period, "-o", base + ".png", "--size", "320x200")
        width, height, rows, bpp = png_pixels(open(base + ".png", "rb").read())
        check((width, height) == (320, 200), f"{name} {period}: PNG {width}x{height}")
        colours = {row[x:x + 3] for row in rows[::3] for x in range(0, width * bpp, bpp * 3)}
        check(len(colours) > 10, f"{name} {period}: the PNG is blank ({len(colours)} colours)")
        hub("chart", pkg, name, "--period", period, "-o", base + ".svg", "--log")
        drawn = bars(svg_paths(base + ".svg"))
        check(len(drawn) == count, f"{name} {period}: {len(drawn)} bars for {count} records")
        check(drawn == sorted(drawn), f"{name} {period}: bars in date order")
    hub("chart", pkg, "IBM", "-o", f"{work}/wide.png", "--size", "1600x900")
    head = open(f"{work}/wide.png", "rb").read(24)
    check(head[12:16] == b"IHDR" and struct.unpack(">II", head[16:24]) == (1600, 900), "1600x900")
    # Without -o: NAME-PERIOD.png in the current folder.
    hub("chart", pkg, "ATT8.75", cwd=work)
    check(os.path.exists(f"{work}/ATT8.75-D.png"), "the chart's default file name")
    # A range: the bars are the range's records.
    records = show_json(pkg, "IBM", "D", "--from", "2026-03-02", "--to", "09/30/26")["records"]
    hub("chart", pkg, "IBM", "--from", "2026-03-02", "--to", "09/30/26", "-o", f"{work}/r.svg")
    check(len(bars(svg_paths(f"{work}/r.svg"))) == len(records) > 100, "IBM: the range's bars")
    # The errors a user can meet.
    for args, status, words in [
        (("chart", pkg, "NOSUCH"), 1, b"no issue named NOSUCH"),
        (("chart", pkg, "IBM", "--period", "W"), 1, b"IBM has records of period D, M"),
        (("chart", pkg, "IBM", "-o", f"{work}/no/such/folder/x.png"), 1, b"cannot write"),
        (("chart", pkg, "IBM", "-o", f"{work}/x.gif"), 2, b"PNG (FILE.png) or SVG"),
        (("chart", pkg, "IBM", "--from", "01/04/27"), 1, b"no record of IBM"),
        (("chart", pkg, "IBM", "--size", "10x10"), 2, b"not a size"),
        (("chart", pkg, "IBM", "--from", "13/01/26"), 2, b"not a day"),
    ]:
        r = hub(*args, status=status)
        check(words in r.stderr, f"hub {' '.join(args[2:])}: {r.stderr}")
    weekly = os.path.join(pkg, "history", "XOM.WQW")
    os.rename(weekly, weekly + ".away")
    r = hub("chart", pkg, "XOM", "--period", "W", "-o", f"{work}/x.png", status=1)
    check(b"XOM.WQW: no such file" in r.stderr, f"a missing file is named: {r.stderr}")
    os.rename(weekly + ".away", weekly)


def positions(pkg, work):
    """The gap and the split lie between the bars of the days around them."""
    days = [r["date"] for r in show_json(pkg, "IBM", "D", "--from", "05/01/26", "--to", "07/31/26")["records"]]
    hub("chart", pkg, "IBM", "--from", "05/01/26", "--to", "07/31/26", "-o", f"{work}/gap.svg")
    paths = svg_paths(f"{work}/gap.svg")
    xs = bars(paths)
    after = days.index("2026-06-16")
    check(days[after - 1] == "2026-06-12", "the fixture's gap")
    bands = [x for style, x in paths if GAP_FILL in style]
    check(any(xs[after - 1] < x < xs[after] for x in bands), f"the gap band lies between the bars: {bands}")
    out = hub("chart", pkg, "IBM", "--from", "05/01/26", "--to", "07/31/26", "-o", f"{work}/gap.png").stdout
    check(b"1 gap (1 trading day without a record): 2026-06-15" in out, f"the gap is named: {out}")

    for name, since, to, day in [("MSFT", "07/01/26", "08/31/26", "2026-08-03"),
                                 ("IBM", "03/03/25", "05/30/25", "2025-04-14")]:
        days = [r["date"] for r in show_json(pkg, name, "D", "--from", since, "--to", to)["records"]]
        hub("chart", pkg, name, "--from", since, "--to", to, "-o", f"{work}/split.svg")
        paths = svg_paths(f"{work}/split.svg")
        xs = bars(paths)
        k = days.index(day)
        dashed = [x for style, x in paths if "stroke-dasharray" in style]
        check(len(dashed) == 1 and xs[k - 1] < dashed[0] < xs[k],
              f"{name}: the split line before the bar of {day}: {dashed}, {xs[k - 1]}, {xs[k]}")


def text_charts(pkg, issues):
    for i in issues:
        if i["record_count"] == 0:
            continue
        for extra in ((), ("--ascii",)):
            r = hub("show", pkg, i["name"], "--period", i["period"], "--chart", "--width", "80", *extra)
            lines = r.stdout.decode("utf-8").splitlines()
            check(len(lines) > 16, f"{i['name']} {i['period']}: a chart of {len(lines)} lines")
            check(all(len(l) <= 80 for l in lines), f"{i['name']} {i['period']}: a line over 80")
            if extra:
                check(all(ord(c) < 128 for l in lines for c in l), f"{i['name']}: --ascii is ASCII")
            else:
                check(any(0x2800 <= ord(c) <= 0x28FF for l in lines for c in l),
                      f"{i['name']} {i['period']}: braille dots")


def histories(pkg, issues):
    layouts = {"4": ["date", "high", "low", "close", "volume"],
               "8": ["date", "open", "high", "low", "close", "volume", "open_interest"]}
    record_keys = set()
    document_keys = set()
    for i in issues:
        if i["record_count"] == 0:
            continue
        text = hub("show", pkg, i["name"], "--period", i["period"], "--csv").stdout.decode()
        check(text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""), f"{i['name']}: CR LF")
        rows = list(csv.reader(io.StringIO(text, newline="")))
        check(rows[0] == layouts[i["field_code"]], f"{i['name']} {i['period']}: columns {rows[0]}")
        check(len(rows) - 1 == i["record_count"], f"{i['name']}: {len(rows) - 1} rows")
        for row in rows[1:]:
            check(ISO_DAY.match(row[0]) and all(float(v) >= 0 for v in row[1:]), f"{i['name']}: {row}")
        doc = show_json(pkg, i["name"], i["period"])
        document_keys.add(frozenset(doc))
        for rec in doc["records"]:
            record_keys.add(frozenset(rec))
            check(ISO_DAY.match(rec["date"]), f"{i['name']}: date {rec['date']}")
            for k in ("open", "high", "low", "close", "volume", "open_interest"):
                held = k in layouts[i["field_code"]]
                check((rec[k] is None) != held and (rec[k] is None or isinstance(rec[k], (int, float))),
                      f"{i['name']}: {k} {rec[k]}")
    check(len(record_keys) == 1 and len(document_keys) == 1, "show --json: one key set")


def quotes(pkg):
    raw = hub("quotes", pkg, "--csv").stdout
    check(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), "quotes --csv: CR LF")
    rows = list(csv.DictReader(io.StringIO(raw.decode(), newline="")))
    header = ["type", "issue", "status", "news", "last", "change", "open", "high", "low", "close",
              "volume", "open_interest", "yield", "pe", "date", "quote_date"]
    check(list(rows[0].keys()) == header, f"quotes --csv header: {list(rows[0].keys())}")
    check({r["type"] for r in rows} == set("SMBOTWVX"), "quotes of every type")
    numbers = header[4:14]
    for r in rows:
        check(None not in r and all(v is not None for v in r.values()), f"a row of its own width: {r}")
        check(r["news"] in ("true", "false") and r["quote_date"] == "2026-12-22", f"{r}")
        check(r["date"] == "" or ISO_DAY.match(r["date"]), f"date {r['date']}")
        for k in numbers:
            if r[k]:
                float(r[k])
    by = {r["issue"]: r for r in rows}
    check(by["AAPLL"]["status"] == "SYMBOL NOT FOUND" and all(by["AAPLL"][k] == "" for k in numbers),
          f"the mistyped symbol: {by['AAPLL']}")
    check(by["HON"]["news"] == "true" and float(by["HON"]["last"]) > 0 and by["HON"]["status"] == "ok",
          f"the news-flagged issue: {by['HON']}")
    check(by["IBM"]["news"] == "false", "IBM has no news that day")
    check(by["CRUDE"]["volume"].isdigit(), f"the futures volume without its mark: {by['CRUDE']}")

    doc = json.loads(hub("quotes", pkg, "--json").stdout)
    check(doc["quote_date"] == "2026-12-22", "quotes --json: the quote date")
    check(all(list(q) == header for q in doc["quotes"]), "quotes --json: every key in every quote")
    for q in doc["quotes"]:
        for k in numbers:
            check(q[k] is None or isinstance(q[k], (int, float)), f"{q['issue']} {k}: {q[k]}")
    qby = {q["issue"]: q for q in doc["quotes"]}
    check(qby["HON"]["news"] is True and qby["AAPLL"]["last"] is None, "quotes --json: news, status")
    check(qby["IBM"]["volume"] == int(by["IBM"]["volume"]), "a volume is a whole number")
    check([h["symbol"] for h in doc["headlines"]] == ["HON"] and doc["headlines"][0]["lines"],
          f"the headlines: {doc['headlines']}")


def the_rest(pkg):
    log = json.loads(hub("log", pkg, "--json").stdout)["runs"]
    check(len(log) == 3 and len({frozenset(r) for r in log}) == 1, "log --json: 3 runs, one key set")
    for r in log:
        check(re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$", r["start"]) is not None, r["start"])
        check(isinstance(r["exit_status"], int) and r["trace"] is None, f"{r}")
    check([r["task_letter"] for r in log] == ["C", "N", "N"], "the runs' task letters")

    text = hub("settings", pkg, "--json").stdout
    settings = json.loads(text)
    check(b"DEMO123456" not in text, "settings --json holds no password")
    check(settings["Password"] == {"value": None, "meaning": None, "stored": True}, f"{settings['Password']}")
    check(settings["Phone1"]["value"] == "25550102", "settings --json: a phone")

    hand_back = json.loads(hub("show", pkg, "--json").stdout)
    check(hand_back["last_run"]["task_letter"] == "N" and isinstance(hand_back["UpdateFlag"], int),
          f"show --json: {hand_back}")


main()
