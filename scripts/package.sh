#!/usr/bin/env bash
# Sets up, builds in Release into build/ and makes the Debian package there; with --install,
# also installs it with apt-get (through sudo only where not root and sudo is there).
set -euo pipefail
cd "$(dirname "$0")/.."
install=false
for arg in "$@"; do
  case "$arg" in
    --install) install=true ;;
    *) echo "package.sh: unknown option '$arg' (use --install)" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh --package
bash scripts/build.sh build
(cd build && rm -f drumdice_*.deb && cpack -G DEB >cpack-deb.log) || { cat build/cpack-deb.log >&2; exit 1; }
deb=$(ls build/drumdice_*.deb)
echo "package.sh: made $deb" >&2
$install || exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "package.sh: run as root to install $deb" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get install -y "./$deb"
