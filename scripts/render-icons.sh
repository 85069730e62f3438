#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon from its SVG (dist/linux/icons). The PNGs are
# committed, so building needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../dist/linux/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" com.dravo_racing.DravoWheelConfig.svg -o "$size.png"
done
