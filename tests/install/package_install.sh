#!/bin/sh
# Installs the package that package_contents.sh made with apt-get, runs what it installed and
# removes it again. Needs root; skipped elsewhere, and where drumdice is already installed from
# a package, which it leaves alone.
set -eu
build=$1
version=$2
[ "$(id -u)" -eq 0 ] || { echo "not root: the package is not installed"; exit 77; }
command -v apt-get >/dev/null 2>&1 || { echo "no apt-get"; exit 77; }
if dpkg-query -W -f='${Status}' drumdice 2>/dev/null | grep -q 'install ok installed'; then
  echo "drumdice is already installed from a package; it is left alone"
  exit 77
fi
deb=$(ls "$build"/drumdice_"$version"_*.deb)
export DEBIAN_FRONTEND=noninteractive
# Another install on this machine may hold dpkg's lock for a while.
apt="apt-get -y -qq -o DPkg::Lock::Timeout=120"
work=$(mktemp -d)
cleanup() {
  $apt remove drumdice >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
$apt install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

failed=0
fail() { echo "installed package: $*"; failed=1; }
[ "$(/usr/bin/drumdice --version)" = "drumdice $version" ] || fail "drumdice --version is not 'drumdice $version'"
[ "$(man -w drumdice)" = /usr/share/man/man1/drumdice.1.gz ] || fail "man -w drumdice: $(man -w drumdice 2>&1)"
[ "$(man -w drumdice-kit)" = /usr/share/man/man1/drumdice-kit.1.gz ] || fail "man -w drumdice-kit: $(man -w drumdice-kit 2>&1)"
# The installed programs make a kit and a track with it, as a user would.
(cd "$work" && /usr/bin/drumdice-kit synth kit >/dev/null && cd kit &&
   printf 'beat\n120 1 1 1 50 50 50\n' | /usr/bin/drumdice --seed 1 >/dev/null) || fail "could not make a kit and a track"
[ -s "$work/kit/beat.wav" ] || fail "drumdice wrote no beat.wav"
# The MIDI file and the stems, written by the installed program alone.
(cd "$work/kit" && printf 'take\n120 1 1 1 50 50 50\n' | /usr/bin/drumdice --seed 1 --midi --stems >/dev/null 2>"$work/err") ||
  fail "could not write a MIDI file and stems: $(cat "$work/err")"
[ -s "$work/kit/take.mid" ] && [ -s "$work/kit/take-kick.wav" ] || fail "drumdice wrote no take.mid or take-kick.wav"
# Started in an empty folder, drumdice plays the installed kit, which is the default kit.
mkdir "$work/empty" "$work/home"
(cd "$work/empty" && printf 'beat\n120 1 1 1 50 50 50\n' |
   env -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$work/home" /usr/bin/drumdice --seed 1 >/dev/null 2>"$work/err") ||
  fail "could not play a track in an empty folder: $(cat "$work/err")"
grep -qF "playing the kit in '/usr/share/drumdice/kit'" "$work/err" || fail "stderr: $(cat "$work/err")"
cmp -s "$work/empty/beat.wav" "$work/kit/beat.wav" || fail "the installed kit plays otherwise than the default kit"

$apt remove drumdice >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
[ ! -e /usr/bin/drumdice ] && [ ! -e /usr/share/man/man1/drumdice.1.gz ] && [ ! -e /usr/share/drumdice ] &&
  ! ls -d /usr/lib/drumdice /usr/lib/*/drumdice >/dev/null 2>&1 ||
  fail "files are left after apt-get remove"
exit "$failed"
