# Shell functions for booting a Debian kernel under QEMU with real ALSA MIDI ports and
# running korvane-cli against them. Sourced by vm_midi_test.sh, whose guest steps send
# (midi_out_steps.sh) and receive (midi_in_steps.sh) in one boot, and by vm_remote_test.sh.
#
# The guest's second serial port is the MIDI cable of a "Serial MIDI" hardware port
# (snd-serial-u16550, adaptor 4: port selects F5 nn come with the output, the input passes
# unchanged while it holds no F5). QEMU joins it to the host through the fifo pair
# $VM_PIPE.in / $VM_PIPE.out: what the guest sends comes out of .out, what the host
# writes into .in arrives as MIDI input.
#
# Receiving: the driver takes bytes only while the port's input is open, and clears the
# UART's receive buffer when it opens. A guest step that opens the input calls the guest
# function `midi_input_ready` (guest_lib.sh), which waits until the kernel lists the input's
# owner and then prints the console line "@@ midi-in-ready"; on the host,
# `vm_write_midi_in FILE` waits for that line and only then writes FILE into the cable.

vm_log() { printf 'vm: %s\n' "$*" >&2; }

# A test that cannot run here ends as skipped (exit 77), saying why.
skip() { echo "SKIPPED: $*"; exit 77; }

# Skips unless this machine can boot the guest.
vm_require_guest() {
    [ "$(uname -m)" = x86_64 ] ||
        skip "the guest is an x86-64 Debian kernel; this machine is $(uname -m)"
    for tool in qemu-system-x86_64 cpio depmod dpkg-deb apt-get mkfifo timeout; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (./dev.sh test installs it)"
    done
}

# check CONDITION-STATUS TEXT: one line per check; `failures` counts the failed ones.
failures=0
check() {
    if [ "$1" -eq 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}

# The Debian packages the guest is made of, unpacked into $VM_CACHE/root (reused on later
# runs). Needs apt-get, dpkg-deb and depmod.
vm_fetch() {
    [ -f "$VM_CACHE/root/.complete" ] && return 0
    mkdir -p "$VM_CACHE/debs" "$VM_CACHE/root"
    if ! apt-cache show linux-image-amd64 >/dev/null 2>&1; then
        vm_log "package lists missing: apt-get update"
        apt-get update -qq || return 1
    fi
    image=$(apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-6\.1\.0-[0-9]*-amd64\)$/\1/p' | head -n 1)
    if [ -z "$image" ]; then
        vm_log "no linux-image-6.1.0-*-amd64 behind linux-image-amd64"
        return 1
    fi
    (cd "$VM_CACHE/debs" && apt-get download -q "$image" busybox-static alsa-utils) || return 1
    for deb in "$VM_CACHE"/debs/*.deb; do
        dpkg-deb -x "$deb" "$VM_CACHE/root" || return 1
    done
    version=${image#linux-image-}
    depmod -b "$VM_CACHE/root" "$version" || return 1
    echo "$version" >"$VM_CACHE/root/.complete"
}

# The modules guest_init.sh loads, by file name.
VM_MODULES="soundcore snd snd-timer snd-hrtimer snd-seq-device snd-rawmidi snd-seq
snd-seq-midi-event snd-seq-midi snd-seq-virmidi snd-virmidi snd-seq-dummy snd-serial-u16550"

# Copies the program $1 into the image folder $2 at $3, with the libraries ldd names for it.
vm_add_program() {
    mkdir -p "$2$(dirname "$3")"
    cp -L "$1" "$2$3" || return 1
    for lib in $(ldd "$1" | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) .*/\1/p'); do
        [ -e "$2$lib" ] && continue
        mkdir -p "$2$(dirname "$lib")"
        cp -L "$lib" "$2$lib" || return 1
    done
}

# Builds the initramfs $1 (an uncompressed cpio archive) from the fetched packages, this
# folder's guest scripts, the guest steps file $2 and the korvane-cli program $3. Further
# arguments are SOURCE=DEST pairs of files to put into the image as well.
vm_make_initramfs() {
    out=$1 steps=$2 cli=$3
    shift 3
    here=${VM_SCRIPTS:-$(dirname "$0")}
    image=$(mktemp -d "${VM_WORK:-/tmp}/image.XXXXXX") || return 1
    version=$(cat "$VM_CACHE/root/.complete")
    mkdir -p "$image/bin" "$image/modules" "$image/usr/share" "$image/data"
    cp "$VM_CACHE/root/bin/busybox" "$image/bin/busybox"
    for module in $VM_MODULES; do
        file=$(find "$VM_CACHE/root/lib/modules/$version" -name "$module.ko*" | head -n 1)
        [ -n "$file" ] || { vm_log "module $module not found"; return 1; }
        cp "$file" "$image/modules/$module.ko"
    done
    cp "$here/guest_init.sh" "$image/init"
    chmod +x "$image/init"
    cp "$here/guest_lib.sh" "$image/guest_lib.sh"
    cp "$steps" "$image/steps.sh"
    vm_add_program "$VM_CACHE/root/usr/bin/aconnect" "$image" /usr/bin/aconnect || return 1
    vm_add_program "$cli" "$image" /usr/bin/korvane-cli || return 1
    # korvane-cli loads alsa-lib when MIDI is first used, so ldd does not name it.
    alsa=$(/sbin/ldconfig -p | sed -n 's/^[[:space:]]*libasound\.so\.2 (libc6,x86-64) => //p' |
        head -n 1)
    [ -n "$alsa" ] || { vm_log "libasound.so.2 not found"; return 1; }
    if [ ! -e "$image$alsa" ]; then
        mkdir -p "$image$(dirname "$alsa")"
        cp -L "$alsa" "$image$alsa" || return 1
    fi
    cp -r /usr/share/alsa "$image/usr/share/alsa"
    for pair in "$@"; do
        cp "${pair%%=*}" "$image${pair#*=}" || return 1
    done
    (cd "$image" && find . | cpio -o -H newc --quiet) >"$out" || return 1
    rm -rf "$image"
}

# Boots the initramfs $1 in the background: console output goes to $VM_CONSOLE, the MIDI
# cable's output (the guest's second serial port) to $VM_WORK/midi.bin with read times in
# $VM_WORK/midi.times. The host writes MIDI input into $VM_PIPE.in (see vm_write_midi_in).
# Gives up after $VM_TIME_LIMIT seconds (default 170, so that the whole test stays within 3
# minutes).
vm_boot() {
    VM_PIPE=$VM_WORK/midi
    VM_CONSOLE=$VM_WORK/console.log
    rm -f "$VM_PIPE.in" "$VM_PIPE.out"
    mkfifo "$VM_PIPE.in" "$VM_PIPE.out" || return 1
    # VM_TAP (default: "$VM_HOST_TOOL" tap) reads the cable; a DX9 in software also answers.
    ${VM_TAP:-"$VM_HOST_TOOL" tap} "$VM_PIPE.out" "$VM_WORK/midi.bin" "$VM_WORK/midi.times" \
        ${VM_TAP_ARGS:-} &
    VM_TAP_PID=$!
    version=$(cat "$VM_CACHE/root/.complete")
    timeout "${VM_TIME_LIMIT:-170}" qemu-system-x86_64 -m 1024 -no-reboot -nographic -net none \
        -monitor none -serial stdio -chardev "pipe,id=midi,path=$VM_PIPE" -serial chardev:midi \
        -kernel "$VM_CACHE/root/boot/vmlinuz-$version" -initrd "$1" \
        -append "console=ttyS0 quiet 8250.nr_uarts=1 pnpacpi=off panic=-1" \
        </dev/null >"$VM_CONSOLE" 2>&1 &
    VM_QEMU_PID=$!
}

# Waits for the machine to power off and the cable's output to be read to its end. Gives
# QEMU's exit status (124: the time limit ended it).
vm_wait() {
    wait "$VM_QEMU_PID"
    status=$?
    # QEMU's end closes the cable; a tap that never saw it open is ended here.
    tries=0
    while kill -0 "$VM_TAP_PID" 2>/dev/null && [ $tries -lt 30 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill "$VM_TAP_PID" 2>/dev/null
    wait "$VM_TAP_PID" 2>/dev/null
    return $status
}

# MIDI input for the guest: waits until a guest step has called midi_input_ready (for as
# long as the machine runs, or at most $2 seconds; with a name $3, midi_input_ready with that
# name), then writes the file $1 into the cable. Call it in the background between vm_boot and
# vm_wait; several calls for named steps go one after the other, in the steps' order.
vm_write_midi_in() {
    tries=0
    while ! tr -d '\r' <"$VM_CONSOLE" 2>/dev/null | grep -qx "@@ midi-in-ready${3:+ $3}"; do
        kill -0 "$VM_QEMU_PID" 2>/dev/null || return 1
        tries=$((tries + 1))
        [ -z "${2:-}" ] || [ $tries -lt $(($2 * 10)) ] || return 1
        sleep 0.1
    done
    # Paced as a DX9 sends it (31250 baud: 256 bytes take 82 ms): QEMU's UART passes bytes on
    # at once, and a whole dump at once can overrun the driver's input buffer before a slower
    # (sanitizer) build has read it.
    size=$(wc -c <"$1")
    {
        block=0
        while [ $((block * 256)) -lt "$size" ]; do
            dd if="$1" bs=256 skip=$block count=1 status=none || return 1
            sleep 0.082
            block=$((block + 1))
        done
    } >"$VM_PIPE.in" && vm_log "wrote $size bytes of MIDI input"
}
