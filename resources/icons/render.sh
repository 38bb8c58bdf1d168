#!/bin/sh
# Renders the application icon's PNG sizes from morvane.svg, each from the
# drawing itself (none enlarged from another). Needs rsvg-convert (Debian
# librsvg2-bin); run it after changing the drawing and commit the PNG files.
set -e
cd "$(dirname "$0")"
for size in 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "morvane-$size.png" morvane.svg
done
