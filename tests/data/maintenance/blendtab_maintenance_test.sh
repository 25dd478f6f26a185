#!/bin/sh
# blendtab's maintenance as a nightly job and as an ordinary user meet it: the exit statuses, a
# back-up folder the user may not write (nothing written, nothing changed, exit 1), code tables
# the user may not replace or repair, a back-up the user may only read, and a work-data round
# trip read back with dbfread.
set -e
blendtab=$1
rows=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
status() { set +e; "$@" > "$dir/out" 2>&1; echo $? > "$dir/status"; set -e; cat "$dir/status"; }

"$blendtab" install --demo "$dir/a" > /dev/null
# Wrong arguments: 2, and nothing done.
[ "$(status "$blendtab" backup "$dir/a" --from 31/02/2024 --to 01/03/2024)" = 2 ]
[ "$(status "$blendtab" backup "$dir/a" --from 01/01/2024 --to 31/01/2024 --name A.B)" = 2 ]
[ "$(status "$blendtab" restore "$dir/a")" = 2 ]
[ "$(status "$blendtab" repair "$dir/nothing-here")" = 2 ]
# A range whose first day is after its last: 2, nothing written, nothing deleted.
cksum "$dir/a/DATA/"* > "$dir/sums.before"
[ "$(status "$blendtab" backup "$dir/a" --from 2026-12-31 --to 2026-12-01 --name ABC)" = 2 ]
[ "$(status "$blendtab" delete "$dir/a" --from 31/12/2026 --to 01/12/2026)" = 2 ]
grep -q "is after --to" "$dir/out"
# A name of more than 7 characters of code page 874, or with a character it lacks.
[ "$(status "$blendtab" backup "$dir/a" --from 2026-12-01 --to 2026-12-31 --name กขคงจฉชซ)" = 2 ]
[ "$(status "$blendtab" restore "$dir/a" 'ก✓')" = 2 ]
cksum "$dir/a/DATA/"* | cmp -s - "$dir/sums.before"
[ -z "$(ls "$dir/a/BACKUP")" ]

# A Thai name typed in UTF-8 names the set in Thai (7 letters fit, as the station's field takes
# them), and the set is read back under it.
[ "$(status "$blendtab" backup "$dir/a" --from 2026-12-01 --to 2026-12-31 --name ธันวาคม)" = 0 ]
grep -q "^back-up set ธันวาคม" "$dir/out"
[ -f "$dir/a/BACKUP/ธันวาคม1.dbf" ] && [ -f "$dir/a/BACKUP/ธันวาคม3.dbf" ]
[ "$(status "$blendtab" restore "$dir/a" ธันวาคม)" = 0 ]
rm "$dir/a/BACKUP/"*

# The code tables backed up and put back: the same bytes, and every index rebuilt on next use.
[ "$(status "$blendtab" backup-codes "$dir/a")" = 0 ]
cmp "$dir/a/DATA/RAWMAT.DBF" "$dir/a/BACKUP/RAWMAT.dbf"
# Without --overwrite nothing is replaced (4); with it all six are.
[ "$(status "$blendtab" backup-codes "$dir/a")" = 4 ]
grep -q "no (give --overwrite)" "$dir/out"
[ "$(status "$blendtab" restore "$dir/a" --codes --overwrite)" = 0 ]
[ ! -e "$dir/a/DATA/RAWMAT.NTX" ]
[ "$(status "$blendtab" repair "$dir/a")" = 0 ]
"$blendtab" check "$dir/a/DATA/RAWMAT" > /dev/null

if command -v runuser > /dev/null && [ "$(id -u)" = 0 ] && [ -x /usr/bin/python3 ]; then
  # An ordinary user who may read the tables but not write the back-up folder: exit 1, the
  # reason said, no file left behind.
  chmod -R a+rX "$dir/a"
  rm -f "$dir/a/BACKUP/"*
  [ "$(status runuser -u nobody -- "$blendtab" backup "$dir/a" --from 01/01/2024 --to 31/01/2024 --name ABC)" = 1 ]
  grep -q "ไม่ครบ (ไม่มีสิทธิ์ใช้แฟ้มหรือโฟลเดอร์นี้ (Permission denied))" "$dir/out"
  [ -z "$(ls "$dir/a/BACKUP")" ]
  # Nor the code tables' folder: restore changes nothing.
  "$blendtab" backup-codes "$dir/a" > /dev/null
  chmod a+r "$dir/a/BACKUP/"*
  cp -p "$dir/a/DATA/USERLIST.DBF" "$dir/userlist.before"
  [ "$(status runuser -u nobody -- "$blendtab" restore "$dir/a" --codes --overwrite)" = 1 ]
  cmp "$dir/a/DATA/USERLIST.DBF" "$dir/userlist.before"
  [ -z "$(ls "$dir/a/DATA" | grep part)" ]
  # Nor repair the tables, nor delete from them: each is said to be unopenable, none is changed,
  # exit 1.
  (cd "$dir/a/DATA" && cksum * > "$dir/sums.before")
  [ "$(status runuser -u nobody -- "$blendtab" repair "$dir/a")" = 1 ]
  grep -q "ไม่สามารถเปิดแฟ้ม" "$dir/out"
  grep -q "ไม่มีสิทธิ์ใช้แฟ้มหรือโฟลเดอร์นี้" "$dir/out"
  [ "$(status runuser -u nobody -- "$blendtab" delete "$dir/a" --from 2026-12-01 --to 2026-12-31)" = 1 ]
  grep -q "จึงไม่ได้ลบข้อมูลจากแฟ้มใด" "$dir/out"
  (cd "$dir/a/DATA" && cksum * | cmp -s - "$dir/sums.before")
  [ -z "$(ls "$dir/a/BACKUP" | grep DEL)" ]
  # The same back-up as the owner of the folder works, and dbfread reads what it wrote.
  [ "$(status "$blendtab" backup "$dir/a" --from 2024-01-01 --to 2024-01-31 --name abc)" = 0 ]
  for n in 1 2 3; do /usr/bin/python3 "$rows" "$dir/a/BACKUP/ABC$n.dbf" > /dev/null; done
  [ "$(status "$blendtab" restore "$dir/a" abc)" = 0 ]
  # A back-up the user may only read (it is root's) is still read back, into tables the user
  # may write.
  chmod a+w "$dir/a/DATA" "$dir/a/DATA/"*
  chmod a+r "$dir/a/BACKUP/"*
  [ "$(status runuser -u nobody -- "$blendtab" restore "$dir/a" abc)" = 0 ]
fi

# The nightly job of the README: back up, check the copies, delete; it stops at the first
# failure. December's work data goes, is in the back-up and in a safety set, and comes back.
cat > "$dir/nightly.sh" << 'EOF'
set -e
blendtab=$1 plant=$2 from=$3 to=$4 name=$5
"$blendtab" backup "$plant" --from "$from" --to "$to" --name "$name" --overwrite
for n in 1 2 3; do "$blendtab" check "$plant/BACKUP/$name$n.dbf"; done
"$blendtab" delete "$plant" --from "$from" --to "$to"
EOF
"$blendtab" dump "$dir/a/DATA/WDATA" | grep -v '^\*' | sort > "$dir/wdata.before"
[ "$(status sh "$dir/nightly.sh" "$blendtab" "$dir/a" 2026-12-01 2026-12-31 DEC)" = 0 ]
[ "$("$blendtab" dump "$dir/a/DATA/WDATA" | wc -l)" = 1 ]
grep -q "DEL0001" "$dir/out"
[ "$(status "$blendtab" restore "$dir/a" DEC)" = 0 ]
"$blendtab" dump "$dir/a/DATA/WDATA" | sort | cmp -s - "$dir/wdata.before"
if command -v runuser > /dev/null && [ "$(id -u)" = 0 ]; then
  # A back-up the job may not write stops it before the deletion.
  chmod -R a+rwX "$dir/a/DATA"
  chmod 755 "$dir/a/BACKUP"
  [ "$(status runuser -u nobody -- sh "$dir/nightly.sh" "$blendtab" "$dir/a" 2026-12-01 2026-12-31 DEC)" = 1 ]
  "$blendtab" dump "$dir/a/DATA/WDATA" | sort | cmp -s - "$dir/wdata.before"
fi
echo "all checks passed"
