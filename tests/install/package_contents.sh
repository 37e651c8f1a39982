#!/bin/sh
# Makes the Debian package in the build folder and checks its fields and files: both programs,
# both manual pages, no private libraries, the default kit, xz-compressed, and run-time dependencies
# read off the binaries.
set -eu
build=$1
version=$2
command -v dpkg-shlibdeps >/dev/null 2>&1 || { echo "dpkg-shlibdeps is not installed (Debian package dpkg-dev)"; exit 77; }
cd "$build"
rm -f drumdice_*.deb
if ! cpack -G DEB >cpack-deb.log 2>&1; then
  cat cpack-deb.log
  exit 1
fi
deb=$(ls drumdice_"$version"_*.deb)
failed=0
fail() { echo "$deb: $*"; failed=1; }

[ "$(dpkg-deb -f "$deb" Package)" = drumdice ] || fail "Package is not drumdice"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "Section is not sound"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
dpkg-deb -f "$deb" Description | grep -q "SoundFonts" || fail "the Description does not name the SoundFonts"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line, without their versions.
names=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in libsndfile1 libsoxr0 libpugixml1v5 libfluidsynth3 libstdc++6 libc6; do
  printf '%s\n' "$names" | grep -qxF "$library" || fail "Depends lacks $library: $depends"
done
# The MIDI file is drumdice's own code: no Qt, no drumstick.
printf '%s\n' "$names" | grep -qE '^(libqt5|libdrumstick)' && fail "Depends names Qt or drumstick: $depends"
files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/drumdice ./usr/bin/drumdice-kit \
            ./usr/share/man/man1/drumdice.1.gz ./usr/share/man/man1/drumdice-kit.1.gz; do
  printf '%s\n' "$files" | grep -qxF "$file" || fail "holds no $file"
done
printf '%s\n' "$files" | grep -q '^\./usr/lib/' && fail "holds files in /usr/lib: $(printf '%s\n' "$files" | grep '^\./usr/lib/')"
dpkg-deb -I "$deb" | grep -qE '^ .* (postinst|postrm) ' && fail "has maintainer scripts: $(dpkg-deb -I "$deb" | grep -E 'postinst|postrm')"
kit_files=$(printf '%s\n' "$files" | grep -c '^\./usr/share/drumdice/kit/[^/]*\.txt$' || true)
[ "$kit_files" -eq 50 ] || fail "holds $kit_files kit files in /usr/share/drumdice/kit, not 50"
printf '%s\n' "$files" | grep -q '^\./usr/share/drumdice/kit/V_01_ride\.txt$' || fail "holds no ride in /usr/share/drumdice/kit"
ar t "$deb" | grep -qxF data.tar.xz || fail "its data is not xz-compressed: $(ar t "$deb" | tr '\n' ' ')"
[ "$failed" -eq 0 ] || { dpkg-deb -I "$deb"; dpkg-deb -c "$deb"; }
exit "$failed"
