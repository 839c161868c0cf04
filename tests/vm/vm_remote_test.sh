#!/bin/sh
# Driving the DX9 by its buttons over a real kernel sequencer: boots the guest of
# vm_midi_test.sh with a DX9 in software on the host end of the serial port's cable
# (korvane_vm_dx9 play), runs korvane-cli receive --start and korvane-cli prepare in the guest
# (remote_steps.sh), and checks every byte that went down the cable, the dump that came back
# and the state the DX9 was left in.
#   vm_remote_test.sh KORVANE_CLI HOST_TOOL DX9_TOOL WORK_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (this machine cannot run the guest).
set -u
[ $# -eq 4 ] || { echo "usage: $0 KORVANE_CLI HOST_TOOL DX9_TOOL WORK_DIR" >&2; exit 2; }
CLI=$1 VM_HOST_TOOL=$2 DX9_TOOL=$3 VM_WORK=$4
VM_SCRIPTS=$(cd "$(dirname "$0")" && pwd)
VM_CACHE=$VM_WORK/vm-cache
. "$VM_SCRIPTS/vm_lib.sh"

vm_require_guest

mkdir -p "$VM_WORK"
vm_fetch || { echo "FAIL could not fetch the guest's packages"; exit 1; }
expected=$VM_WORK/expected-remote
mkdir -p "$expected"
"$DX9_TOOL" expect "$expected/sent" "$expected/backup.syx" >"$expected/state" ||
    { echo "FAIL the sequences do not run against the DX9 in software"; exit 1; }

vm_make_initramfs "$VM_WORK/initrd-remote.cpio" "$VM_SCRIPTS/remote_steps.sh" "$CLI" ||
    { echo "FAIL could not build the initramfs"; exit 1; }
rm -f "$VM_WORK/dx9.state"
VM_TAP="$DX9_TOOL play" VM_TAP_ARGS="$VM_WORK/midi.in $VM_WORK/dx9.state" \
    vm_boot "$VM_WORK/initrd-remote.cpio"
vm_wait
qemu_status=$?

echo "--- guest"
grep '^@@ ' "$VM_CONSOLE" | sed 's/^@@ //'
echo "--- checks"
check $qemu_status "the machine powered off (QEMU status $qemu_status)"
grep -q '^@@ steps-end' "$VM_CONSOLE"
check $? "the guest ran every step"
step_status() { sed -n "s/^@@ $1 status=\([0-9]*\).*/\1/p" "$VM_CONSOLE"; }
step_said() { grep -q "^@@ $1 | .*$2" "$VM_CONSOLE"; }

[ "$(step_status backup)" = 0 ] && step_said backup "checked by its answer" &&
    step_said backup "Received a bulk voice dump of 4104 bytes"
check $? "backup: prepared (checked by the DX9's answer), dump started and received, exit 0"
backup_file="size=$(wc -c <"$expected/backup.syx") md5=$(md5sum <"$expected/backup.syx" | cut -c 1-32)"
tr -d '\r' <"$VM_CONSOLE" | grep -qx "@@ backup-file $backup_file"
check $? "backup: the received file is the DX9's bulk dump byte for byte ($backup_file)"
[ "$(step_status prepare)" = 0 ] && step_said prepare "could not be checked"
check $? "prepare without an input: sent, says it could not be checked, exit 0"

"$DX9_TOOL" strip "$VM_WORK/midi.bin" "$VM_WORK/remote-sent" || exit 1
cmp -s "$expected/sent" "$VM_WORK/remote-sent"
check $? "the cable carried both sequences byte for byte ($(wc -c <"$expected/sent") bytes without keep-alives)"
keepalives=$(od -An -tx1 -v "$VM_WORK/midi.bin" | tr -s ' \n' ' ' | grep -o 'f0 43 f7' | wc -l)
[ "$keepalives" -gt 0 ]
check $? "keep-alives went out during the waits ($keepalives)"
cmp -s "$expected/state" "$VM_WORK/dx9.state"
check $? "the DX9 was left as expected: $(cat "$VM_WORK/dx9.state" 2>/dev/null)"

[ $failures -eq 0 ] || { echo "$failures check(s) failed; console: $VM_CONSOLE"; exit 1; }
echo "vm_remote: all checks passed"
