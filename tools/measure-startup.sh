#!/bin/sh
# Measures Korvane's start-up under a virtual X server (Xvfb): the time from launch to the main
# window's first show event and the peak resident memory (RSS) of the process; the same for the
# smallest Qt Widgets program built the same way (tools/startup-floor), and Korvane's figures
# as multiples of the floor's. Each program runs once to warm the caches, then RUNS times
# (default 7), the two taken in turn; the medians are reported.
#
#   tools/measure-startup.sh [RUNS]
#   tools/measure-startup.sh --pieces [RUNS]
#
# --pieces measures, instead of Korvane against the floor, the floor window with the kinds of
# controls Korvane's window shows added one after another (tools/startup-floor/pieces.cpp),
# then Korvane, each against the floor: what each kind of control costs at start-up.
#
# KORVANE_STARTUP_BUILD_DIR: the Release build used (default build-startup in the checkout);
# the floor program is built in its startup-floor folder. Needs cmake, Qt 6, xvfb-run and
# /usr/bin/time (Debian packages xvfb and time).
#
# The programs honour KORVANE_EXIT_WHEN_SHOWN=1: they print "shown-at-ns <wall-clock ns>" and
# "cpu-at-shown-us <processor time used so far>" at the first show event, "peak-at-paint-kb
# <VmHWM>" once the first paint is done, and then close. The peak at the first paint leaves
# out what a window puts off until it is on the screen (Korvane's MIDI device listing); the
# peak over the whole run includes it. The processor time is reported too because it is far less disturbed than the wall
# clock when other work shares the machine. The launch time is taken just before the
# program is started, so a figure includes starting timeout and time (well under 1 ms).
set -eu

if [ "${1:-}" = "--inner" ]; then
    shift
    runs=$1
    shift
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    unset QT_QPA_PLATFORM
    export KORVANE_EXIT_WHEN_SHOWN=1

    median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

    # One run of program $2 (label $1, run $3); run 0 only warms the caches. A program given as
    # PATH?PIECES runs with KORVANE_PIECES=PIECES.
    measure() {
        program=${2%%\?*}
        pieces=""
        case "$2" in *\?*) pieces=${2#*\?} ;; esac
        # A fresh current folder each run: Korvane reads and writes its settings and log there.
        work="$scratch/run-$1-$3"
        mkdir -p "$work"
        output=$(cd "$work" && KORVANE_PIECES=$pieces sh -c \
            'date +%s%N; exec timeout 60 /usr/bin/time -v -o "$1" "$2"' \
            sh "$scratch/time.txt" "$program" 2>/dev/null) || {
            echo "$1 did not start and quit on its own (run $3)" >&2
            exit 1
        }
        started=$(echo "$output" | head -n 1)
        shown=$(echo "$output" | sed -n 's/^shown-at-ns //p')
        cpu=$(echo "$output" | sed -n 's/^cpu-at-shown-us //p')
        paintkb=$(echo "$output" | sed -n 's/^peak-at-paint-kb //p')
        kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.txt")
        if [ -z "$shown" ] || [ -z "$cpu" ] || [ -z "$kb" ] || [ -z "$paintkb" ]; then
            echo "$1 gave no figure (run $3)" >&2
            exit 1
        fi
        [ "$3" -gt 0 ] || return 0
        echo "$started $shown" | awk '{ printf "%.1f\n", ($2 - $1) / 1e6 }' >>"$scratch/$1.ms"
        echo "$cpu" | awk '{ printf "%.1f\n", $1 / 1e3 }' >>"$scratch/$1.cpu"
        echo "$kb" >>"$scratch/$1.kb"
        echo "$paintkb" >>"$scratch/$1.paintkb"
    }

    for entry in "$@"; do
        label=${entry%%=*}
        : >"$scratch/$label.ms"
        : >"$scratch/$label.cpu"
        : >"$scratch/$label.kb"
        : >"$scratch/$label.paintkb"
    done
    # The programs take turns, so that a change in the machine's load while the script runs
    # falls on both alike.
    i=0
    while [ $i -le "$runs" ]; do
        for entry in "$@"; do
            measure "${entry%%=*}" "${entry#*=}" $i
        done
        i=$((i + 1))
    done

    for entry in "$@"; do
        label=${entry%%=*}
        ms=$(median <"$scratch/$label.ms")
        cpu=$(median <"$scratch/$label.cpu")
        kb=$(median <"$scratch/$label.kb")
        paintkb=$(median <"$scratch/$label.paintkb")
        all=$(sort -n "$scratch/$label.ms" | tr '\n' ' ')
        printf '%-8s start-up %7.1f ms   CPU %6.1f ms   peak RSS %5.1f MiB, at first paint %5.1f MiB   (runs, ms: %s)\n' \
            "$label" "$ms" "$cpu" "$(echo "$kb" | awk '{ print $1 / 1024 }')" \
            "$(echo "$paintkb" | awk '{ print $1 / 1024 }')" "$all"
        echo "$ms $kb $cpu $paintkb" >"$scratch/$label.median"
    done
    read -r fms fkb fcpu fpaint <"$scratch/floor.median"
    if [ -f "$scratch/korvane.median" ] && [ $# -eq 2 ]; then
        read -r kms kkb kcpu kpaint <"$scratch/korvane.median"
        awk -v a="$kms" -v b="$fms" -v c="$kkb" -v d="$fkb" -v e="$kcpu" -v f="$fcpu" \
            -v g="$kpaint" -v h="$fpaint" 'BEGIN {
            printf "ratio    start-up %.2f x floor   CPU %.2f x floor   peak RSS %.2f x floor (%+.1f MiB), at first paint %.2f x floor (%+.1f MiB)\n",
                a / b, e / f, c / d, (c - d) / 1024, g / h, (g - h) / 1024 }'
    else
        # Each program against the floor and against the one before it, at the first paint.
        echo "At first paint, over the floor and over the row before:"
        before=$fpaint
        for entry in "$@"; do
            label=${entry%%=*}
            [ "$label" != floor ] || continue
            read -r ms kb cpu paint <"$scratch/$label.median"
            awk -v l="$label" -v p="$paint" -v f="$fpaint" -v b="$before" -v m="$ms" -v fm="$fms" \
                'BEGIN { printf "%-22s %+5.1f MiB  %+5.1f MiB   start-up %.2f x floor\n", l, (p - f) / 1024, (p - b) / 1024, m / fm }'
            before=$paint
        done
    fi
    exit 0
fi

pieces=""
if [ "${1:-}" = "--pieces" ]; then
    pieces=yes
    shift
fi
runs=${1:-7}
case "$runs" in
'' | *[!0-9]* | 0)
    echo "usage: tools/measure-startup.sh [--pieces] [RUNS]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KORVANE_STARTUP_BUILD_DIR:-$root/build-startup}
for tool in xvfb-run /usr/bin/time cmake; do
    command -v "$tool" >/dev/null || {
        echo "measure-startup: $tool is missing (Debian: apt-get install xvfb time cmake)" >&2
        exit 1
    }
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_GUI=ON \
    -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target korvane
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$root/tools/startup-floor" -B "$build/startup-floor" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build/startup-floor" -j "$jobs"

floor="floor=$build/startup-floor/startup-floor"
set -- "korvane=$build/app/korvane" "$floor"
if [ -n "$pieces" ]; then
    # Each row adds to the one before it, up to the kinds of controls Korvane's window shows.
    p="$build/startup-floor/startup-pieces"
    set -- "$floor" "size=$p?size" "+label=$p?size,label" "+menu=$p?size,label,menu" \
        "+lists=$p?size,label,menu,lists" "+pane=$p?size,label,menu,lists,pane" \
        "+buttons=$p?size,label,menu,lists,pane,buttons" "korvane=$build/app/korvane"
fi
echo "Median of $runs runs under Xvfb ($(nproc) CPUs):"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$root/tools/measure-startup.sh" \
    --inner "$runs" "$@"
