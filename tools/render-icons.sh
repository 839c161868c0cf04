#!/bin/sh
# Renders the program icon app/resources/korvane.svg into the committed PNG sizes and the
# Windows .ico. Run it after changing the SVG; the build itself only uses the results.
# Needs rsvg-convert (Debian: librsvg2-bin) and python3.
set -eu
cd "$(dirname "$0")/../app/resources"
mkdir -p icons
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" korvane.svg -o "icons/korvane-$size.png"
done
# An .ico whose images are stored as PNG (read by Windows Vista and later).
python3 - <<'PY'
import struct
sizes = [16, 24, 32, 48, 64, 128, 256]
images = [open(f"icons/korvane-{s}.png", "rb").read() for s in sizes]
header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    side = 0 if size == 256 else size
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("korvane.ico", "wb") as out:
    out.write(header + entries + b"".join(images))
PY
