# Functions for the guest steps (busybox sh).

# A line for the host: "@@ NAME VALUE...".
report() { echo "@@ $*"; }

# Milliseconds since boot, for figures measured in the guest.
now_ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }

# The korvane-cli device number of the first device whose name contains $1; with a second
# argument --input, of the first input device.
device_number() {
    korvane-cli devices ${2:-} | awk -F '\t' -v name="$1" 'index($2, name) { print $1; exit }'
}

# Runs korvane-cli with the step name first; reports its exit status, its run time and its
# output lines.
run() {
    step=$1
    shift
    start=$(now_ms)
    korvane-cli "$@" >/tmp/$step.out 2>&1
    status=$?
    report "$step" status=$status ms=$(($(now_ms) - start))
    sed "s/^/@@ $step | /" /tmp/$step.out
}

# The sequencer client number of the client named $1 (as /proc/asound/seq/clients shows).
client_number() {
    sed -n "s/^Client *\([0-9]*\) : \"$1.*/\1/p" /proc/asound/seq/clients | head -n 1
}

# Waits (at most about 10 s) until a client named $1 has a connection to some port. Reads
# the kernel's list rather than running aconnect, which takes long to start under TCG.
wait_connected() {
    tries=0
    while ! awk -v name="\"$1\"" '/^Client/ { mine = index($0, name) > 0 }
            mine && /Connecting To:/ { found = 1 } END { exit !found }' \
        /proc/asound/seq/clients; do
        tries=$((tries + 1))
        [ $tries -lt 400 ] || return 1
        sleep 0.02
    done
}

# For MIDI input: call once a program has opened the serial port's input. Waits until the
# kernel lists the input's owner (the driver clears what it received before that), then
# tells the host, whose vm_write_midi_in then writes its bytes into the cable. A name ($1)
# tells the host which of its inputs to write when a test has several.
midi_input_ready() {
    tries=0
    while ! awk '/^Input 0/ { input = 1 } input && /Owner PID/ { found = 1 } END { exit !found }' \
        /proc/asound/card1/midi0 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -lt 200 ] || { report midi-in-not-open; return 1; }
        sleep 0.05
    done
    report midi-in-ready ${1:-}
}
