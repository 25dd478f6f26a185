#!/bin/sh
# blendtab as an administrator meets it: the list of commands, each command's help, options on
# either side of the operands, check finding a stale key and repairing it, reindex refusing keys
# that fail and keeping the old index, check finding a record held twice and a blank live one,
# a repair refused where the tables' folder may not be written.
set -e
blendtab=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails() { if "$@" > "$dir/out" 2>&1; then echo "should have failed: $*"; cat "$dir/out"; exit 1; fi; }

# No arguments: every command listed (and a non-zero exit, nothing was done).
fails "$blendtab"
for c in install dump check reindex eval; do grep -q "^  $c " "$dir/out"; done
# --help works for every command, wherever it stands, and opens nothing.
for c in install dump check reindex eval; do
  "$blendtab" $c --help | grep -q "^usage: blendtab $c"
  "$blendtab" $c somewhere --help | grep -q "^usage: blendtab $c"
done
fails "$blendtab" dump a.dbf --no-such-option
grep -q "unknown option --no-such-option" "$dir/out"

# Options before or after the operand.
"$blendtab" install --demo "$dir/a" > /dev/null
"$blendtab" install "$dir/b" --demo > /dev/null
[ "$("$blendtab" dump "$dir/a/DATA/USERLIST" | wc -l)" = 4 ]
[ "$("$blendtab" dump "$dir/b/DATA/USERLIST" | wc -l)" = 4 ]

# A key changed behind the index's back: check (read-only) says so and exits 1; --repair puts
# it right.
table=$dir/a/DATA/RAWMAT
"$blendtab" check "$table" | grep -q "^consistent"
perl -pi -e 's/UREA      /ZZZZ      /' "$table.DBF"
cp "$table.NTX" "$dir/ntx.before"
fails "$blendtab" check "$table"
grep -q "is listed under \"UREA\" but its key is \"ZZZZ\"" "$dir/out"
cmp -s "$table.NTX" "$dir/ntx.before"
"$blendtab" check "$table" --repair | grep -q "^repaired: consistent"
"$blendtab" check "$table" > /dev/null

# A key that fails on some records, or cannot fit a key, leaves the index as it was.
cp "$table.NTX" "$dir/ntx.before"
fails "$blendtab" reindex "$table" "IIF(RECNO() > 3, CODE + 1, CODE)"
grep -q "is as it was" "$dir/out"
fails "$blendtab" reindex "$table" "REPLICATE('AB', 1000000000)"
cmp -s "$table.NTX" "$dir/ntx.before"
"$blendtab" reindex "$table" "NAME" > /dev/null
"$blendtab" check "$table" > /dev/null
# A record held twice and a blank live record (what a pack or an append killed half-way used to
# leave): check says so and exits 1; --repair marks the copy and the blank record deleted.
table=$dir/b/DATA/UNIT
/usr/bin/python3 - "$table.DBF" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
header, size = struct.unpack_from("<HH", data, 8)
count = struct.unpack_from("<I", data, 4)[0]
data[header + count * size:] = data[header:header + size] + b" " * size + b"\x1a"
struct.pack_into("<I", data, 4, count + 2)
open(sys.argv[1], "wb").write(data)
EOF
fails "$blendtab" check "$table"
grep -q "records 1 and 4 have the same CODE" "$dir/out"
grep -q "record 5 is blank and not marked deleted" "$dir/out"
"$blendtab" check "$table" --repair > "$dir/out"
grep -q "mended: record 4: a copy of record 1, marked deleted" "$dir/out"
grep -q "^repaired: consistent" "$dir/out"
# The pack writes its copy beside the table: an ordinary user who may write the tables but not
# their folder has the repair refused, table by table, with nothing changed.
if command -v runuser > /dev/null && [ "$(id -u)" = 0 ]; then
  "$blendtab" install --demo "$dir/c" > /dev/null
  chmod 755 "$dir"
  chmod -R a+rX "$dir/c"
  # The back-up folder takes the safety set of what the pack would remove: what is refused is
  # the pack's copy beside the table.
  chmod a+w "$dir/c/DATA/"* "$dir/c/BACKUP"
  (cd "$dir/c/DATA" && cksum * > "$dir/sums.before")
  fails runuser -u nobody -- "$blendtab" repair "$dir/c"
  grep -q "Create error: ./DATA/WDATA" "$dir/out"
  (cd "$dir/c/DATA" && cksum * | cmp -s - "$dir/sums.before")
fi
echo "all checks passed"
