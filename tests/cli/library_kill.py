#!/usr/bin/env python3
"""korvane-cli library add killed at random moments: after each kill the database is whole
(SQLite's integrity check); the folder then changes (banks rewritten, removed, added) and is
added again, killed again; the last add, let finish, gives the library that one uninterrupted
add of the folder as it ends makes.

    library_kill.py KORVANE_CLI SCRATCH_FOLDER [SEED]
"""
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

BULK_HEADER = bytes([0xF0, 0x43, 0x00, 0x09, 0x20, 0x00])


def bank(rng, number):
    """A 32-voice bulk dump of voices of their own, named after the bank."""
    payload = bytearray()
    for slot in range(32):
        record = bytearray(rng.randrange(100) for _ in range(118))
        record[110] = rng.randrange(32)  # a valid algorithm
        name = f"B{number:03d}V{slot:02d}".ljust(10)
        payload += record + name.encode("ascii")
    checksum = (-sum(payload)) & 0x7F
    return BULK_HEADER + bytes(payload) + bytes([checksum, 0xF7])


def run(cli, library, *args):
    return subprocess.run([cli, "library", *args, "--library", library],
                          capture_output=True, text=True, check=False)


def voices(cli, library):
    found = run(cli, library, "find", "--limit", "100000", "--with-hidden")
    assert found.returncode == 0, found.stderr
    return sorted(line.split("  ", 1)[1] for line in found.stdout.splitlines())


def main():
    cli, scratch = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
    print(f"seed {seed}")
    rng = random.Random(seed)
    shutil.rmtree(scratch, ignore_errors=True)
    folder = os.path.join(scratch, "banks")

    def write(number):
        sub = os.path.join(folder, f"folder {number % 7}", f"deeper {number % 3}")
        os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, f"bank {number}.syx")
        with open(path, "wb") as out:
            out.write(bank(rng, number))
        # A later second than any earlier write: the add sees the file as changed.
        later = time.time() + 2 * rng.randrange(1, 1000)
        os.utime(path, (later, later))
        return path

    paths = [write(number) for number in range(600)]
    started = time.monotonic()
    assert run(cli, os.path.join(scratch, "timing.library"), "add", folder).returncode == 0
    whole = time.monotonic() - started

    library = os.path.join(scratch, "killed.library")
    for attempt in range(8):
        process = subprocess.Popen([cli, "library", "add", folder, "--library", library],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.0, whole))
        process.send_signal(signal.SIGKILL)
        process.wait()
        db = sqlite3.connect(library)
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        files = db.execute("SELECT count(*) FROM files").fetchone()[0]
        db.close()
        print(f"kill {attempt + 1}: {files} files kept, integrity {check}")
        if check != "ok":
            print("FAILED: the database is damaged after a kill")
            return 1
        for path in rng.sample(paths, 30):
            os.remove(path)
            paths.remove(path)
        for number in rng.sample(range(600), 30):
            write(number)
        paths = sorted(set(paths) | {write(600 + attempt * 10 + n) for n in range(10)})

    reference = os.path.join(scratch, "reference.library")
    assert run(cli, reference, "add", folder).returncode == 0
    expected = voices(cli, reference)

    finished = run(cli, library, "add", folder)
    print(finished.stdout.strip().rsplit("\n", 1)[-1], finished.stderr)
    if finished.returncode != 0 or voices(cli, library) != expected:
        print("FAILED: adding again did not give the library an uninterrupted add gives")
        return 1
    print(f"{len(expected)} voices, the same as one add without kills")
    return 0


if __name__ == "__main__":
    sys.exit(main())
