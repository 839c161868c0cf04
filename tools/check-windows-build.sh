#!/bin/sh
# Cross-compiles the core, the WinMM MIDI backend and korvane-cli for 64-bit Windows with
# MinGW-w64 and links korvane-cli.exe, so Windows-only code is checked on a Linux machine.
#   tools/check-windows-build.sh [OUTPUT_FOLDER]     (default: build-windows-check)
# JOBS sets the number of parallel compiles (default: the number of processors).
set -eu
cd "$(dirname "$0")/.."

cxx=x86_64-w64-mingw32-g++-posix
out=${1:-build-windows-check}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "check-windows-build: $cxx not found (Debian package g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi

# The standard-C++ core as CMake builds it, the Windows file calls, the WinMM backend, and the
# command line.
sources=$(find files files/windows report voice convert library midi app cli \
    midi/backends/scripted midi/backends/winmm -maxdepth 1 -name '*.cpp' | sort -u)

rm -rf "$out/obj"
mkdir -p "$out/obj"
export KORVANE_CXX="$cxx" KORVANE_OBJ="$out/obj"
printf '%s\n' $sources | xargs -P "$jobs" -n 1 sh -c '
    object="$KORVANE_OBJ/$(printf %s "$1" | tr / _).o"
    "$KORVANE_CXX" -std=c++20 -Wall -Wextra -Werror -ffp-contract=off -I. -c "$1" -o "$object" ||
        { echo "check-windows-build: $1 does not compile for Windows" >&2; exit 1; }
' sh || exit 1

"$cxx" -std=c++20 -static -Wall -Wextra -Werror -o "$out/korvane-cli.exe" "$out"/obj/*.o -lwinmm
echo "check-windows-build: $out/korvane-cli.exe linked ($(printf '%s\n' $sources | wc -l) sources)"
