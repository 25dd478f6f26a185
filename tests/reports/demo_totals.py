#!/usr/bin/python3
"""What the demo's ticket and reports must show, computed from the tables with dbfread alone.

Usage: demo_totals.py DATA_DIR. Prints one line per check: the PDF's base name, a tab and a text
its pdftotext output must contain.
"""
import sys

import dbfread

data = sys.argv[1]


def rows(name):
    # Deleted records are left out by dbfread.
    return list(dbfread.DBF(f"{data}/{name}.DBF", encoding="cp874", char_decode_errors="replace"))


def money(v):
    return "{:,.2f}".format(round(v + 1e-9, 2))


headers = {h["INDENT"]: h for h in rows("WDATA")}
orders = {(o["INDENT"], o["INDENT2"]): o for o in rows("DETAIL") if o["INDENT"] in headers}
batches = [b for b in rows("BATCHING") if (b["INDENT"], b["INDENT2"]) in orders]
out = []

# The production reports cover every document (the tool takes the first to the last date).
target = sum(sum(b[f"TARGET{n}"] or 0 for n in range(1, 9)) for b in batches)
actual = sum(sum(b[f"ACTUAL{n}"] or 0 for n in range(1, 9)) for b in batches)
for name in ("DET01", "DET02"):
    out += [(name, money(target)), (name, money(actual)), (name, money(actual - target))]
out.append(("DET01", f" {len(batches)} "))
# Batch accuracy: the weighed batches (those with a weighing date), deviation in per cent.
weighed = [b for b in batches if b["DATE"]]
w_target = sum(sum(b[f"TARGET{n}"] or 0 for n in range(1, 9)) for b in weighed)
w_actual = sum(sum(b[f"ACTUAL{n}"] or 0 for n in range(1, 9)) for b in weighed)
out += [("DET03", money(w_target)), ("DET03", money(w_actual)),
        ("DET03", money((w_actual - w_target) * 100 / w_target)), ("DET03", f" {len(weighed)} ")]
# Material usage: each formula's first material, target and actual over its batches.
by_formula = {}
for b in batches:
    f = orders[(b["INDENT"], b["INDENT2"])]["FORMULA"].strip()
    t, a = by_formula.get(f, (0.0, 0.0))
    by_formula[f] = (t + (b["TARGET1"] or 0), a + (b["ACTUAL1"] or 0))
for f, (t, a) in by_formula.items():
    out += [("DET02", money(t)), ("DET02", money(a))]

for code, table in (("COD01", "COMPANY"), ("COD02", "RAWMAT"), ("COD03", "FORMULA"),
                    ("COD04", "USERLIST"), ("COD06", "UNIT")):
    table_rows = rows(table)
    out.append((code, f"{len(table_rows)} ร"))
    out += [(code, r["CODE"].strip()) for r in table_rows]

# The register of documents: every document that is not deleted, by number, and their count.
out += [("M01", h["NUMBER"]) for h in headers.values()]
out.append(("M01", f" {len(headers)} "))

# The ticket: the latest document (by date, time and number), its lines' quantities.
latest = max(headers.values(), key=lambda h: (h["DATE"], h["TIME"], h["NUMBER"]))
lines = [o for (i, _), o in orders.items() if i == latest["INDENT"]]
out.append(("ticket", latest["NUMBER"]))
out.append(("ticket", money(sum(o["QUANTITY"] for o in lines))))
out.append(("ticket", f"{len(lines)} ร"))

for name, text in out:
    print(f"{name}\t{text}")
