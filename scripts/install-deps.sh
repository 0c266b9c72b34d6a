#!/bin/sh
# Installs the Debian packages the project needs, touching apt only when one is missing.
set -eu
packages="cmake g++ ninja-build pkg-config zlib1g-dev libssl-dev libisal-dev libplist-dev libgtest-dev libgmock-dev libbenchmark-dev \
python3 python3-jsonschema multiqc gzip time bc util-linux locales help2man \
qt6-base-dev libqt6gui6 xvfb xauth desktop-file-utils snakemake \
${TAVLO_EXTRA_PACKAGES:-}"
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
# A comma-decimal locale for the desktop tests that check exports do not follow the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "Could not make the locale de_DE.UTF-8." >&2
fi
