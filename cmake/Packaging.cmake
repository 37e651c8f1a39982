# The Debian package: both programs, their manual pages and the default kit, made with
# 'cpack -G DEB' in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drumdice)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "drumdice developers <drumdice@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random drum track composer writing WAV files")
set(CPACK_PACKAGE_DESCRIPTION
    "drumdice asks eight questions (name, tempo, phrase length and repetitions, and the
density of bass drum, toms and snare), generates patterns for five drums, plays
them with a kit of recorded drum hits and mixes them into a 16-bit stereo WAV
file. It can also write the strikes as a General MIDI file and each drum alone
as a stem. drumdice-kit writes the default kit, builds kits from recordings or
from drumkit folders, SFZ files and SoundFonts (SF2 and SF3), and checks a kit
folder.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libsndfile, libsoxr, pugixml, libfluidsynth, the C++ library) are read
# off the binaries by dpkg-shlibdeps, so the list follows what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --play opens libpulse-simple at run time, which dpkg-shlibdeps cannot see; without it the
# files are written and a warning says what to install.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The default kit is 83 MB of text (its cymbals ring for seconds); xz packs the package into some
# 27 MB, on every core the machine has.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)

include(CPack)
