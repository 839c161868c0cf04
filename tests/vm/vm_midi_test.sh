#!/bin/sh
# MIDI output and input on a real kernel sequencer: boots a Debian kernel under QEMU with a
# serial MIDI port (hardware type) and runs the built korvane-cli against it (midi_out_steps.sh,
# then midi_in_steps.sh); the host reads the port's cable and checks every byte, the senders'
# results and the bulk dump's time on the wire, then writes the bank BANK into the cable while
# korvane-cli receive waits, and checks what it received and the names it gave back.
#   vm_midi_test.sh KORVANE_CLI HOST_TOOL WORK_DIR BANK
# WORK_DIR keeps the fetched packages (vm-cache/, reused) and this run's files. Exit status:
# 0 passed, 1 failed, 77 skipped (this machine cannot run the guest).
set -u
[ $# -eq 4 ] || { echo "usage: $0 KORVANE_CLI HOST_TOOL WORK_DIR BANK" >&2; exit 2; }
CLI=$1 VM_HOST_TOOL=$2 VM_WORK=$3 BANK=$4
VM_SCRIPTS=$(cd "$(dirname "$0")" && pwd)
VM_CACHE=$VM_WORK/vm-cache
. "$VM_SCRIPTS/vm_lib.sh"

vm_require_guest
[ -f "$BANK" ] || skip "the bank $BANK is absent"

began=$(date +%s.%N)
mkdir -p "$VM_WORK"
vm_fetch || { echo "FAIL could not fetch the guest's packages"; exit 1; }
fetched=$(date +%s.%N)

# The expected bytes, in the order of midi_out_steps.sh.
expected=$VM_WORK/expected
mkdir -p "$expected"
dump() { "$VM_HOST_TOOL" dump --channel "$1" --select "$2" "$BANK" "$expected/$3" || exit 1; }
dump 1 1-20 bulk
dump 1 5 single
dump 16 2-21 bulk16
dump 1 2 single2
dump 16 3 single3-16
printf '\360\103\367\220\044\144\200\044\000' >"$expected/note"
printf '\360\103\367\237\044\144\217\044\000' >"$expected/note16"
cat "$expected/bulk" "$expected/single" "$expected/bulk16" "$expected/single2" \
    "$expected/single3-16" "$expected/note" "$expected/note16" "$expected/bulk" \
    >"$expected/stream"

# What the host writes for midi_in_steps.sh: the bank as its file holds it, then as a DX9
# sends it, without the final 0xF7; and the user's bank to give names back from.
head -c 4103 "$BANK" >"$expected/sent-dx9"
[ "$(wc -c <"$BANK")" = 4104 ] && [ "$(tail -c 1 "$BANK" | od -An -tx1 | tr -d ' ')" = f7 ] ||
    { echo "FAIL $BANK is not a 4104-byte bulk dump ending in 0xF7"; exit 1; }
"$VM_HOST_TOOL" rename "$BANK" "$expected/match.syx" || exit 1
cat "$VM_SCRIPTS/midi_out_steps.sh" "$VM_SCRIPTS/midi_in_steps.sh" >"$VM_WORK/steps.sh"

vm_make_initramfs "$VM_WORK/initrd.cpio" "$VM_WORK/steps.sh" "$CLI" \
    "$BANK=/data/bank.syx" "$expected/match.syx=/data/match.syx" ||
    { echo "FAIL could not build the initramfs"; exit 1; }
booted=$(date +%s.%N)
vm_boot "$VM_WORK/initrd.cpio"
printf '\220\074\100\200\074\000' >"$VM_WORK/midi-in.bin"
{
    vm_write_midi_in "$VM_WORK/midi-in.bin"
    vm_write_midi_in "$BANK" "" receive-whole
    vm_write_midi_in "$expected/sent-dx9" "" receive-dx9
} &
writer=$!
vm_wait
qemu_status=$?
wait $writer
ended=$(date +%s.%N)

echo "--- guest"
grep '^@@ ' "$VM_CONSOLE" | sed 's/^@@ //'
echo "--- checks"
check $qemu_status "the machine powered off (QEMU status $qemu_status)"
grep -q '^@@ steps-end' "$VM_CONSOLE"
check $? "the guest ran every step"
# "STEP status=N" lines of the guest.
step_status() { sed -n "s/^@@ $1 status=\([0-9]*\).*/\1/p" "$VM_CONSOLE"; }
step_said() { grep -q "^@@ $1 | .*$2" "$VM_CONSOLE"; }

step_said devices "Serial MIDI.*	hardware"
check $? "the device list shows the serial port as hardware"
for step in bulk single bulk-channel-16 back-to-back-1 back-to-back-2 note note-channel-16; do
    [ "$(step_status $step)" = 0 ]
    check $? "$step: korvane-cli exits 0"
done
case "$(step_status two-senders-a) $(step_status two-senders-b)" in
"0 1") refused=two-senders-b ;;
"1 0") refused=two-senders-a ;;
*) refused= ;;
esac
[ -n "$refused" ] && step_said $refused "The specified resource is already allocated."
check $? "two senders at once: one exits 0, the other is refused as already allocated, exit 1"
[ "$(step_status connection-removed)" = 1 ] &&
    step_said connection-removed "The MIDI connection was lost during the send"
check $? "connection removed mid-send: reported lost, exit 1"

tr -d '\r' <"$VM_CONSOLE" | grep -qx '@@ midi-in bytes=90 3c 40 80 3c 00'
check $? "MIDI input: the bytes the host wrote reached the port's input (vm_write_midi_in)"

# Receiving. What the host wrote, plus the final 0xF7 where the dump had none, is the bank.
bank_file="size=$(wc -c <"$BANK") md5=$(md5sum <"$BANK" | cut -c 1-32)"
for step in receive-whole receive-dx9; do
    [ "$(step_status $step)" = 0 ]
    check $? "$step: korvane-cli receive exits 0"
    tr -d '\r' <"$VM_CONSOLE" | grep -qx "@@ $step-file $bank_file"
    check $? "$step: the received file is the bank byte for byte ($bank_file)"
done
# Imported as korvane-cli import imports the bank here.
labels=$expected/labels
"$CLI" import "$BANK" | grep '^\[' >"$labels"
[ -s "$labels" ] && tr -d '\r' <"$VM_CONSOLE" | sed -n 's/^@@ receive-whole | \(\[.*\)/\1/p' |
    cmp -s - "$labels"
check $? "receive-whole: its $(wc -l <"$labels") entries are those that importing the bank gives"
given=0
for number in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20; do
    step_said receive-dx9 "\[0$number\] MY VOICE$number" && given=$((given + 1))
done
[ $given = 20 ] && step_said receive-dx9 "\[021\] DX9\.21"
check $? "receive-dx9: $given of 20 voices took their names from the bank, voice 21 kept its own"
grep -q "^@@ receive-dx9-names | .*MY VOICE01" "$VM_CONSOLE" &&
    grep -q "^@@ receive-dx9-names | .*MY VOICE20" "$VM_CONSOLE"
check $? "receive-dx9: the name file beside the received file holds the names given back"
step_ms() { sed -n "s/^@@ $1 status=[0-9]* ms=\([0-9]*\).*/\1/p" "$VM_CONSOLE"; }
timeout_ms=$(step_ms receive-timeout)
[ "$(step_status receive-timeout)" = 1 ] && step_said receive-timeout "timed out" &&
    [ "${timeout_ms:-99999}" -lt 5000 ]
check $? "receive --timeout 3 with nothing arriving: timed out, exit 1 after ${timeout_ms:-?} ms"

received=$VM_WORK/midi-unframed.bin
"$VM_HOST_TOOL" unframe "$VM_WORK/midi.bin" "$VM_WORK/midi.times" "$received" \
    "$VM_WORK/midi-unframed.times"
got=$(wc -c <"$received")
want=$(wc -c <"$expected/stream")
head -c "$want" "$received" | cmp -s - "$expected/stream"
check $? "the cable carried every dump and note byte for byte, in order ($want bytes)"
rest=$((got - want))
# The dump cut by the removed connection: the start of the bulk dump, never the whole.
tail -c +$((want + 1)) "$received" >"$VM_WORK/cut.bin"
[ $rest -ge 0 ] && [ $rest -lt 4104 ] && head -c "$rest" "$expected/bulk" | cmp -s - "$VM_WORK/cut.bin"
check $? "the removed connection's dump stopped after $rest of 4104 bytes"

# First-to-last byte of each bulk dump, from the host's read times.
wire=1.31328  # 4104 bytes at 3125 bytes a second
span() {  # span FIRST_OFFSET LAST_OFFSET: seconds between the reads holding those bytes
    awk -v first="$1" -v last="$2" '
        $1 <= first { t0 = $2 } $1 <= last { t1 = $2 } END { printf "%.3f", t1 - t0 }' \
        "$VM_WORK/midi-unframed.times"
}
bulk16_at=$((4104 + 163))
pair_at=$((bulk16_at + 4104 + 163 + 163 + 6 + 6))
limit=$(awk -v w=$wire 'BEGIN { printf "%.3f", 1.1 * w }')
for dump in "bulk 0" "bulk-channel-16 $bulk16_at"; do
    set -- $dump
    seconds=$(span "$2" $(($2 + 4103)))
    awk -v s="$seconds" -v w="$wire" 'BEGIN { exit !(s <= 1.10 * w && s >= 0.90 * w) }'
    check $? "$1: first to last byte $seconds s (wire time $wire s, limit $limit s)"
done

echo "--- figures"
# Not a check: the refused sender shares the guest's one processor while the other sends.
echo "two senders at once: the whole dump's first to last byte $(span $pair_at $((pair_at + 4103))) s"
awk -v a="$began" -v b="$fetched" -v c="$booted" -v d="$ended" 'BEGIN {
    printf "fetch %.1f s, image %.1f s, machine %.1f s, total %.1f s\n", b - a, c - b, d - c, d - a }'
sed -n -e 's/^@@ steps-begin ms=\([0-9]*\).*/guest: booted, modules loaded at \1 ms/p' \
    -e 's/^@@ steps-end status=[0-9]* ms=\([0-9]*\).*/guest: steps done at \1 ms/p' "$VM_CONSOLE"
for step in receive-whole receive-dx9 receive-timeout; do
    echo "$step: korvane-cli ran $(step_ms $step) ms"
done
echo "host load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
echo "bytes on the cable: $(wc -c <"$VM_WORK/midi.bin") with the adaptor's port selects, $got without (expected $want + a cut dump of $rest)"
[ $failures -eq 0 ] || { echo "$failures check(s) failed; console: $VM_CONSOLE"; exit 1; }
echo "vm_midi: all checks passed"
