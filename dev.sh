#!/bin/sh
# Korvane's two developer commands, for a fresh Debian or Ubuntu machine:
#   ./dev.sh run    install what is missing, build, start Korvane
#   ./dev.sh test   install what is missing, build with sanitizers, run every test
# KORVANE_FUZZ_SECONDS (default 60) sets how long `test` fuzzes each target.
set -eu
cd "$(dirname "$0")"

packages="cmake g++ libgtest-dev qt6-base-dev libasound2-dev"
# qemu-system-x86, cpio, kmod: the vm_midi test boots a Debian kernel with real MIDI ports.
# wine, wine64, xvfb, xdotool, imagemagick: the Windows tests run under Wine, the window test
# on Xvfb, driven by xdotool, with a screenshot.
test_packages="g++-mingw-w64-x86-64-posix clang clang-format python3 libbenchmark-dev
    qemu-system-x86 cpio kmod wine wine64 xvfb xdotool imagemagick"

# Runs apt-get, waiting up to 10 minutes while another program (an update service just after
# boot, another install) holds the package manager's lock, instead of failing at once.
apt_get() {
    waited=0
    said=""
    log=$(mktemp)
    while :; do
        if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 0
        else
            status=$?
        fi
        if ! grep -q -e 'Could not get lock' -e 'Unable to acquire' -e 'Unable to lock' "$log" ||
            [ "$waited" -ge 600 ]; then
            cat "$log" >&2
            rm -f "$log"
            return "$status"
        fi
        if [ -z "$said" ]; then
            echo "Waiting for the package manager: another program holds its lock (up to 10 minutes)..." >&2
            said=yes
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

install_missing() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    apt_get update -qq
    apt_get install -y -qq $missing
}

# Reads ctest's JUnit report: says how many tests skipped because the folder of real SysEx
# files is absent, then prints "N passed, N failed" as the closing line.
summarise_tests() {
    awk -v corpus="$1" '
        BEGIN { RS = "<testcase " }
        NR == 1 { next }
        {
            if ($0 ~ /status="fail/) failed++
            else if ($0 ~ /status="run"/) passed++
            n = split($0, lines, "\n")
            counted = 0
            for (i = 1; i <= n; i++) {
                # A skipped test gives its reason in its output: "corpus file absent: ...".
                if ($0 ~ /status="notrun"/ && lines[i] ~ /corpus (file|folder)/ && !counted) {
                    skipped++
                    counted = 1
                }
                # The window tests are one ctest test; each QSKIP is a line of its own output.
                if (lines[i] ~ /^SKIP / && lines[i] ~ /corpus/)
                    skipped++
            }
        }
        END {
            if (skipped > 0)
                printf "%d tests skipped: no corpus of real SysEx files at %s (see README)\n", skipped, corpus
            printf "%d passed, %d failed\n", passed, failed
        }' "$2"
}

# Repeats, at the very end of a run, the output of each test that failed under Wine (from
# ctest's log in the Windows build folder): the Linux tests' long output comes between.
repeat_failed_tests() {
    failed="$1/Testing/Temporary/LastTestsFailed.log"
    [ -f "$failed" ] || return 0
    echo "Windows tests that failed under Wine, with the end of their output:" >&2
    cut -d: -f2- "$failed" | while read -r name; do
        echo "--- $name" >&2
        awk -v name="$name" '
            $0 ~ /^[0-9]+\/[0-9]+ Testing: / { mine = (substr($0, index($0, ": ") + 2) == name) }
            mine && /^<end of output>$/ { mine = 0 }
            mine && started { print }
            mine && /^Output:$/ { started = 1; getline }  # the dashes under "Output:"
            !mine { started = 0 }' "$1/Testing/Temporary/LastTest.log" | tail -n 40 >&2
    done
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
    # Formatting drift fails the run before anything is built.
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    fuzz_seconds=${KORVANE_FUZZ_SECONDS:-60}
    corpus=${KORVANE_CORPUS_DIR:-$(pwd)/../shared/corpus}
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
        -DKORVANE_WERROR=$werror -DKORVANE_BUILD_BENCH=ON -DKORVANE_CORPUS_DIR="$corpus"
    cmake --build build-test -j "$jobs"
    # Built, not run, so that the benchmarks and the start-up floor programs keep compiling
    # (docs/performance.md runs them).
    cmake --build build-test -j "$jobs" --target bench startup-floor startup-pieces
    # The Windows build (incremental) and every Windows test under Wine.
    windows=0
    rm -f build-test/windows/Testing/Temporary/LastTestsFailed.log
    JOBS=$jobs ./tools/check-windows-build.sh build-test/windows --test || windows=$?
    KORVANE_CORPUS_DIR="$corpus" KORVANE_FUZZ_BUILD_DIR=build-test/fuzz ./fuzz/run.sh "$fuzz_seconds"
    # The test summary comes last.
    status=0
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure -j "$jobs" \
        --output-junit "$(pwd)/build-test/ctest-junit.xml" || status=$?
    summarise_tests "$corpus" build-test/ctest-junit.xml
    [ -s build-test/windows/wine-run-again.log ] &&
        echo "Under Wine, $(wc -l <build-test/windows/wine-run-again.log) run(s) were made again, as Wine lost their exit status (build-test/windows/wine-run-again.log)"
    if [ "$windows" -ne 0 ]; then
        repeat_failed_tests build-test/windows
        echo "dev.sh: the Windows build or its tests under Wine failed (see above)" >&2
        exit "$windows"
    fi
    exit $status
    ;;
*)
    echo "usage: ./dev.sh run | test" >&2
    exit 2
    ;;
esac
