#!/bin/sh
# Measures korvane.exe's start-up under Wine on a virtual X server: the time from launch to
# the main window being shown, and the peak resident memory of the process; the same for an
# empty dialog window built the same way (tools/startup-floor/win32), and Korvane's figures
# as multiples of the floor's. Both run warm: the Wine server is kept running, each program
# runs once before RUNS measured runs (default 7), taken in turn; the medians are reported.
#
#   tools/measure-startup-windows.sh [RUNS]
#
# KORVANE_WINDOWS_BUILD_DIR: the MinGW cross build used (default build-windows-release in the
# checkout, a Release build without tests). Needs the MinGW-w64 compiler, Wine (wine, wine64),
# Xvfb and /usr/bin/time.
set -eu

runs=${1:-7}
case "$runs" in
'' | *[!0-9]* | 0)
    echo "usage: tools/measure-startup-windows.sh [RUNS]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KORVANE_WINDOWS_BUILD_DIR:-$root/build-windows-release}
for tool in Xvfb /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "measure-startup-windows: $tool is missing (Debian: apt-get install xvfb time)" >&2
        exit 1
    }
done

[ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvane startup-floor-win32 \
    >/dev/null
wine=$(sed -n 's/^KORVANE_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
wineserver=$(sed -n 's/^KORVANE_WINESERVER:FILEPATH=//p' "$build/CMakeCache.txt")
[ -n "$wine" ] || { echo "measure-startup-windows: the build found no Wine" >&2; exit 1; }

scratch=$(mktemp -d)
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all KORVANE_EXIT_WHEN_SHOWN=1
# The prefix is made by the wrapper the tests use.
"$build/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
exec 6>"$scratch/display"
Xvfb -displayfd 6 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap '"$wineserver" -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
i=0
while [ ! -s "$scratch/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=":$(cat "$scratch/display")"
# A new Wine server on this display that stays up between runs: every run is warm.
"$build/wine-run.sh" --stop-server
"$wineserver" -p

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run: prints "<ms> <kB>".
measure() {
    work="$scratch/run-$1-$2"
    mkdir -p "$work"
    output=$(cd "$work" && sh -c 'date +%s%N; exec timeout 60 /usr/bin/time -v -o "$1" "$2" "$3"' \
        sh "$scratch/time.txt" "$wine" "$3" 2>/dev/null) || {
        echo "$1 did not start and quit on its own (run $2)" >&2
        exit 1
    }
    started=$(echo "$output" | head -n 1)
    shown=$(echo "$output" | sed -n 's/^shown-at-ns //p' | tr -d '\r')
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.txt")
    if [ -z "$shown" ] || [ -z "$kb" ]; then
        echo "$1 gave no figure (run $2)" >&2
        exit 1
    fi
    echo "$started $shown $kb" | awk '{ printf "%.1f %d\n", ($2 - $1) / 1e6, $3 }'
}

korvane="$build/app/korvane.exe"
floor="$build/tools/startup-floor-win32.exe"
measure korvane 0 "$korvane" >/dev/null
measure floor 0 "$floor" >/dev/null
: >"$scratch/korvane"
: >"$scratch/floor"
i=1
while [ $i -le "$runs" ]; do
    measure korvane $i "$korvane" >>"$scratch/korvane"
    measure floor $i "$floor" >>"$scratch/floor"
    i=$((i + 1))
done

echo "Median of $runs runs under Wine $("$wine" --version 2>/dev/null) on Xvfb ($(nproc) CPUs):"
for label in korvane floor; do
    ms=$(cut -d' ' -f1 "$scratch/$label" | median)
    kb=$(cut -d' ' -f2 "$scratch/$label" | median)
    all=$(cut -d' ' -f1 "$scratch/$label" | sort -n | tr '\n' ' ')
    printf '%-8s start-up %7.1f ms   peak RSS %7.1f MiB   (runs, ms: %s)\n' \
        "$label" "$ms" "$(echo "$kb" | awk '{ print $1 / 1024 }')" "$all"
    echo "$ms $kb" >"$scratch/$label.median"
done
read -r kms kkb <"$scratch/korvane.median"
read -r fms fkb <"$scratch/floor.median"
awk -v a="$kms" -v b="$fms" -v c="$kkb" -v d="$fkb" 'BEGIN {
    printf "ratio    start-up %.2f x floor   peak RSS %.2f x floor\n", a / b, c / d }'
