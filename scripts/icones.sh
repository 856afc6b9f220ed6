#!/usr/bin/env bash
# Renders the program's icon, assets/desktop/zentavo.svg, into the PNG sizes the install puts into the
# icon theme (assets/desktop/png, checked in). Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../assets/desktop" && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$dir/zentavo.svg" -o "$dir/png/zentavo-$size.png"
done
