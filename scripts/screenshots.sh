#!/bin/sh
# Makes the screenshots of the desktop application on the demonstration run, under an X server:
#   xvfb-run -a scripts/screenshots.sh docs/screenshots
set -eu
out=${1:?usage: scripts/screenshots.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
build=${TAVLO_BUILD_DIR:-build}
if [ ! -x "$build/bin/tavlo-screenshot-tour" ]; then
  cmake -S . -B "$build" -G Ninja
  cmake --build "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
"$build/bin/tavlo-make-demo-run" --out "$work/demo-run" >/dev/null
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  "$build/bin/tavlo-screenshot-tour" "$out" "$work/demo-run"
