#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole test suite there; any finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
cmake -S . -B build-asan -DDRUMDICE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j 2
# A finding exits with 86, so that a test expecting the program's own failure status (1)
# cannot take a sanitizer's report for it.
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:check_initialization_order=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The suites that measure the synthesised default kit share one copy of it within a process;
# CTest runs each test in a process of its own, where every test would synthesise the whole
# kit again (a minute apiece under the sanitizers), so they run here together, once.
# That process is one thread for two minutes, so it runs beside the rest of the suite rather
# than after it; its output follows the suite's.
kit_suites='SynthesisedKit|DefaultKitSound|SimultaneousHits|FixedSeeds/DenseTrack'
kit_log=$(mktemp "${TMPDIR:-/tmp}/drumdice-asan-kit.XXXXXX")
trap 'rm -f "$kit_log"' EXIT
build-asan/tests/kit/drumdice_kit_tests --gtest_filter="$(echo "$kit_suites" | sed 's/|/.*:/g').*" >"$kit_log" 2>&1 &
kit_pid=$!
suite_status=0
ctest --test-dir build-asan --output-on-failure -j 2 -E "^kit\.($kit_suites)\." || suite_status=$?
kit_status=0
wait "$kit_pid" || kit_status=$?
cat "$kit_log"
if [ "$suite_status" -ne 0 ] || [ "$kit_status" -ne 0 ]; then
  echo "sanitize.sh: the suite under the sanitizers failed (ctest: $suite_status, kit suites: $kit_status)" >&2
  exit 1
fi
