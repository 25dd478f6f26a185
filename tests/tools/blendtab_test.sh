#!/bin/sh
# blendtab as an administrator meets it: the list of commands, each command's help, options on
# either side of the operands, check finding a stale key and repairing it, reindex refusing keys
# that fail and keeping the old index.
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
echo "all checks passed"
