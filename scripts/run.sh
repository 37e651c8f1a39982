#!/usr/bin/env bash
# Sets up, builds, and starts drumdice in kit/, a folder that holds the default kit, with the
# arguments given (bash scripts/run.sh --style rock --cymbals --midi).
set -euo pipefail
cd "$(dirname "$0")/.."
# What setting up and building print goes to a log, shown only when they fail, so that the
# dialogue starts on a clean screen.
mkdir -p build
log=build/run-build.log
on_terminal=false
[ -t 2 ] && on_terminal=true
$on_terminal && printf 'Setting up and building drumdice (output in %s)...' "$log" >&2
if ! { bash scripts/setup.sh && bash scripts/build.sh build; } >"$log" 2>&1; then
  $on_terminal && printf '\n' >&2
  cat "$log" >&2
  echo "run.sh: setting up or building failed; its output is above and in $log" >&2
  exit 1
fi
# The progress line is erased again.
$on_terminal && printf '\r\033[K' >&2
# The default kit is written once; a kit of one's own imported into kit/ is left alone.
[ -e kit/V_23_kick_big_amb.txt ] || build/drumdice-kit synth kit >/dev/null
cd kit
exec ../build/drumdice "$@"
