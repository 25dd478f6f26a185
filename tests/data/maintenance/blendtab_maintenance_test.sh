#!/bin/sh
# blendtab's maintenance as a nightly job and as an ordinary user meet it: the exit statuses, a
# back-up folder the user may not write (nothing written, nothing changed, exit 1), code tables
# the user may not replace, and a work-data round trip read back with dbfread.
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
[ -z "$(ls "$dir/a/BACKUP")" ]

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
  grep -q "ไม่ครบ" "$dir/out"
  [ -z "$(ls "$dir/a/BACKUP")" ]
  # Nor the code tables' folder: restore changes nothing.
  "$blendtab" backup-codes "$dir/a" > /dev/null
  chmod a+r "$dir/a/BACKUP/"*
  cp -p "$dir/a/DATA/USERLIST.DBF" "$dir/userlist.before"
  [ "$(status runuser -u nobody -- "$blendtab" restore "$dir/a" --codes --overwrite)" = 1 ]
  cmp "$dir/a/DATA/USERLIST.DBF" "$dir/userlist.before"
  [ -z "$(ls "$dir/a/DATA" | grep part)" ]
  # The same back-up as the owner of the folder works, and dbfread reads what it wrote.
  [ "$(status "$blendtab" backup "$dir/a" --from 2024-01-01 --to 2024-01-31 --name abc)" = 0 ]
  for n in 1 2 3; do /usr/bin/python3 "$rows" "$dir/a/BACKUP/ABC$n.dbf" > /dev/null; done
  [ "$(status "$blendtab" restore "$dir/a" abc)" = 0 ]
fi
echo "all checks passed"
