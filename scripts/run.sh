#!/usr/bin/env bash
# Sets up, builds, and starts drumdice in kit/, a folder that holds the default kit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -x build/drumdice-kit ]; then
  mkdir -p kit
  build/drumdice-kit synth kit >/dev/null
fi
mkdir -p kit
cd kit
exec ../build/drumdice
