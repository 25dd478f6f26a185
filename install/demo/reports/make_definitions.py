#!/usr/bin/env python3
"""Writes the demo's report definitions (UTF-8 here; code page 874 with CR LF once installed).

A definition is fixed columns: setting lines "I,KEYWORD value"; layout lines: section (col 1),
command (3-4), style (6-10), a (12-16), b (18-22), c (24-28), expression from col 18 (LF NF SM
NA) or col 24 (LO). Positions are hundredths of an inch. Run it again after changing it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def say(sec, cmd, style, a, expr):
    return f"{sec} {cmd:<2} {style:<5} {int(a):05d} {expr}"


def rule(sec, cmd, style, a, b, c=0):
    return f"{sec} {cmd:<2} {style:<5} {int(a):05d} {int(b):05d} {int(c):05d}"


def settings(files, form, index, group, block, cond="", left=40, style=1):
    out = [f"I,FILES {files}", f"I,FORMS {form}", f"I,INDEX {index}", f"I,GROUP {group}",
           f"I,BLOCK {block}"]
    if cond:
        out.append(f"I,CONDI {cond}")
    out += [f"I,LEFTM {left}", f"I,STYLE {style}", "I,PRINT REPORT"]
    return out


def heading(columns, width=730, ranges=True):
    """Page header: plant, report name, ranges, page number, column headings between rules."""
    out = [say("H", "LF", "SAYC2", width / 2, "ALLTRIM(CHLINE)"),
           say("H", "LF", "SAYC1", width / 2, "CREPNAME")]
    if ranges:
        out.append(say("H", "LF", "SAYR1", 0,
                       '"วันที่ "+DTOC(CDAYBEG)+" ถึง "+DTOC(CDAYEND)+"   ลูกค้า "+ALLTRIM(CCOMBEG)+" - "+ALLTRIM(CCOMEND)'))
    else:
        out.append(say("H", "LF", "SAYR1", 0, '"รหัส "+ALLTRIM(CCODBEG)+" - "+ALLTRIM(CCODEND)'))
    out.append(say("H", "NF", "SAYL1", width, '"หน้า "+LTRIM(STR(NPAGE))'))
    out.append(rule("H", "LH", "LINE2", 0, width))
    first = True
    for style, x, text in columns:
        out.append(say("H", "LF" if first else "NF", style, x, f'"{text}"'))
        first = False
    out.append(rule("H", "LH", "LINE1", 0, width))
    out.append(say("F", "LF", "SAYL1", width, '"ต่อหน้าถัดไป"'))
    return out


ACTUAL = "+".join(f"ACTUAL{n}" for n in range(1, 9))
TARGET = "+".join(f"TARGET{n}" for n in range(1, 9))
KG = '"999,999.99"'


def money(expr):
    return f"TRANSFORM({expr},{KG})"


def percent(dev, target):
    return f'TRANSFORM(IIF({target}=0,0,({dev})*100/({target})),"9,999.99")'


def det01():
    cols = [("SAYR1", 20, "เลขที่"), ("SAYR1", 140, "สูตรผสม"), ("SAYR1", 250, "ครั้งที่"),
            ("SAYL1", 470, "เป้าหมาย กก."), ("SAYL1", 600, "ชั่งได้ กก."), ("SAYL1", 730, "ต่าง กก.")]
    d = [say("D", "LF", "SAYR1", 20, "NUMBER"),
         say("D", "NF", "SAYR1", 140, "FORMULA"),
         say("D", "NF", "SAYR1", 250, "IIF(VAL(ITEM)>0,ITEM,\"ไม่มีการชั่ง\")"),
         say("D", "NF", "SAYL1", 470, money(TARGET)),
         say("D", "NF", "SAYL1", 600, money(ACTUAL)),
         say("D", "NF", "SAYL1", 730, money(f"{ACTUAL}-({TARGET})")),
         say("D", "SM", "", 100, TARGET),
         say("D", "SM", "", 200, ACTUAL),
         say("D", "SM", "", 300, "IIF(VAL(ITEM)>0,1,0)")]

    def total(sec, caption, slots, indent):
        return [say(sec, "LF", "SAYR1", indent, caption),
                say(sec, "NF", "SAYL1", 470, money(f"{slots}[1]")),
                say(sec, "NF", "SAYL1", 600, money(f"{slots}[2]")),
                say(sec, "NF", "SAYL1", 730, money(f"{slots}[2]-{slots}[1]"))]
    return (settings("WDATA", 3, "DTOS(DATE)+COMPANY+NUMBER+INDENT2+ITEM", "DTOS(DATE)",
                     "DTOS(DATE)+COMPANY", ".NOT. EMPTY(FORMULA)")
            + heading(cols)
            + [say("G", "LF", "SAYR2", 0, '"วันที่ "+DTOC(DATE)'),
               say("B", "LF", "SAYR1", 20, '"ลูกค้า "+ALLTRIM(COMPANY)+"  "+ALLTRIM(COMPANY->NAME)')]
            + d
            + total("E", '"รวมลูกค้า "+ALLTRIM(SUBSTR(CBLOCK,9))+"  "+LTRIM(STR(CSUB[3]))+" ครั้ง"', "CSUB", 140)
            + total("S", '"รวมวันที่ "+DTOC(STOD(CGROUP))+"  "+LTRIM(STR(CSUM[3]))+" ครั้ง"', "CSUM", 20)
            + [rule("T", "LH", "LINE2", 0, 730)]
            + total("T", '"รวมทั้งสิ้น "+LTRIM(STR(CTOT[3]))+" ครั้ง"', "CTOT", 20))


def det02():
    cols = [("SAYR1", 20, "วัตถุดิบ"), ("SAYL1", 330, "เป้าหมาย กก."), ("SAYL1", 460, "ใช้จริง กก."),
            ("SAYL1", 590, "ต่าง กก."), ("SAYL1", 700, "ต่าง %")]
    d = []
    for n in range(1, 9):
        d.append(say("D", "SM", "", 100 * n, f"TARGET{n}"))
        d.append(say("D", "SM", "", 100 * (10 + n), f"ACTUAL{n}"))
        d.append(say("D", "NA", "", 100 * n, f"AGG{n}"))
    # The block ends when the next formula's record is current: its name is kept beforehand.
    d.append(say("D", "NA", "", 900, 'ALLTRIM(FORMULA)+"  "+ALLTRIM(FORMULA->NAME)'))
    d.append(say("D", "SM", "", 2100, "1"))
    d.append(say("D", "SM", "", 2200, TARGET))
    d.append(say("D", "SM", "", 2300, ACTUAL))
    e = [say("E", "LF", "SAYR1", 20, '"สูตร "+CDNAME[9]+"  "+LTRIM(STR(CSUB[21]))+" ครั้ง"')]
    for n in range(1, 9):
        t, a = f"CSUB[{n}]", f"CSUB[{10 + n}]"
        # A bin the formula does not use holds no code, or "-".
        show = f'(EMPTY(CDNAME[{n}]) .OR. ALLTRIM(CDNAME[{n}])="-")'
        e += [say("E", "NF", "SAYR1", 0, f'IIF({show},"",REPLINE(1))'),
              say("E", "NF", "SAYR1", 60, f'IIF({show},"",CDNAME[{n}])'),
              say("E", "NF", "SAYL1", 330, f'IIF({show},"",{money(t)})'),
              say("E", "NF", "SAYL1", 460, f'IIF({show},"",{money(a)})'),
              say("E", "NF", "SAYL1", 590, f'IIF({show},"",{money(f"{a}-{t}")})'),
              say("E", "NF", "SAYL1", 700, f'IIF({show},"",{percent(f"{a}-{t}", t)})')]
    e.append(say("E", "LF", "SAYR1", 0, "REPLINE(0)"))
    t_all, a_all = "CTOT[22]", "CTOT[23]"
    tot = [rule("T", "LH", "LINE2", 0, 730),
           say("T", "LF", "SAYR1", 20, '"รวมทุกสูตร "+LTRIM(STR(CTOT[21]))+" ครั้ง"'),
           say("T", "NF", "SAYL1", 330, money(t_all)),
           say("T", "NF", "SAYL1", 460, money(a_all)),
           say("T", "NF", "SAYL1", 590, money(f"{a_all}-{t_all}")),
           say("T", "NF", "SAYL1", 700, percent(f"{a_all}-{t_all}", t_all))]
    return (settings("WDATA", 2, "FORMULA+DTOS(DATE)+NUMBER+ITEM", "FORMULA", "FORMULA",
                     "VAL(ITEM)>0") + heading(cols) + d + e + tot)


def det03():
    cols = [("SAYR1", 20, "เลขที่"), ("SAYR1", 130, "สูตรผสม"), ("SAYR1", 230, "ครั้งที่"),
            ("SAYR1", 300, "เวลา"), ("SAYL1", 480, "เป้าหมาย กก."), ("SAYL1", 600, "ชั่งได้ กก."),
            ("SAYL1", 700, "ต่าง %")]
    # The batch's sums are kept in name slots 1 and 2 first, for the lines that follow.
    d = [say("D", "NA", "", 100, TARGET),
         say("D", "NA", "", 200, ACTUAL),
         say("D", "LF", "SAYR1", 20, "NUMBER"),
         say("D", "NF", "SAYR1", 130, "FORMULA"),
         say("D", "NF", "SAYR1", 230, "ITEM"),
         say("D", "NF", "SAYR1", 300, "WORKTIME"),
         say("D", "NF", "SAYL1", 480, money("CDNAME[1]")),
         say("D", "NF", "SAYL1", 600, money("CDNAME[2]")),
         say("D", "NF", "SAYL1", 700, percent("CDNAME[2]-CDNAME[1]", "CDNAME[1]")),
         say("D", "SM", "", 100, TARGET),
         say("D", "SM", "", 200, ACTUAL)]

    def total(sec, caption, slots):
        return [say(sec, "LF", "SAYR1", 20, caption),
                say(sec, "NF", "SAYL1", 480, money(f"{slots}[1]")),
                say(sec, "NF", "SAYL1", 600, money(f"{slots}[2]")),
                say(sec, "NF", "SAYL1", 700, percent(f"{slots}[2]-{slots}[1]", f"{slots}[1]"))]
    # Weighed batches only: a batch still waiting has no weighing date.
    return (settings("WDATA", 3, "DTOS(WORKDATE)+WORKTIME+NUMBER+ITEM", "DTOS(WORKDATE)",
                     "DTOS(WORKDATE)", "VAL(ITEM)>0 .AND. .NOT. EMPTY(WORKDATE)")
            + heading(cols)
            + [say("G", "LF", "SAYR2", 0, '"ชั่งวันที่ "+DTOC(WORKDATE)')]
            + d
            + total("S", '"รวมวันที่ "+DTOC(STOD(CGROUP))+"  "+LTRIM(STR(NSUM))+" ครั้ง"', "CSUM")
            + [rule("T", "LH", "LINE2", 0, 730)]
            + total("T", '"รวมทั้งสิ้น "+LTRIM(STR(NITEM))+" ครั้ง"', "CTOT"))


def codes(table, caption):
    cols = [("SAYR1", 20, "รหัส"), ("SAYR1", 180, caption)]
    return (settings(table, 1, "CODE", "''", "''")
            + heading(cols, ranges=False)
            + [say("D", "LF", "SAYR1", 20, "CODE"), say("D", "NF", "SAYR1", 180, "NAME"),
               rule("T", "LH", "LINE1", 0, 730),
               say("T", "LF", "SAYR1", 20, '"จำนวน "+LTRIM(STR(NITEM))+" รายการ"')])


def m01():
    cols = [("SAYR1", 20, "เลขที่"), ("SAYR1", 140, "วันที่"), ("SAYR1", 250, "เวลา"),
            ("SAYR1", 340, "ลูกค้า"), ("SAYL1", 730, "พิมพ์แล้ว (ครั้ง)")]
    return (settings("WDATA", 3, "DTOS(DATE)+TIME+NUMBER", "LEFT(DTOS(DATE),6)", "LEFT(DTOS(DATE),6)",
                     "DATE>=CDAYBEG .AND. DATE<=CDAYEND")
            + heading(cols)
            + [say("G", "LF", "SAYR2", 0, '"เดือน "+MONTHNAME(MONTH(DATE))+" "+BCYEAR(DATE)'),
               say("D", "LF", "SAYR1", 20, "NUMBER"), say("D", "NF", "SAYR1", 140, "DTOC(DATE)"),
               say("D", "NF", "SAYR1", 250, "TIME"),
               say("D", "NF", "SAYR1", 340, 'ALLTRIM(COMPANY)+" "+ALLTRIM(COMPANY->NAME)'),
               say("D", "NF", "SAYL1", 730, "LTRIM(STR(PRINT))"),
               say("S", "LF", "SAYR1", 140, '"รวม "+LTRIM(STR(NSUM))+" ใบ"'),
               say("T", "LF", "SAYR1", 20, '"รวมทั้งสิ้น "+LTRIM(STR(NITEM))+" ใบ"')])


DEFINITIONS = {
    "DET01": det01(), "DET02": det02(), "DET03": det03(), "M01": m01(),
    "COD01": codes("COMPANY", "ชื่อบริษัท"), "COD02": codes("RAWMAT", "ชื่อวัตถุดิบ"),
    "COD03": codes("FORMULA", "ชื่อสูตรผสม"), "COD04": codes("USERLIST", "ชื่อผู้ใช้"),
    "COD05": codes("REPLIST", "ชื่อรายงาน"), "COD06": codes("UNIT", "ชื่อหน่วย"),
}

if __name__ == "__main__":
    for code, lines in DEFINITIONS.items():
        for line in lines:
            assert len(line.encode("cp874")) <= 200, (code, line)
        with open(os.path.join(HERE, code + ".txt.utf8"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
