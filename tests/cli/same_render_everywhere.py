#!/usr/bin/env python3
"""Renders the same notes with the Linux korvane-cli and with korvane-cli.exe under Wine, and
checks that the WAV files are the same byte for byte: the engine's integer arithmetic must give
every system the same samples.

    same_render_everywhere.py LINUX_CLI WINDOWS_BUILD OUT_FOLDER CORPUS_FOLDER

A voice built here is always rendered; entries of the corpus too when it is there. Prints
"Windows build absent" (the test's skip) when WINDOWS_BUILD holds no korvane-cli.exe to run.
"""
import os
import subprocess
import sys

SAMPLE_RATE = 44100


def built_in_voice():
    """A DX7 single-voice dump (the 155 parameters of the edit buffer) of a voice that uses
    feedback, the LFO, the pitch envelope, keyboard scaling and velocity on algorithm 5."""
    params = []
    for op in range(6):  # operator 6 first, as the dump holds them
        params += [99 - op * 7, 60 + op * 5, 35 + op * 3, 50,  # rates
                   99, 85 - op * 4, 70, 0,  # levels
                   39 + op, 20 + op * 5, 40 - op * 3, op % 4, (op + 1) % 4,  # keyboard scaling
                   op % 8, op % 4, (op * 3) % 8,  # rate scaling, amp mod, velocity
                   99 - op * 6,  # output level
                   0, 1 + op % 3, op * 11 % 100, 7 - op % 7]  # mode, coarse, fine, detune
    params += [80, 60, 70, 50, 50, 52, 48, 50]  # pitch envelope rates and levels
    params += [4, 6, 1]  # algorithm 5, feedback 6, oscillator key sync
    params += [35, 20, 10, 30, 0, 0, 3]  # LFO speed, delay, pitch and amp depth, sync, wave, pms
    params += [24]  # transpose: middle C
    params += list(b"KORVANE 01")
    assert len(params) == 155
    checksum = (-sum(params)) & 0x7F
    return bytes([0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B] + params + [checksum, 0xF7])


def render(command, args, out):
    result = subprocess.run(command + ["render"] + args + ["-o", out], capture_output=True,
                            text=True, timeout=300)
    if result.returncode != 0:
        sys.exit("%s render %s failed (%d):\n%s%s" % (command[-1], " ".join(args),
                                                       result.returncode, result.stdout,
                                                       result.stderr))
    with open(out, "rb") as wav:
        return wav.read()


def main():
    linux_cli, windows_build, out_folder, corpus = sys.argv[1:5]
    windows_cli = os.path.join(windows_build, "cli", "korvane-cli.exe")
    wine_run = os.path.join(windows_build, "wine-run.sh")
    if not (os.path.isfile(windows_cli) and os.access(wine_run, os.X_OK)):
        print("Windows build absent: no %s with its wine-run.sh to compare with" % windows_cli)
        return 0
    os.makedirs(out_folder, exist_ok=True)
    voice = os.path.join(out_folder, "korvane-01.syx")
    with open(voice, "wb") as dump:
        dump.write(built_in_voice())

    cases = [(["--select", "1"], voice, 1.5),
             (["--select", "1", "--as", "dx7", "--note", "84", "--velocity", "127",
               "--hold", "0.4", "--release", "0.3"], voice, 0.7)]
    rom1a = os.path.join(corpus, "dx7-bulk-rom1a.syx")
    dx9voice = os.path.join(corpus, "dx9-bulk-dx9voice.syx")
    for path, entries in ((rom1a, ("1", "11", "26")), (dx9voice, ("3", "17"))):
        if not os.path.isfile(path):
            print("corpus file absent: %s (only the built-in voice is compared)" % path)
            continue
        for entry in entries:
            cases.append((["--select", entry, "--hold", "0.5", "--release", "0.5"], path, 1.0))
            cases.append((["--select", entry, "--as", "dx7", "--note", "36", "--velocity", "40",
                           "--hold", "0.25", "--release", "0.25"], path, 0.5))

    failures = 0
    for number, (args, dump, seconds) in enumerate(cases, 1):
        name = os.path.join(out_folder, "case-%d" % number)
        linux = render([linux_cli], args + [dump], name + "-linux.wav")
        windows = render([wine_run, windows_cli], args + [dump], name + "-windows.wav")
        what = "%s %s" % (os.path.basename(dump), " ".join(args))
        samples = (len(linux) - 44) // 2
        if samples != round(seconds * SAMPLE_RATE) or not any(linux[44:]):
            print("FAIL %s: %d samples, %s" % (what, samples,
                                               "silent" if not any(linux[44:]) else "sounding"))
            failures += 1
        elif linux != windows:
            differ = next((i for i, (a, b) in enumerate(zip(linux, windows)) if a != b),
                          min(len(linux), len(windows)))
            print("FAIL %s: the files differ (%d and %d bytes), first at byte %d"
                  % (what, len(linux), len(windows), differ))
            failures += 1
        else:
            print("same %s (%d samples)" % (what, samples))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
