#!/bin/sh
# Runs every drumdice and drumdice-kit example of the README as written: each fenced `sh` block,
# from a folder laid out as after `bash scripts/run.sh` (the built programs in build/, the
# default kit in kit/), must exit 0. Any other block that calls the programs is a fault, since
# it would go unchecked; the combined example must write every file the README lists for it.
set -eu
readme=$1
build=$(cd "$2" && pwd)
kit=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { printf 'README: %s\n' "$*"; failed=1; }

mkdir "$work/root" "$work/root/build" "$work/blocks"
root=$work/root
ln -s "$build/drumdice" "$root/build/drumdice"
ln -s "$build/drumdice-kit" "$root/build/drumdice-kit"
cp -r "$kit" "$root/kit"

# The blocks, one file each; a block's number and its kind go in its name (sh or other).
awk -v dir="$work/blocks" '
  /^```/ {
    if (!inside) { inside = 1; n++; kind = ($0 ~ /^```sh *$/) ? "sh" : ($0 ~ /^```text *$/) ? "text" : "other"; next }
    inside = 0; next
  }
  inside { print > (dir "/" sprintf("%03d", n) "." kind) }
' "$readme"

[ -n "$(ls "$work/blocks" | grep '\.sh$' || true)" ] || fail "has no sh blocks"
for block in "$work/blocks"/*.other; do
  [ -e "$block" ] || continue
  grep -nE '(^|[ /;&|(])build/drumdice' "$block" >/dev/null &&
    fail "calls the programs outside an sh block, where nothing checks it: $(cat "$block")"
done

# Recordings for the import example: the stems of a short run, one a drum.
(cd "$root/kit" && printf 'take\n120 1 1 1 100 100 100\n' | "$build/drumdice" --seed 1 --stems >/dev/null 2>&1) ||
  fail "could not make the recordings for the import example"
for drum in kick snare tom1 tom2 floor; do mv "$root/kit/take-$drum.wav" "$root/$drum.wav"; done
rm -f "$root/kit/take.wav"

for block in "$work/blocks"/*.sh; do
  # A block that reads a file a Debian package installs is left out where that package is not.
  missing=$(grep -oE '/usr/share/[^ ]+' "$block" | while read -r path; do [ -e "$path" ] || echo "$path"; done)
  if [ -n "$missing" ]; then
    printf 'README: left out, %s is not installed: %s\n' "$missing" "$(cat "$block")"
    continue
  fi
  if ! (cd "$root" && timeout 300 bash -euo pipefail "$block" </dev/null >"$work/out" 2>"$work/err"); then
    fail "this example failed: $(cat "$block")
$(tail -5 "$work/err")"
  fi
done

# The combined example's files, as the README lists them.
listed=0
for file in $(sed -n '/^It writes, in `kit\/`:/,/^In a DAW/p' "$readme" | grep -oE '`groove[^`]*`' | tr -d '`' | sort -u); do
  listed=$((listed + 1))
  [ -s "$root/kit/$file" ] || fail "the combined example wrote no kit/$file"
done
[ "$listed" -gt 0 ] || fail "lists no files of the combined example"
# And nothing it does not list.
[ "$(ls "$root/kit" | grep -c '^groove')" -eq "$listed" ] ||
  fail "the combined example wrote $(ls "$root/kit" | grep '^groove' | tr '\n' ' '), not the $listed files listed"
exit "$failed"
