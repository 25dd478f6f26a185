#!/usr/bin/env python3
"""Every figure of linksrv's office page against the station's own tables, read with dbfread.

    office_figures.py DOM TABLES SERIAL ADDRESS [DECIMALS]

DOM is the page as a browser made it (chromium --dump-dom), TABLES the folder of the station's
COMPANY, WDATA, DETAIL and BATCHING, SERIAL and ADDRESS the plant and the address it sends from,
DECIMALS those of the station's number picture (1). The station is expected to have sent every
row. Prints each difference and exits 1 when there is any.

The figures are worked out here on their own, from what the station holds: the batches not
marked deleted, each weight as the station sends it (rounded half away from zero to DECIMALS),
per day of the document and per customer (days and customers with nothing weighed left out), and
per material of the batch's order line; a material counts only in batches that were weighed
(mixed, or holding a weight), and "-" is no material.
"""
import os
import re
import sys
from decimal import ROUND_HALF_UP, Decimal
from html.parser import HTMLParser

from dbfread import DBF

dom_file, folder, serial, address = sys.argv[1:5]
decimals = int(sys.argv[5]) if len(sys.argv) > 5 else 1
unit = Decimal(1).scaleb(-decimals)


def table(name):
    for entry in os.listdir(folder):
        if entry.upper() == name + ".DBF":
            return DBF(os.path.join(folder, entry), encoding="cp874", load=True)
    raise SystemExit("no table " + name + " in " + folder)


def sent(value):
    return Decimal(repr(float(value or 0))).quantize(unit, rounding=ROUND_HALF_UP)


def kg(value):
    return str(value.quantize(Decimal("0.1"), rounding=ROUND_HALF_UP))


def texttrim(text):
    return re.sub(r"[!#$%&/:;?|~]", "-", (text or "").strip(" "))


def ymd(d):
    return d.strftime("%Y%m%d") if d else ""


company = {r["CODE"]: r["NAME"] for r in table("COMPANY").records}
wdata, detail, batching = table("WDATA"), table("DETAIL"), table("BATCHING")
customer = {}
for r in list(wdata.records) + list(wdata.deleted):
    code = r["COMPANY"] or ""
    customer[r["INDENT"]] = texttrim(company.get(code, "")) if code.strip() else ""
lines = {(r["INDENT"], r["INDENT2"]): r for r in list(detail.records) + list(detail.deleted)}

per_day, per_customer, materials = {}, {}, {}
for b in batching.records:  # not marked deleted
    target = [sent(b["TARGET%d" % i]) for i in range(1, 9)]
    actual = [sent(b["ACTUAL%d" % i]) for i in range(1, 9)]
    date = b["DOC_DATE"]
    day = date.strftime("%d/%m/%Y") if date else "-"
    per_day[day] = per_day.get(day, Decimal(0)) + sum(actual)
    name = customer.get(b["INDENT"], "") or "(ไม่ระบุ)"
    per_customer[name] = per_customer.get(name, Decimal(0)) + sum(actual)
    weighed = (b["STAT"] or "").startswith(("1", "2")) or any(a != 0 for a in actual)
    line = lines.get((b["INDENT"], b["INDENT2"]))
    if not weighed or line is None:
        continue
    for i in range(8):
        material = (line["AGG%d" % (i + 1)] or "").strip()
        if material in ("", "-"):
            continue
        t, a = materials.get(material, (Decimal(0), Decimal(0)))
        materials[material] = (t + target[i], a + actual[i])


class Tables(HTMLParser):
    """The page's tables by id: their rows of cell texts, the heading row left out."""

    def __init__(self):
        super().__init__()
        self.tables, self.current, self.row, self.cell = {}, None, None, None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.current = self.tables.setdefault(dict(attrs).get("id", ""), [])
        elif tag == "tr" and self.current is not None:
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if self.row:
                self.current.append(self.row)
            self.row = None
        elif tag == "table":
            self.current = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


page = Tables()
page.feed(open(dom_file, encoding="utf-8").read())
problems = []


def same(what, shown, expected):
    if shown != expected:
        problems.append("%s: the page shows %r, the tables give %r" % (what, shown, expected))


def count(t):
    return len(t.records) + len(t.deleted)


plants = page.tables.get("plants", [])
same("plants", [[p[0], p[1], p[3], p[4], p[5]] for p in plants],
     [[serial, address, str(count(wdata)), str(count(detail)), str(count(batching))]])
same("days", sorted(page.tables.get("days", [])),
     sorted([d, kg(v)] for d, v in per_day.items() if v != 0))
same("customers", sorted(page.tables.get("customers", [])),
     sorted([c, kg(v)] for c, v in per_customer.items() if v != 0))
same("materials", sorted(page.tables.get("materials", [])),
     sorted([m, kg(t), kg(a), kg(a - t)] for m, (t, a) in materials.items()))
same("refusals", page.tables.get("refusals", []), [])


# The rows sent again: the latest change of each row names the values the row holds now.
def now_sent(kind, key, field):
    # dbfread gives texts without their trailing blanks; the key's parts are compared so too.
    indent, indent2, item = (key.split(" ") + ["", ""])[:3]
    if kind == "ใบงาน":
        row = next(r for r in list(wdata.records) + list(wdata.deleted) if r["INDENT"] == indent)
    elif kind == "รายการสั่งผลิต":
        row = lines[(indent, indent2)]
    else:
        row = next(r for r in list(batching.records) + list(batching.deleted)
                   if (r["INDENT"], r["INDENT2"], r["ITEM"]) == (indent, indent2, item))
    value = row.get(field)
    if field == "COMPANY":
        return customer[indent]
    if field in ("DATE", "DOC_DATE"):
        return ymd(value)
    if re.match(r"(TARGET|ACTUAL|COST)\d$|QTY$|QUANTITY$", field):
        return str(sent(value))
    if field == "PRICE":
        return str(Decimal(repr(float(value or 0))).quantize(Decimal("0.01"), ROUND_HALF_UP))
    if field.startswith("REMARK"):
        return texttrim(value)
    return (value or "").strip()


seen = set()
for when, plant, kind, key, sender, changes in page.tables.get("changes", []):
    same("a change's plant", plant, serial)
    if (kind, key) in seen:
        continue
    seen.add((kind, key))
    for change in changes.split("; "):
        field, values = change.split(": ", 1)
        new = values.split(" → ", 1)[1]
        same("the latest change of %s %s, %s" % (kind, key, field), new, now_sent(kind, key, field))

for p in problems:
    print(p)
print("%d differences; %d days, %d customers, %d materials, %d changes looked at" %
      (len(problems), len(per_day), len(per_customer), len(materials),
       len(page.tables.get("changes", []))))
sys.exit(1 if problems else 0)
