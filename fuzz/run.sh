#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time. Exits non-zero when any target crashed, hit a sanitizer report,
# a timeout or the memory limit; the input that did it is kept under the build folder.
#
#   fuzz/run.sh [SECONDS_PER_TARGET]        (default 60)
#
# Environment:
#   KORVANE_FUZZ_BUILD_DIR  build folder (default build-fuzz in the checkout)
#   KORVANE_FUZZ_JOBS       targets run at the same time (default 2)
#   KORVANE_CORPUS_DIR      real dump files used as seeds (default ../shared/corpus beside the
#                           checkout; skipped when absent)
# The fuzzers' growing corpora stay in <build>/fuzz-corpus/, so a later run starts from them.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
case "$seconds" in
'' | *[!0-9]*)
    echo "usage: fuzz/run.sh [SECONDS_PER_TARGET]" >&2
    exit 2
    ;;
esac
build=${KORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${KORVANE_FUZZ_JOBS:-2}
corpus=${KORVANE_CORPUS_DIR:-$root/../shared/corpus}
targets="import second_gen settings sysex_assembler render fit parameters"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_BUILD_FUZZ=ON -DKORVANE_BUILD_GUI=OFF -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz

# The import fuzzer splits its input at this marker into the dump and its name file. Each real
# dump gets a name file too, so that the fuzzer starts with both.
marker="~~NAMEFILE~~"
generated="$build/fuzz-seeds/import"
rm -rf "$generated"
mkdir -p "$generated"
if [ -d "$corpus" ]; then
    for dump in "$corpus"/*.syx; do
        [ -f "$dump" ] || continue
        {
            cat "$dump"
            printf '%s' "$marker"
            printf 'Korvane patch file\r\n'
            for n in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 32; do
                printf '%s - Name %s\r\n' "$n" "$n"
            done
        } >"$generated/$(basename "$dump")"
    done
fi

# Each way a real dump has been found damaged, made from the plain bank seed, so that the import
# fuzzer starts from them with or without the corpus.
bank="$build/fuzz-seeds/bank.syx"
head -c 4104 "$root/fuzz/seeds/import/dx7-bulk-with-names" >"$bank"
payload() { tail -c +7 "$bank" | head -c 4096; }
{ head -c 4102 "$bank"; printf '\001\367'; } >"$generated/fault-wrong-checksum"
{ head -c 4102 "$bank"; printf '\000\367'; } >"$generated/fault-zero-checksum"
{ head -c 4102 "$bank"; printf '\367'; } >"$generated/fault-missing-checksum"
{ printf '\360\103\000\011\020\000'; payload; printf '\367\367'; } >"$generated/fault-8bit-checksum-f7"
{ printf '\360\103\000\011\020\000'; payload; printf '\360\367'; } >"$generated/fault-8bit-checksum-f0"
{ head -c 3900 "$bank"; printf '\360\200\244'; tail -c +3904 "$bank"; } >"$generated/fault-8bit-data"
cat "$bank" "$bank" >"$generated/fault-two-banks"
{ printf 'Sysex Manager-sjk1995%99s' ''; cat "$bank"; } >"$generated/fault-text-before"
head -c 520 "$bank" >"$generated/fault-truncated"
payload >"$generated/fault-headerless"

seeds_for() {
    case "$1" in
    import) echo "$root/fuzz/seeds/import $generated ${corpus_seeds:-}" ;;
    second_gen) echo "$root/fuzz/seeds/second_gen ${corpus_seeds:-}" ;;
    settings) echo "$root/fuzz/seeds/settings" ;;
    sysex_assembler) echo "$root/fuzz/seeds/sysex_assembler" ;;
    render) echo "$root/fuzz/seeds/render" ;;
    fit) echo "$root/fuzz/seeds/fit" ;;
    parameters) echo "$root/fuzz/seeds/parameters" ;;
    esac
}
corpus_seeds=""
# The import reads at most 32768 bytes of a dump and 1024 of a name file: longer inputs try both.
max_len_for() {
    case "$1" in
    import) echo "-max_len=36000" ;;
    render) echo "-max_len=133" ;;  # a record and the five bytes of the request
    fit) echo "-max_len=128" ;;
    *) ;;
    esac
}
[ -d "$corpus" ] && corpus_seeds=$corpus
# A unit that takes this many seconds is taken for a hang. The fit, on one thread, takes some
# 20 ms a unit and at worst a few tenths of a second: its limit is far above what a loaded
# machine can stretch that to, so that only a real hang trips it.
timeout_for() {
    case "$1" in
    fit) echo 300 ;;
    *) echo 10 ;;
    esac
}

# The fuzzers write their scratch files in a folder of their own under TMPDIR; memory-backed
# when there is one, as the settings writer syncs every file it writes.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=/dev/shm
    export TMPDIR
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_target() {
    name=$1
    mkdir -p "$build/fuzz-corpus/$name" "$build/fuzz-artifacts/$name" "$build/fuzz-logs"
    # shellcheck disable=SC2046
    "$build/fuzz/korvane_fuzz_$name" -max_total_time="$seconds" -timeout="$(timeout_for "$name")" \
        -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/$name.dict" \
        $(max_len_for "$name") \
        -artifact_prefix="$build/fuzz-artifacts/$name/" \
        "$build/fuzz-corpus/$name" $(seeds_for "$name") \
        >"$build/fuzz-logs/$name.log" 2>&1
}

failed=""
running=""
for name in $targets; do
    echo "fuzzing $name for ${seconds}s"
    run_target "$name" &
    running="$running $!:$name"
    set -- $running
    if [ $# -ge "$jobs" ]; then
        pid=${1%%:*}
        done_name=${1#*:}
        shift
        running="$*"
        wait "$pid" || failed="$failed $done_name"
    fi
done
for entry in $running; do
    wait "${entry%%:*}" || failed="$failed ${entry#*:}"
done

status=0
for name in $targets; do
    log="$build/fuzz-logs/$name.log"
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    if grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log" ||
        case " $failed " in *" $name "*) true ;; *) false ;; esac; then
        status=1
        echo "FAIL $name (log $log):"
        grep -E 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$log" | head -n 20
    else
        echo "ok   $name: ${runs:-?} runs, coverage ${cov:-?} edges"
    fi
done
exit $status
