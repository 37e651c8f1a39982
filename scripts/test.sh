#!/usr/bin/env bash
# Sets up, builds and runs every test; then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzzer for 40 seconds (seven of them, one a core at a time:
# under three minutes on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/sanitize.sh
bash scripts/fuzz.sh 40
