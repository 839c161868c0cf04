#!/bin/busybox sh
# /init of the test machine: loads the sound modules, then runs /steps.sh (the test's own
# guest steps, with guest_lib.sh's functions) and powers off. Console lines starting "@@ "
# are for the host.
/bin/busybox mkdir -p /proc /sys /dev /tmp /usr/bin /sbin
/bin/busybox mount -t devtmpfs devtmpfs /dev
# Standard input is the console: a step that reads it would hang.
exec </dev/null
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
export PATH=/bin:/sbin:/usr/bin HOME=/tmp

# Order matters: each module needs the ones before it. Adaptor 4 (generic) puts a port-select
# pair F5 nn before the output now and then, which the host drops. Adaptor 1 would pass the
# bytes unchanged, but its driver writes the running status outside its table on the first
# channel message and oopses on the next (Debian 6.1 kernel).
for module in soundcore snd snd-timer snd-hrtimer snd-seq-device snd-rawmidi snd-seq \
    snd-seq-midi-event snd-seq-midi snd-seq-virmidi \
    "snd-virmidi index=0 midi_devs=1" "snd-seq-dummy ports=1" \
    "snd-serial-u16550 index=1 port=0x2f8 irq=3 speed=38400 base=115200 adaptor=4"; do
    set -- $module
    name=$1
    shift
    insmod "/modules/$name.ko" "$@" || echo "@@ module-failed $name"
done
# The sequencer clients of the modules appear shortly after loading.
tries=0
while ! grep -q "Serial MIDI" /proc/asound/seq/clients 2>/dev/null && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
done

. /guest_lib.sh
# A line of its own: the firmware's screen codes may still stand before the cursor.
echo
report steps-begin ms=$(now_ms)
sh -c '. /guest_lib.sh; . /steps.sh'
report steps-end status=$? ms=$(now_ms)
sync
poweroff -f
