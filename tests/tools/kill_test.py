# blendtab's maintenance killed (SIGKILL) just before one of its writes, then run again to the
# end: every table's live records (read by dbfread, a reader independent of the station's) must
# be those a clean run leaves, every table must pass `blendtab check`, and nothing a killed run
# wrote beside the tables may be left.
#
# The kill points are the clean run's own writes, in order: every pwrite64, ftruncate, rename,
# unlink and link it makes (strace -f). Point i, the k-th call of its kind, is reached with
# strace's "inject=KIND:signal=KILL:when=k", which kills the process before that call runs.
#
#   python3 kill_test.py BLENDTAB
#
# BLENDCTL_KILL_POINTS: how many kill points of each command, spread evenly over its writes
# (default 40); "all" kills at every one. BLENDCTL_KILL_DOCUMENTS: documents added to the demo
# installation, each with two order lines and three batches (default 6).
# Exit 77 (skipped) where strace cannot trace.
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import dbfread

BLENDTAB = os.path.abspath(sys.argv[1])
WRITES = ["pwrite64", "ftruncate", "rename", "renameat", "renameat2", "unlink", "unlinkat",
          "link", "linkat"]
POINTS = os.environ.get("BLENDCTL_KILL_POINTS", "40")
DOCUMENTS = int(os.environ.get("BLENDCTL_KILL_DOCUMENTS", "6"))
LEFTOVER = re.compile(r"(\.\d+-\d+\.tmp|\.part\d+)$")


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


# ----- the installations the commands start from

def dbf_layout(data):
    header_length, record_length = struct.unpack_from("<HH", data, 8)
    fields, at, offset = {}, 32, 1
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode()
        width = data[at + 16]
        fields[name] = (offset, width)
        offset += width
        at += 32
    return header_length, record_length, fields


def add_documents(data_dir, count):
    """Copies of the demo's live documents with their order lines and batches, under new
    identifiers and numbers, appended to the tables as the station would have written them
    (the indexes are rebuilt afterwards)."""
    tables = {}
    for name in ("WDATA", "DETAIL", "BATCHING"):
        with open(os.path.join(data_dir, name + ".DBF"), "rb") as f:
            tables[name] = bytearray(f.read())

    def records(name):
        data = tables[name]
        header_length, record_length, fields = dbf_layout(data)
        n = struct.unpack_from("<I", data, 4)[0]
        return [bytes(data[header_length + i * record_length:header_length + (i + 1) * record_length])
                for i in range(n)], fields

    def put(record, fields, field, value):
        offset, width = fields[field]
        return record[:offset] + value.ljust(width)[:width] + record[offset + width:]

    documents, wfields = records("WDATA")
    lines, dfields = records("DETAIL")
    batches, bfields = records("BATCHING")
    live = [d for d in documents if d[0:1] == b" "]
    added = {"WDATA": [], "DETAIL": [], "BATCHING": []}
    for i in range(count):
        doc = live[i % len(live)]
        old = doc[wfields["INDENT"][0]:][:24]
        indent = b"K%023d" % i
        doc = put(doc, wfields, "INDENT", indent)
        doc = put(doc, wfields, "NUMBER", b"%010d" % (9000 + i))
        added["WDATA"].append(doc)
        for line in (r for r in lines if r[dfields["INDENT"][0]:][:24] == old):
            added["DETAIL"].append(put(line, dfields, "INDENT", indent))
        for batch in (r for r in batches if r[bfields["INDENT"][0]:][:24] == old):
            added["BATCHING"].append(put(batch, bfields, "INDENT", indent))
    for name, more in added.items():
        data = tables[name]
        header_length, record_length, _ = dbf_layout(data)
        n = struct.unpack_from("<I", data, 4)[0]
        body = data[header_length:header_length + n * record_length]
        # Deleted ones among them too: what the repair packs away lies between kept records.
        mixed = b"".join(b"*" + r[1:] if j % 4 == 3 else r for j, r in enumerate(more))
        data = data[:header_length] + body + mixed + b"\x1a"
        struct.pack_into("<I", data, 4, n + len(more))
        with open(os.path.join(data_dir, name + ".DBF"), "wb") as f:
            f.write(data)
        must(run([BLENDTAB, "reindex", os.path.join(data_dir, name)]))


def must(result):
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(result.args), result.stdout.decode(errors="replace")))
    return result


def installation(root, name, demo=True):
    path = os.path.join(root, name)
    must(run([BLENDTAB, "install", path] + (["--demo"] if demo else [])))
    return path


# ----- what a run leaves

def tables_in(inst):
    for folder in ("DATA", "BACKUP"):
        for entry in sorted(os.listdir(os.path.join(inst, folder))):
            if entry.lower().endswith(".dbf"):
                yield os.path.join(folder, entry)


SAFETY_SET = re.compile(r"BACKUP/DEL\d{4}(.+)$", re.IGNORECASE)


def live_records(inst):
    """Every table's records not marked deleted, in file order, as dbfread reads them (the
    bytes of each field). What a deletion or a repair kept in safety sets counts by the part of
    the set (documents, order lines, batches, a code table), whatever the set's number: a run
    killed after it kept one table's records and run again keeps the others in the next set,
    and nothing may be missing from them or held twice."""
    seen = {}
    for table in tables_in(inst):
        path = os.path.join(inst, table)
        part = SAFETY_SET.match(table)
        if part and os.path.getsize(path) == 0:
            continue  # a set's name taken and never written: reported as left behind
        records = [tuple(r.values()) for r in dbfread.DBF(path, raw=True, load=False)]
        if part:
            key = "BACKUP/DELnnnn" + part.group(1).upper()
            seen[key] = sorted(seen.get(key, []) + records)
        else:
            seen[table] = records
    return seen


def problems(inst, clean):
    found = []
    now = live_records(inst)
    for table in sorted(set(now) | set(clean)):
        if now.get(table) != clean.get(table):
            a, b = now.get(table, []), clean.get(table, [])
            found.append("%s: %d live records, a clean run leaves %d%s" % (
                table, len(a), len(b),
                "" if len(a) != len(b) else " (their contents differ)"))
    for table in tables_in(inst):
        if not table.startswith("DATA"):
            continue
        result = run([BLENDTAB, "check", os.path.join(inst, table)])
        if result.returncode != 0:
            found.append("check %s:\n%s" % (table, result.stdout.decode(errors="replace")))
    for folder in ("DATA", "BACKUP"):
        for entry in os.listdir(os.path.join(inst, folder)):
            empty_claim = (SAFETY_SET.match(folder + "/" + entry) and
                           os.path.getsize(os.path.join(inst, folder, entry)) == 0)
            if LEFTOVER.search(entry) or empty_claim:
                found.append("left behind: %s/%s" % (folder, entry))
    return found


# ----- the kill points

def writes_of(args, start, scratch):
    """The clean run's writes in order, each as (kind, k): the k-th call of that kind."""
    inst = os.path.join(scratch, "traced")
    shutil.copytree(start, inst)
    trace = os.path.join(scratch, "trace")
    must(run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + ",".join(WRITES)]
             + [a.replace("{inst}", inst) for a in args]))
    counts, points = {}, []
    with open(trace) as f:
        for line in f:
            m = re.match(r"\d+\s+(\w+)\(", line)
            if not m or m.group(1) not in WRITES:
                continue
            kind = m.group(1)
            counts[kind] = counts.get(kind, 0) + 1
            points.append((kind, counts[kind]))
    shutil.rmtree(inst)
    return points


# strace counts the calls of a kind for "when=" only up to this; a later call cannot be a kill
# point (a restore of 15,000 documents makes some 490,000 pwrite64 calls).
STRACE_MAX_WHEN = 65535


def chosen(points):
    """The kill points to try, as indexes into points: spread evenly over the writes strace can
    reach."""
    reachable = [i for i, (_, k) in enumerate(points) if k <= STRACE_MAX_WHEN]
    if POINTS == "all" or len(reachable) <= int(POINTS):
        return reachable
    n = int(POINTS)
    return sorted({reachable[round(i * (len(reachable) - 1) / (n - 1))] for i in range(n)})


def kill_everywhere(name, args, start, scratch):
    clean_dir = os.path.join(scratch, "clean")
    shutil.copytree(start, clean_dir)
    must(run([a.replace("{inst}", clean_dir) for a in args]))
    clean = live_records(clean_dir)
    assert not problems(clean_dir, clean), problems(clean_dir, clean)
    shutil.rmtree(clean_dir)

    points = writes_of(args, start, scratch)
    failures = 0
    picked = chosen(points)
    for i in picked:
        kind, k = points[i]
        inst = os.path.join(scratch, "killed")
        shutil.copytree(start, inst)
        command = [a.replace("{inst}", inst) for a in args]
        killed = run(["strace", "-f", "-qq", "-o", "/dev/null",
                      "-e", "inject=%s:signal=KILL:when=%d" % (kind, k)] + command)
        if killed.returncode not in (-9, 137):
            print("%s: write %d (%s #%d) was never reached (exit %d)" % (
                name, i + 1, kind, k, killed.returncode))
            failures += 1
        again = run(command)
        found = problems(inst, clean)
        if again.returncode != 0:
            found.insert(0, "run again: exit %d\n%s" % (again.returncode,
                                                        again.stdout.decode(errors="replace")))
        if found:
            failures += 1
            print("%s killed before write %d of %d (%s #%d):\n  %s" % (
                name, i + 1, len(points), kind, k, "\n  ".join(found)))
        shutil.rmtree(inst)
    beyond = sum(1 for _, k in points if k > STRACE_MAX_WHEN)
    print("%s: killed before %d of its %d writes%s, run again: %s" % (
        name, len(picked), len(points),
        " (%d beyond strace's count, not tried)" % beyond if beyond else "",
        "all as a clean run" if not failures else "%d differ" % failures), flush=True)
    return failures


def main():
    probe = run(["strace", "-f", "-qq", "-o", "/dev/null", "true"]) if shutil.which("strace") else None
    if probe is None or probe.returncode != 0:
        print("strace cannot trace here: skipped")
        return 77
    scratch = tempfile.mkdtemp()
    try:
        demo = installation(scratch, "demo")
        add_documents(os.path.join(demo, "DATA"), DOCUMENTS)
        backup = ["{inst}", "--from", "2026-01-01", "--to", "2026-12-31", "--name", "KILL",
                  "--overwrite"]
        # The restore starts from an installation without work data and the demo's back-up.
        empty = installation(scratch, "empty", demo=False)
        must(run([BLENDTAB, "backup"] + [a.replace("{inst}", demo) for a in backup]))
        for entry in os.listdir(os.path.join(demo, "BACKUP")):
            shutil.move(os.path.join(demo, "BACKUP", entry), os.path.join(empty, "BACKUP"))
        failures = 0
        failures += kill_everywhere("repair", [BLENDTAB, "repair", "{inst}"], demo, scratch)
        failures += kill_everywhere("restore", [BLENDTAB, "restore", "{inst}", "KILL"], empty, scratch)
        failures += kill_everywhere("backup", [BLENDTAB, "backup"] + backup, demo, scratch)
        failures += kill_everywhere("reindex", [BLENDTAB, "reindex", "{inst}/DATA/BATCHING"], demo,
                                    scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("FAILED: %d kill points left something a clean run does not" % failures)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
