# Guest steps of the MIDI output test: every send goes to the serial port, whose cable the
# host reads. The host expects the bytes of these steps in this order; the connection removed
# mid-send comes last, as only a part of its dump arrives. Last, the input hook: the host's
# bytes reach the port's raw input once it is open.
BANK=/data/bank.syx

korvane-cli devices | sed 's/^/@@ devices | /'
PORT=$(device_number "Serial MIDI")
report serial-port device=$PORT
SERIAL=$(client_number "Serial MIDI")

run bulk send --device "$PORT" --select 1-20 "$BANK"
run single send --device "$PORT" --select 5 "$BANK"
run bulk-channel-16 send --device "$PORT" --channel 16 --select 2-21 "$BANK"
run back-to-back-1 send --device "$PORT" --select 2 "$BANK"
run back-to-back-2 send --device "$PORT" --channel 16 --select 3 "$BANK"
run note play-note --device "$PORT"
run note-channel-16 play-note --device "$PORT" --channel 16

# Two senders at once, started together so that each opens the port while the other may
# hold it: one sends the dump whole, the other is refused. Both send the same dump, so the
# cable carries the same bytes whichever wins.
run two-senders-a send --device "$PORT" --select 1-20 "$BANK" &
a=$!
run two-senders-b send --device "$PORT" --select 1-20 "$BANK" &
b=$!
wait $a
wait $b

# The connection removed during a bulk send, as when an interface is unplugged.
run connection-removed send --device "$PORT" --select 1-20 "$BANK" &
sender=$!
wait_connected Korvane || report connection-removed-never-connected
# No pause: starting aconnect takes a good part of the dump's 1.3 s under TCG.
aconnect -d Korvane:0 "$SERIAL:0" && report connection-removed-by aconnect
wait $sender

# MIDI input through the hook a receive test uses (vm_write_midi_in on the host).
timeout 20 head -c 6 /dev/snd/midiC1D0 >/tmp/midi-in &
reader=$!
midi_input_ready
wait $reader
report midi-in bytes="$(od -An -tx1 /tmp/midi-in | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
