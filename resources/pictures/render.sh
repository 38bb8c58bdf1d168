#!/bin/sh
# Renders the main window's pictures for displays of scale 2 from their
# drawings, at 64 pixels (the 32-pixel pictures are drawn by hand in
# morvane.rdef.in). Needs rsvg-convert (Debian librsvg2-bin); run it after
# changing a drawing and commit the PNG files.
set -e
cd "$(dirname "$0")"
for name in find export; do
  rsvg-convert --width 64 --height 64 --output "$name-64.png" "$name.svg"
done
