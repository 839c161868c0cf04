#!/bin/sh
# korvane.exe as a user meets it, under Wine on a virtual X server: opens a bank through the
# Open dialog, moves voices into the set, saves them through the Save dialog and exits; then
# checks the saved dump and name file, Korvane.ini and Korvane.log, and keeps a screenshot.
#   window_test.sh WINE_RUN KORVANE_EXE CORPUS_DIR WORK_DIR
# Exits 77 (skipped) when the corpus bank, Xvfb or xdotool is missing.
set -u
wine_run=$1
exe=$2
corpus=$3
work=$4
bank="$corpus/dx7-bulk-rom1a.syx"

skip() { echo "window test skipped: $1"; exit 77; }
fail() {
    echo "window test failed: $1"
    [ -f "$work/Korvane.log" ] && { echo "--- Korvane.log"; tr '\000' '\n' <"$work/Korvane.log"; }
    exit 1
}
[ -f "$bank" ] || skip "$bank is absent (the corpus of real banks lies beside the checkout)"
for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null 2>&1 || skip "$tool is missing (Debian: xvfb xdotool imagemagick)"
done

rm -rf "$work"
mkdir -p "$work"
# The bank is opened, and the set saved, in a temporary folder of neutral name, so that the
# output pane in the screenshot shows no folder of the machine the test ran on.
files=$(mktemp -d "${TMPDIR:-/tmp}/Korvane.XXXXXX")
cp "$bank" "$files/"
bank="$files/$(basename "$bank")"
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    rm -rf "$files"
}
trap cleanup EXIT

# A server of our own when none is given (the test runs alone: its keys go to the focus).
if [ -z "${DISPLAY:-}" ]; then
    exec 6>"$work/display"
    Xvfb -displayfd 6 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids="$!"
    i=0
    while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    # Wine keeps the display its server started with.
    "$wine_run" --stop-server
fi

# Waits up to 60 s for a window with this exact title; prints its id.
wait_window() {
    i=0
    while [ $i -lt 600 ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
# Waits up to 60 s for a window to go.
wait_gone() {
    i=0
    while xdotool getwindowname "$1" >/dev/null 2>&1 && [ $i -lt 600 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}
# Types keys into a window (no window manager runs, so the focus is set by hand).
keys() {
    window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --delay 50 "$@"
}
type_text() {
    xdotool windowfocus "$1"
    xdotool type --delay 20 "$2"
}
unix_to_wine() { printf 'Z:%s' "$1" | tr / '\\'; }

# The window is driven once: a run whose exit status Wine lost is not made again.
(cd "$work" && KORVANE_WINE_RUN_ONCE=1 exec "$wine_run" "$exe") &
pids="$pids $!"
main=$(wait_window "Untitled - Korvane") || fail "the main window did not show"

keys "$main" ctrl+o
open=$(wait_window "Open") || fail "Ctrl+O showed no Open dialog"
type_text "$open" "$(unix_to_wine "$bank")"
keys "$open" Return
wait_gone "$open"

# The first five voices: click into the available list, extend with Shift+Down, then Tab to
# "-->" and press it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 60 70 click 1
keys "$main" Home shift+Down shift+Down shift+Down shift+Down Tab space
sleep 0.5

keys "$main" ctrl+s
save=$(wait_window "(Save|Save As)") || fail "Ctrl+S showed no Save dialog"
# The name field starts with "*.syx"; a name typed without extension gets ".syx".
keys "$save" Home shift+End
type_text "$save" "$(unix_to_wine "$files/My Set")"
keys "$save" Return
wait_gone "$save"
wait_window "My Set(\.syx)? - Korvane" >/dev/null || fail "the title did not show the saved file"

# For the picture: ORCHESTRA (the seventh voice, one the DX9 refuses) fitted with Ctrl+T, then
# previewed with Ctrl+P, so that the list shows the fitted mark and the output pane both lines.
xdotool mousemove --window "$main" 60 70 click 1
keys "$main" Home Down Down Down Down Down Down ctrl+t
i=0
while ! tr '\000' '\n' <"$work/Korvane.log" 2>/dev/null | grep -q 'ORCHESTRA *: fitted' &&
    [ $i -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
keys "$main" ctrl+p
sleep 0.5
# The mouse leaves the list, and with it the entry's tooltip, for the picture.
xdotool mousemove --window "$main" 380 240
sleep 1 # the last repaint

import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/screenshot-windows.png" ||
    fail "no screenshot"

keys "$main" ctrl+x
wait_gone "$main"
i=0
while [ ! -f "$work/Korvane.ini" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done

size=$(wc -c <"$files/My Set.syx" 2>/dev/null) || fail "no dump file was saved"
[ "$size" -eq 4104 ] || fail "the dump holds $size bytes, not a 4104-byte bulk dump"
names=$(cat "$files/My Set.txt" 2>/dev/null) || fail "no name file was saved"
for name in "BRASS   1" "BRASS   2" "BRASS   3" "STRINGS 1"; do
    printf '%s' "$names" | grep -q "$name" || fail "the name file lacks $name: $names"
done
grep -q '^\[GENERAL\]' "$work/Korvane.ini" || fail "Korvane.ini has no GENERAL section"
grep -q '^SendMIDIChannel=1' "$work/Korvane.ini" || fail "Korvane.ini lacks SendMIDIChannel=1"
log=$(tr '\000' '\n' <"$work/Korvane.log")
printf '%s' "$log" | grep -q 'Save File : .*My Set\.syx' || fail "the log does not report the save"
printf '%s' "$log" | grep -q 'dx7-bulk-rom1a\.syx' || fail "the log does not report the import"
printf '%s' "$log" | grep -q 'ORCHESTRA *: fitted: DX7 algorithm 2 ' || fail "the log does not report the fit"
printf '%s' "$log" | grep -q '^Preview: ' || fail "the log does not report the preview"
echo "window test passed; screenshot in $work/screenshot-windows.png"
