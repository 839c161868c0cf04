#!/bin/sh
# Korvane's developer commands, for a fresh Debian or Ubuntu machine:
#   ./dev.sh run       install what is missing, build, start Korvane
#   ./dev.sh test      install what is missing, build with sanitizers, run every test, and
#                      make and check the downloads
#   ./dev.sh package   make the downloads in build-package/: korvane_<version>_amd64.deb and
#                      korvane-<version>-windows-x64.zip
# KORVANE_FUZZ_SECONDS (default 60) sets how long `test` fuzzes each target.
set -eu
cd "$(dirname "$0")"

# libsqlite3-dev: the voice library keeps whole collections in an SQLite database.
packages="cmake g++ libgtest-dev qt6-base-dev libasound2-dev libsqlite3-dev"
# qemu-system-x86, cpio, kmod: the vm_midi test boots a Debian kernel with real MIDI ports.
# wine, wine64, xvfb, xdotool, imagemagick: the Windows tests run under Wine, the window test
# on Xvfb, driven by xdotool, with a screenshot. tcl, dpkg-dev: the Windows build compiles
# SQLite from Debian's source package (apt-get source), whose build needs tclsh.
test_packages="g++-mingw-w64-x86-64-posix clang clang-format python3 libbenchmark-dev tcl dpkg-dev
    qemu-system-x86 cpio kmod wine wine64 xvfb xdotool imagemagick lintian"
# dpkg-dev (dpkg-shlibdeps) and file: CPack computes the .deb's dependencies with them; the
# MinGW-w64 compiler makes the Windows zip.
package_packages="dpkg-dev file g++-mingw-w64-x86-64-posix tcl"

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
                printf "%d tests skipped: no corpus of real SysEx files at %s (see docs/testing.md)\n", skipped, corpus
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

# The version, as project() in CMakeLists.txt sets it.
project_version() {
    sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# Builds both downloads into build-package/ (Release builds without tests, kept between runs).
make_packages() {
    cmake -S . -B build-package/linux -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF \
        >/dev/null || return
    cmake --build build-package/linux -j "$jobs" || return
    cpack --config build-package/linux/CPackConfig.cmake -B "$(pwd)/build-package" >/dev/null ||
        return
    tools/fetch-sqlite-source.sh build-package/windows/sqlite || return
    if [ ! -f build-package/windows/CMakeCache.txt ]; then
        cmake -S . -B build-package/windows -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF \
            -DKORVANE_SQLITE_SOURCE_DIR="$(pwd)/build-package/windows/sqlite" >/dev/null || return
    fi
    cmake --build build-package/windows -j "$jobs" || return
    cpack --config build-package/windows/CPackConfig.cmake -B "$(pwd)/build-package" >/dev/null ||
        return
    rm -rf build-package/_CPack_Packages
    version=$(project_version)
    for file in "build-package/korvane_${version}_amd64.deb" \
        "build-package/korvane-${version}-windows-x64.zip"; do
        echo "dev.sh: made $file ($(du -k "$file" | cut -f1) KiB)"
    done
}

# Fails when a test name, as ctest -N lists it (with any "# GetParam() = ..." part), is longer
# than 120 characters: longer names make every line of the test log that wide.
check_test_names() {
    ctest --test-dir "$1" -N | awk -v folder="$1" '
        /^ *Test +#[0-9]+: / {
            name = substr($0, index($0, ": ") + 2)
            if (length(name) > 120) { print folder ": test name over 120 characters: " name; long++ }
        }
        END { exit long > 0 }' >&2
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
    install_missing $packages $test_packages $package_packages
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
    # The downloads, made and checked as a user gets them (lintian, dpkg-deb -x, Wine).
    status=0
    make_packages || status=$?
    [ "$status" -eq 0 ] &&
        { ./tools/check-packages.sh build-package "$(project_version)" build-test/windows/wine-run.sh || status=$?; }
    check_test_names build-test || status=$?
    check_test_names build-test/windows || status=$?
    # The test summary comes last.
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
package)
    install_missing $packages $package_packages
    make_packages
    ;;
*)
    echo "usage: ./dev.sh run | test | package" >&2
    exit 2
    ;;
esac
