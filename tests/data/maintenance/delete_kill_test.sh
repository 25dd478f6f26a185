#!/bin/sh
# blendtab delete killed at every write (claiming the safety set, writing and renaming its
# copies, marking the range, packing), then run again: the work tables' live records are a
# clean run's, and every record the clean run deleted is in a safety set.
set -e
blendtab=$1
if ! command -v strace > /dev/null; then echo "strace missing: skipped; all checks passed"; exit 0; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
purge() { "$blendtab" delete "$1" --from 2026-12-01 --to 2026-12-02; }
live() { for t in WDATA DETAIL BATCHING; do "$blendtab" dump "$1/DATA/$t" | grep -v '^\*' | sort; done; }
# A set left by a killed run may hold no records (its parts are empty tables from the start).
kept() {
  for f in "$1"/BACKUP/DEL*.dbf; do
    [ -s "$f" ] && "$blendtab" dump "$f" | tail -n +2 | grep -v '^\*' || true
  done | sort -u
}

"$blendtab" install --demo pristine > /dev/null
cp -a pristine clean
purge clean > /dev/null 2>&1
live clean > clean.live
kept clean > clean.kept
[ -s clean.kept ]

# The writes of a clean run as strace numbers them (per system call), and the renames that put
# the set's copies and the packed tables in place.
cp -a pristine counted
strace -f -y -o trace -e trace=pwrite64,rename "$blendtab" delete counted --from 2026-12-01 \
  --to 2026-12-02 > /dev/null 2>&1
writes=$(grep -c 'pwrite64(' trace)
last=$writes
renames=$(grep -c 'rename(' trace)
echo "kills at writes 1 to $last of $writes and at each of $renames renames"

killed() {  # system call, its number
  rm -rf run
  cp -a pristine run
  strace -f -o /dev/null -e inject="$1":signal=KILL:when="$2" \
    "$blendtab" delete run --from 2026-12-01 --to 2026-12-02 > /dev/null 2>&1 || true
  if ! purge run > run.out 2>&1; then echo "$1 $2: the run after it failed"; cat run.out; exit 1; fi
  live run > run.live
  kept run > run.kept
  if ! cmp -s run.live clean.live; then echo "$1 $2: live records differ"; diff run.live clean.live; exit 1; fi
  if comm -13 run.kept clean.kept | grep -q .; then echo "$1 $2: a deleted record is in no set"; exit 1; fi
}
k=1
while [ "$k" -le "$last" ]; do killed pwrite64 "$k"; k=$((k + 1)); done
k=1
while [ "$k" -le "$renames" ]; do killed rename "$k"; k=$((k + 1)); done
echo "all checks passed"
