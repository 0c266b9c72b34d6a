#!/bin/sh
# Installs the Debian packages the project needs, touching apt only when one is missing.
set -eu
packages="cmake g++ ninja-build pkg-config zlib1g-dev libplist-dev libgtest-dev libgmock-dev \
python3 gzip time bc util-linux locales help2man ${TAVLO_EXTRA_PACKAGES:-}"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
fi
