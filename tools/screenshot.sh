#!/bin/sh
# Writes docs/screenshot.png: the main window with a bank loaded and a set of three voices,
# drawn and grabbed by the program itself under a virtual X server.
#   tools/screenshot.sh [BANK.syx]
# The bank defaults to the first DX7 factory bank of the shared corpus beside the checkout.
# Needs xvfb-run (Debian: xvfb). KORVANE_BUILD_DIR names the build folder (default: build).
set -eu
cd "$(dirname "$0")/.."
build=${KORVANE_BUILD_DIR:-build}
bank=${1:-../shared/corpus/dx7-bulk-rom1a.syx}
if [ ! -f "$bank" ]; then
    echo "screenshot.sh: no bank at $bank" >&2
    exit 1
fi
cmake -S . -B "$build" -DKORVANE_BUILD_GUI=ON >/dev/null
cmake --build "$build" --target korvane-screenshot
mkdir -p docs
# In a sanitizer build, the D-Bus library's own buffer left at exit is no fault of ours.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/app/korvane-screenshot" docs/screenshot.png "$bank"
echo "wrote docs/screenshot.png"
