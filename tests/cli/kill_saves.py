#!/usr/bin/env python3
"""Kills `korvane-cli save` and `korvane-cli fit -o` with SIGKILL at random moments while they
replace a saved pair (the dump and its name file), and after each kill imports the pair again:
it must be the old pair, the new pair, or a pair the import reports as mismatched, and no voice
may ever show a name that is not its own.

    kill_saves.py CLI BANK WORK_FOLDER [KILLS]

BANK is a 32-voice bulk dump whose voices have distinct names. KILLS (default 220) are shared
between save (about two thirds) and fit -o.
"""
import json
import os
import random
import signal
import subprocess
import sys
import time

MISMATCH = "was saved with another dump: its names are ignored"


def run(args):
    return subprocess.run(args, capture_output=True, check=False)


def own_names(dump):
    """The names in the voices of a single-voice or bulk dump, trailing blanks dropped."""
    if dump[:4] == b"\xf0\x43\x00\x00":
        return [dump[6 + 145 : 6 + 155].decode("latin-1").rstrip()]
    assert dump[:4] == b"\xf0\x43\x00\x09", "not a voice dump"
    names = []
    for k in range(32):
        field = dump[6 + 128 * k + 118 : 6 + 128 * k + 128]
        names.append(field.decode("latin-1").rstrip())
    return names


def imported(cli, dump_path):
    result = run([cli, "import", "--json", dump_path])
    if result.returncode != 0:
        raise AssertionError("import failed: " + result.stdout.decode(errors="replace"))
    data = json.loads(result.stdout)
    return data["output"], [entry["label"][6:].rstrip() for entry in data["available"]]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def main():
    cli, bank, work = sys.argv[1], sys.argv[2], sys.argv[3]
    kills = int(sys.argv[4]) if len(sys.argv) > 4 else 220
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    dump_path = os.path.join(work, "set.syx")
    names_path = os.path.join(work, "set.txt")
    source = os.path.join(work, "source.syx")
    with open(bank, "rb") as f:
        data = f.read()[:4104]
    with open(source, "wb") as f:
        f.write(data)
    rng = random.Random(int(os.environ.get("KORVANE_KILL_SEED", "32")))

    commands = {
        "save": lambda lst: [cli, "save", "-o", dump_path, "--select", lst, source],
        "fit -o": lambda lst: [cli, "fit", "-o", dump_path, "--select", lst, source],
    }
    lists = {"save": ("1-10", "11-20"), "fit -o": ("1", "2")}
    failures = []
    tally = {"old pair": 0, "new pair": 0, "recognised as mismatched": 0}
    leftovers = 0
    for kind, share in (("save", kills * 2 // 3), ("fit -o", kills - kills * 2 // 3)):
        make = commands[kind]
        # The pairs each list gives, written without a kill; and how long a write takes.
        pairs = set()
        labels_of = {}  # the labels each dump imports with, beside its own name file
        durations = []
        for lst in lists[kind] * 2:
            start = time.monotonic()
            result = run(make(lst))
            durations.append(time.monotonic() - start)
            if result.returncode != 0:
                print(f"FAIL {kind} --select {lst} without a kill: exit {result.returncode}")
                print(result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace"))
                return 1
            pairs.add((read(dump_path), read(names_path)))
            labels_of[read(dump_path)] = imported(cli, dump_path)[1]
        typical = sorted(durations)[len(durations) // 2]
        for i in range(share):
            before = (read(dump_path), read(names_path))
            lst = lists[kind][i % 2]
            process = subprocess.Popen(make(lst), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            # Half the kills anywhere in the run, half near its end, where the files are
            # written and renamed (the start of the program takes most of its time).
            if i // 2 % 2 == 0:
                time.sleep(rng.uniform(0.0, typical * 1.2))
            else:
                time.sleep(rng.uniform(typical * 0.6, typical * 1.1))
            process.send_signal(signal.SIGKILL)
            process.wait()
            after = (read(dump_path), read(names_path))
            output, labels = imported(cli, dump_path)
            where = f"{kind} kill {i + 1} (--select {lst})"
            dumps = {p[0] for p in pairs}
            name_files = {p[1] for p in pairs}
            if after[0] not in dumps or after[1] not in name_files:
                failures.append(where + ": a file is neither the old one nor a new one")
                continue
            # Names ignored, the voices show the names their records hold (the DX9's slot
            # names in a saved bank); else the names saved with this very dump.
            expected = (own_names(after[0])[: len(labels)] if MISMATCH in output
                        else labels_of[after[0]])
            if labels != expected:
                failures.append(f"{where}: names {labels} where {expected} belong")
            if MISMATCH in output:
                tally["recognised as mismatched"] += 1
            elif after == before:
                tally["old pair"] += 1
            elif after in pairs:
                tally["new pair"] += 1
            else:
                failures.append(f"{where}: a mixed pair the import did not recognise")
        leftovers += sum(1 for n in os.listdir(work) if n.startswith("~korvane"))
        for n in os.listdir(work):
            if n.startswith("~korvane"):
                os.remove(os.path.join(work, n))
    # Leftovers of the killed runs never block the next save.
    result = run(commands["save"]("1-10"))
    if result.returncode != 0:
        failures.append("a save after the kills failed")
    print(f"{kills} kills: {tally}; temporary files left by the kills: {leftovers}")
    for failure in failures[:20]:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
