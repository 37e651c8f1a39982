#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS (default 60),
# as many at once as there are cores, on a copy of its seed corpus in fuzz/corpus/, which stays
# as it is. Exits non-zero when a
# target finds a fault; the input that shows it is kept in build-fuzz/findings/TARGET/.
#
# A longer run by hand, an hour for each target:
#   scripts/fuzz.sh 3600
# One target, keeping the inputs it finds in a folder of your own (the first folder named gains
# them, so never name fuzz/corpus first):
#   mkdir -p my-corpus build-fuzz/findings/fuzz_dialogue && build-fuzz/fuzz/fuzz_dialogue -max_total_time=3600 \
#     -artifact_prefix=build-fuzz/findings/fuzz_dialogue/ my-corpus fuzz/corpus/fuzz_dialogue
# Replaying a finding: build-fuzz/fuzz/TARGET build-fuzz/findings/TARGET/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

bash scripts/setup.sh --test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DDRUMDICE_FUZZERS=ON -DDRUMDICE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j 2 --target drumdice_fuzzers

work=$(mktemp -d "${TMPDIR:-/tmp}/drumdice-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The WAV target writes its files in folders under TMPDIR.
export TMPDIR="$work"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

targets=(fuzz_sample_loader fuzz_dialogue fuzz_wav_header fuzz_sfz_reader fuzz_drumkit_xml fuzz_sfz_preprocessor
  fuzz_soundfont_reader)
# Runs one target and keeps its exit status beside its log.
run_target() {
  local target=$1
  local corpus="$work/corpus-$target"
  local findings="build-fuzz/findings/$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  mkdir -p "$findings"
  local extra=()
  # Long enough to cross the console reader's 4096-byte buffer.
  [ "$target" = fuzz_dialogue ] && extra=(-max_len=6000)
  local status=0
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${extra[@]}" "$corpus" >"$work/$target.log" 2>&1 || status=$?
  echo "$status" >"$work/$target.status"
}

# Each target is one process on one core: as many run at once as there are cores.
cores=$(nproc)
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=()
for target in "${targets[@]}"; do
  status=$(cat "$work/$target.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-0} inputs in ${seconds} s, no finding"
  else
    echo "$target: FAULT FOUND (exit status $status); the end of its log:" >&2
    tail -n 40 "$work/$target.log" >&2
    echo "$target: inputs kept in build-fuzz/findings/$target/; replay one with build-fuzz/fuzz/$target FILE" >&2
    failed+=("$target")
  fi
done

echo "fuzzers: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: faults found by ${failed[*]}" >&2
  exit 1
fi
