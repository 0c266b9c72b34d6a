#!/bin/sh
# Makes the screenshots of the run report of the demonstration run with a headless browser:
#   scripts/report-screenshots.sh docs/screenshots
# report-overview.png is the report's first screen; report-patient.png the page of patient 7
# (the fourth analysed), shown alone by a style added to a copy of the report for the picture.
set -eu
out=${1:?usage: scripts/report-screenshots.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
build=${TAVLO_BUILD_DIR:-build}
if [ ! -x "$build/bin/tavlo-cli" ]; then
  cmake -S . -B "$build" -G Ninja
  cmake --build "$build"
fi
work=$(mktemp -d -t tavlo-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/tavlo-make-demo-run" --out "$work/demo-run" >/dev/null
# The catalogue beside the run, so that the pictures name no folder of this checkout.
cp resources/ReferenceNucleotideSequence.txt "$work/"
XDG_CONFIG_HOME="$work/config" "$build/bin/tavlo-cli" analyze --all --quiet \
  --catalogue "$work/ReferenceNucleotideSequence.txt" --html "$work/report.html" "$work/demo-run"
sed 's|</head>|<style>section.front, section.patient:not(#patient-4) { display: none; }</style></head>|' \
  "$work/report.html" > "$work/patient.html"
shoot() {
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
    --window-size="$1" --screenshot="$2" "file://$3" 2>/dev/null
}
shoot 1200,885 "$out/report-overview.png" "$work/report.html"
shoot 1200,1090 "$out/report-patient.png" "$work/patient.html"
