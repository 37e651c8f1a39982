#!/usr/bin/env bash
# Sets up, builds, and starts drumdice in kit/, a folder that holds the default kit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
# The default kit is written once; a kit of one's own imported into kit/ is left alone.
[ -e kit/V_23_kick_big_amb.txt ] || build/drumdice-kit synth kit >/dev/null
cd kit
exec ../build/drumdice
