# Guest steps of the MIDI input test, run after midi_out_steps.sh in the same machine:
# korvane-cli receive waits on the serial port's input while the host writes a bulk dump into
# the cable (vm_write_midi_in, named after the step). The host checks each received file by
# its MD5 sum and size.
MATCH=/data/match.syx
IN_PORT=$(device_number "Serial MIDI" --input)
report serial-input device=$IN_PORT

# A receive step: NAME OUT [receive's further options]. The host writes once the input is open.
receive_step() {
    name=$1 file=$2
    shift 2
    run "$name" receive --device "$IN_PORT" -o "$file" --timeout 20 "$@" &
    receiver=$!
    midi_input_ready "$name"
    wait $receiver
    [ -f "$file" ] &&
        report "$name-file" size="$(wc -c <"$file")" md5="$(md5sum <"$file" | cut -c 1-32)"
}

# The dump as a file holds it, with its final 0xF7.
receive_step receive-whole /tmp/whole.syx
# As the DX9 sends it, without the 0xF7; its voices are named back from the user's bank.
receive_step receive-dx9 /tmp/dx9.syx --match "$MATCH"
names=/tmp/dx9.txt
[ -f "$names" ] && sed "s/^/@@ receive-dx9-names | /" "$names"

# Nothing arrives.
run receive-timeout receive --device "$IN_PORT" -o /tmp/nothing.syx --timeout 3
