# Guest steps of the remote-control test: the host's DX9 in software sits at the far end of the
# serial port's cable. First the one-click backup (prepare, MIDI TRANSMIT, receive), checked
# by the DX9's answers on the port's input; then prepare without an input, from the state the
# backup left (button 6 on MIDI TRANSMIT: its YES lands on MIDI CH, and the sequence's own
# recovery moves the channel back).
PORT=$(device_number "Serial MIDI")
IN_PORT=$(device_number "Serial MIDI" --input)
report serial-port device=$PORT input=$IN_PORT

run backup receive --device "$IN_PORT" -o /tmp/backup.syx --timeout 20 --start "$PORT"
[ -f /tmp/backup.syx ] &&
    report backup-file size="$(wc -c </tmp/backup.syx)" md5="$(md5sum </tmp/backup.syx | cut -c 1-32)"
run prepare prepare --device "$PORT"
