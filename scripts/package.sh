#!/bin/sh
# Makes the Debian package tavlo_<version>_<architecture>.deb in the project folder: installs what
# building and packaging need, builds a release without the tests in build/package/ (the other
# builds in build/ stay as they are) and packs the installation under /usr with CPack, whose
# dependencies dpkg-shlibdeps computes from the binaries.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh build package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build/package
(cd build/package && cpack -G DEB)
cp build/package/tavlo_*.deb .
ls tavlo_*.deb
