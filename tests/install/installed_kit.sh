#!/bin/sh
# Installs the build into a temporary prefix and runs what it installed as a user would, in an
# empty folder: drumdice plays the installed kit, the same bytes as a run in the kit's own
# folder, writes the MIDI file and the stems, the same bytes as the build folder's program, and with no kit anywhere it asks nothing, writes nothing and exits 1.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
kit=$prefix/share/drumdice/kit
mkdir "$work/empty" "$work/nothing" "$work/home"
failed=0
fail() { echo "installed drumdice: $*"; failed=1; }
[ "$(ls "$kit" | grep -c '\.txt$')" -eq 50 ] || fail "$kit holds not 50 kit files: $(ls "$kit")"
for cymbal in hihat_closed hihat_open crash ride; do
  [ -s "$kit/V_05_$cymbal.txt" ] || fail "$kit has no V_05_$cymbal.txt"
done

answers='beat
120 2 1 1 80 60 60
'
# Only the folders named here are looked in; more options may follow.
play() {
  folder=$1
  data=$2
  shift 2
  (cd "$folder" && printf '%s' "$answers" |
     HOME="$work/home" XDG_DATA_HOME="$work/nothing" XDG_DATA_DIRS="$data" "$prefix/bin/drumdice" --seed 7 "$@" \
       >"$work/out" 2>"$work/err")
}

play "$kit" "$work/nothing" || fail "a run in $kit failed: $(cat "$work/err")"
cp "$work/out" "$work/out-in-kit"
play "$work/empty" "$prefix/share" || fail "a run in an empty folder failed: $(cat "$work/err")"
[ "$(cat "$work/err")" = "drumdice: playing the kit in '$kit'." ] || fail "stderr: $(cat "$work/err")"
cmp -s "$work/out" "$work/out-in-kit" || fail "stdout differs from a run in the kit's folder"
cmp -s "$work/empty/beat.wav" "$kit/beat.wav" || fail "beat.wav differs from a run in the kit's folder"

(cd "$work/empty" && HOME="$work/home" XDG_DATA_HOME="$work/nothing" XDG_DATA_DIRS="$prefix/share" \
   "$prefix/bin/drumdice-kit" check >"$work/out" 2>"$work/err") || fail "drumdice-kit check failed: $(cat "$work/out" "$work/err")"
grep -qF "plays the kit in '$kit'" "$work/out" || fail "drumdice-kit check names no kit: $(cat "$work/out")"

# The installed program needs nothing of the build folder.
mkdir "$work/built" "$work/installed"
play "$work/installed" "$prefix/share" --midi --stems --loop ||
  fail "a run with --midi --stems failed: $(cat "$work/err")"
(cd "$work/built" && printf '%s' "$answers" |
   "$build/drumdice" --seed 7 --midi --stems --loop --kit "$kit" >/dev/null 2>"$work/err") ||
  fail "the build folder's drumdice failed: $(cat "$work/err")"
for file in beat.wav beat.mid beat-kick.wav beat-tom1.wav beat-tom2.wav beat-floor.wav beat-snare.wav; do
  cmp -s "$work/installed/$file" "$work/built/$file" || fail "$file differs from the build folder's"
done

rm "$work/empty/beat.wav"
if play "$work/empty" "$work/nothing"; then fail "a run with no kit anywhere exited 0"; fi
[ -s "$work/out" ] && fail "a run with no kit anywhere asked: $(cat "$work/out")"
grep -qF "drumdice-kit synth DIR" "$work/err" || fail "a run with no kit says not how to make one: $(cat "$work/err")"
[ -z "$(ls -A "$work/empty")" ] || fail "a run with no kit anywhere wrote $(ls -A "$work/empty")"
exit "$failed"
