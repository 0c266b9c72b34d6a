#!/bin/sh
# Installs the build into a temporary prefix and checks that the programs, the catalogue and
# the desktop integration files land in their places and are valid.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tavlo bin/tavlo-cli share/tavlo/ReferenceNucleotideSequence.txt \
    share/applications/tavlo.desktop share/mime/packages/tavlo.xml \
    share/icons/hicolor/scalable/apps/tavlo.svg share/icons/hicolor/128x128/apps/tavlo.png; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/tavlo.desktop"
grep -qx 'MimeType=application/x-tavlo;' "$prefix/share/applications/tavlo.desktop"
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime"
  grep -q '<glob pattern="\*.tavlo"/>' "$prefix/share/mime/application/x-tavlo.xml"
fi
# The installed programs look for the catalogue beside them, in ../share/tavlo.
"$build/bin/tavlo-make-demo-run" --out "$prefix/run" >/dev/null
XDG_CONFIG_HOME="$prefix/config" "$prefix/bin/tavlo-cli" analyze --summary /dev/null \
  "$prefix/run/Delta_S1_L001_R1_001.fastq.gz"
echo "installed into a temporary prefix: every file in place"
