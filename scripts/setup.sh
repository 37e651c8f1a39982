#!/usr/bin/env bash
# Installs what building (with --test, testing; with --package, making the Debian package) needs
# from Debian's packages.
# Quick when everything is already there: it only asks dpkg.
set -euo pipefail

packages=(g++ cmake make pkg-config libsndfile1-dev libsoxr-dev libcli11-dev libpugixml-dev libfftw3-dev)
# drumdice-kit plays SoundFonts with libfluidsynth (and quiets the GLib log under it).
packages+=(libfluidsynth-dev libglib2.0-dev)
# --play opens libpulse-simple (libpulse0) at run time; only its headers are built against.
packages+=(libpulse-dev)
# Kit values are parsed with fast_float (header-only).
packages+=(libfast-float-dev)
# A batch's index: SHA-256 from nettle, JSON lines through nlohmann's header-only library.
packages+=(nettle-dev nlohmann-json3-dev)
for arg in "$@"; do
  case "$arg" in
    # The tests also check the manual pages with groff, and make, install and remove the package.
    # The tests read the MIDI files back with two other readers, libsmf and Python's mido.
    --test) packages+=(libgtest-dev clang libclang-rt-14-dev groff-base dpkg-dev man-db libsmf-dev python3-mido)
      # A small General MIDI SoundFont (6 MB) for the SoundFont tests, and the AVL kits' fonts
      # (25 MB), whose hats and cymbals sit on their General MIDI keys beside others that do not.
      packages+=(timgm6mb-soundfont avldrums.lv2-soundfont)
      # The style tables' derivation is tested with Debian's numpy and mido.
      packages+=(python3-numpy)
      # The other formats are read back with flac's decoder and set beside sox's resampling.
      packages+=(flac sox)
      # Shards of a batch run side by side under GNU parallel.
      packages+=(parallel)
      # --play is heard on a PulseAudio server of the test's own, recorded with parec.
      packages+=(pulseaudio pulseaudio-utils) ;;
    # cpack reads the package's dependencies off the binaries with dpkg-shlibdeps.
    --package) packages+=(dpkg-dev) ;;
    --bench) packages+=(libbenchmark-dev hyperfine time) ;;
    *) echo "setup.sh: unknown option '$arg' (use --test, --package or --bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup.sh: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
