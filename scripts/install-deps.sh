#!/bin/sh
# Installs the Debian packages of the named groups (build when none is named), touching apt only
# when one is missing, and never their recommended packages: each command asks only for what it
# uses.
#   build        building and running tavlo-cli, tavlo-make-demo-run and the desktop program tavlo
#   test         building and running every test and benchmark (beside build)
#   package      making the Debian package (beside build)
#   workflow     Snakemake, for workflow/Snakefile
#   multiqc      MultiQC, to show the --multiqc tables in a report
#   screenshots  a virtual X server, for scripts/screenshots.sh; a headless browser and the PDF
#                tools, for the run report's screenshots and the test that prints it to A4
# TAVLO_EXTRA_PACKAGES adds packages of your own.
set -eu

# One package a line.
packages_of() {
  case $1 in
    build) echo "
cmake
g++
ninja-build
pkg-config
zlib1g-dev
libssl-dev
libisal-dev
libplist-dev
qt6-base-dev
" ;;
    test) echo "
libgtest-dev
libgmock-dev
libbenchmark-dev
python3
python3-jsonschema
python3-html5lib
locales
desktop-file-utils
" ;;
    package) echo "
help2man
dpkg-dev
file
" ;;
    workflow) echo "
snakemake
" ;;
    multiqc) echo "
multiqc
" ;;
    screenshots) echo "
xvfb
xauth
chromium
poppler-utils
" ;;
    *) echo "install-deps.sh: no group $1 (build, test, package, workflow, multiqc, screenshots)" >&2
       return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- build
packages="${TAVLO_EXTRA_PACKAGES:-}"
for group in "$@"; do
  packages="$packages $(packages_of "$group")"
done
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  echo "Installing:$missing" >&2
  $SUDO apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
# A comma-decimal locale for the tests that check exports do not follow the locale.
case " $* " in
  *" test "*)
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
      $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "Could not make the locale de_DE.UTF-8." >&2
    fi ;;
esac
