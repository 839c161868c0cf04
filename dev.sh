#!/bin/sh
# Korvane's two developer commands, for a fresh Debian or Ubuntu machine:
#   ./dev.sh run    install what is missing, build, start Korvane
#   ./dev.sh test   install what is missing, build with sanitizers, run every test
set -eu
cd "$(dirname "$0")"

packages="cmake g++ libgtest-dev qt6-base-dev libasound2-dev"
test_packages="g++-mingw-w64-x86-64-posix clang libbenchmark-dev wine wine64 xvfb xdotool imagemagick"

install_missing() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
run)
    install_missing $packages
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_BUILD_TESTS=OFF
    cmake --build build -j "$jobs"
    exec ./build/app/korvane
    ;;
test)
    install_missing $packages $test_packages
    werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=$werror
    cmake --build build-test -j "$jobs"
    # The Windows build (incremental) and every Windows test under Wine.
    windows=0
    JOBS=$jobs ./tools/check-windows-build.sh build-test/windows --test || windows=$?
    KORVANE_FUZZ_BUILD_DIR=build-test/fuzz ./fuzz/run.sh 60
    # The test summary comes last.
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure -j "$jobs"
    if [ "$windows" -ne 0 ]; then
        echo "dev.sh: the Windows build or its tests under Wine failed (see above)" >&2
        exit "$windows"
    fi
    ;;
*)
    echo "usage: ./dev.sh run | test" >&2
    exit 2
    ;;
esac
