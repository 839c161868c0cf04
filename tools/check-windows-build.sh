#!/bin/sh
# Cross-builds Korvane for 64-bit Windows with MinGW-w64 (cmake/mingw-w64.cmake): korvane.exe
# (the native window), korvane-cli.exe and the unit tests, each a static .exe that needs no
# DLL beside it. The build folder is kept, so a re-run with nothing changed rebuilds nothing.
#   tools/check-windows-build.sh [BUILD_FOLDER] [--test]     (default folder: build-windows)
# --test then runs every test under Wine through ctest (Debian packages wine, wine64, xvfb,
# xdotool and imagemagick for the window test). JOBS sets the parallel jobs (default: CPUs).
set -eu
cd "$(dirname "$0")/.."

out=build-windows
run_tests=no
for arg in "$@"; do
    case "$arg" in
    --test) run_tests=yes ;;
    -*) echo "usage: tools/check-windows-build.sh [BUILD_FOLDER] [--test]" >&2; exit 2 ;;
    *) out=$arg ;;
    esac
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "check-windows-build: $cxx not found (Debian package g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi

# SQLite is linked in statically, compiled from the source Debian ships (never kept in the
# repository): fetched once into the build folder.
mkdir -p "$out"
sqlite=$(cd "$out" && pwd)/sqlite
tools/fetch-sqlite-source.sh "$sqlite"

# Configured once; later runs let the build itself notice changed CMake files. No build
# type: unoptimised and without debug information, the quickest to compile and link.
# KORVANE_WINDOWS_BUILD_TYPE (for instance Release) and KORVANE_WERROR (default ON) change
# that for a new folder.
if [ ! -f "$out/CMakeCache.txt" ]; then
    cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE="${KORVANE_WINDOWS_BUILD_TYPE:-}" \
        -DKORVANE_WERROR="${KORVANE_WERROR:-ON}" \
        -DKORVANE_SQLITE_SOURCE_DIR="$sqlite" >/dev/null
elif ! grep -q '^KORVANE_SQLITE_SOURCE_DIR:PATH=.' "$out/CMakeCache.txt"; then
    # A folder configured before the library needed SQLite.
    cmake -B "$out" -DKORVANE_SQLITE_SOURCE_DIR="$sqlite" >/dev/null
fi
cmake --build "$out" -j "$jobs"
echo "check-windows-build: $out/app/korvane.exe and $out/cli/korvane-cli.exe are up to date"

if [ "$run_tests" = yes ]; then
    # The window tests need an X server for Wine: a virtual one when none is given. A Wine
    # server left from the build (listing the tests) knows no display: it goes first.
    [ -x "$out/wine-run.sh" ] && "$out/wine-run.sh" --stop-server
    rm -f "$out/wine-run-again.log"
    # One server from the first test to the last, never ended for being idle: a server that
    # ends while tests start races with them. It needs no display until the first window
    # opens, under the display ctest is given.
    "$out/wine-run.sh" --keep-server
    trap '"$out/wine-run.sh" --stop-server' EXIT
    status=0
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
            ctest --test-dir "$out" --output-on-failure -j "$jobs" || status=$?
    else
        ctest --test-dir "$out" --output-on-failure -j "$jobs" || status=$?
    fi
    # The runs Wine lost and wine-run.sh made again pass or fail on their second run; they
    # are listed all the same.
    if [ -s "$out/wine-run-again.log" ]; then
        echo "check-windows-build: $(wc -l <"$out/wine-run-again.log") run(s) made again, as Wine lost their exit status:"
        cat "$out/wine-run-again.log"
    fi
    exit $status
fi
