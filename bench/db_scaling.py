#!/usr/bin/env python3
"""How "faldrane-cli db list" and "db merge" grow with the database: time per line at 1,000,000
lines against that at 10,000 (target for both: within 1.5x), and peak memory against the files
read (target for the listing, which streams: within 3x; a merge holds the database's index,
about 2.5x its file, and is shown only). Exit status 0 when every target is met, 1 otherwise."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SIZES = (10_000, 1_000_000)
WORDS = ("Quest", "Star", "Racer", "Kingdom", "of", "the", "Dragon", "Super", "Mega", "II")


def write_lines(path, count, seed, crcs=None):
    """count database lines of random CRCs (or the given ones), titles of varied length, small
    numbers and a patch text on every eighth line, in no order."""
    gen = random.Random(seed)
    with open(path, "w") as f:
        for i in range(count):
            crc = crcs[i] if crcs else gen.getrandbits(32) or 1
            title = " ".join(gen.choice(WORDS) for _ in range(gen.randint(1, 4)))
            title = f"{title} {seed}.{i}"[:31]
            patch = f"|{gen.randrange(0x3FFFFF):X}=EAEA\n" if i % 8 == 0 else "\n"
            f.write(f"{crc:08X}|{title}|{gen.randrange(8):X}|0|{gen.randrange(0x20000):X}|0|64|"
                     f"{0xFFFFFFF8 if i % 5 == 0 else 0:X}{patch}")


def run(args, workdir, memory_path):
    """Seconds and peak resident KiB of one run of args, its output thrown away."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory_path] + args, cwd=workdir,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)} failed: {proc.stderr.strip()}")
    with open(memory_path) as f:
        return seconds, int(f.read().split()[-1])


def best_of(runs, prepare, args, workdir, memory_path):
    """The least time of several runs (each after prepare()), and the peak memory of that run."""
    results = []
    for _ in range(runs):
        prepare()
        results.append(run(args, workdir, memory_path))
    return min(results)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(top, "build"), help="build folder (default: build/)")
    parser.add_argument("--dir", default=None, help="scratch folder (default: a new folder in /dev/shm)")
    parser.add_argument("--runs", type=int, default=3, help="runs per command and size; the best counts")
    args = parser.parse_args()
    cli = os.path.join(os.path.abspath(args.build), "faldrane-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"missing {cli}: build first (scripts/build.sh)")

    base = args.dir or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
    work = tempfile.mkdtemp(prefix="faldrane-db-", dir=base)
    memory_path = os.path.join(work, "memory.txt")
    figures = {}  # (command, lines) -> (microseconds per line, peak memory / file bytes)
    try:
        for lines in SIZES:
            folder = os.path.join(work, str(lines))
            os.mkdir(folder)
            database = os.path.join(folder, "faldrane.dat")
            # The database as a save leaves it, in title order; the other one holds half of its
            # CRCs (with other settings) and as many new ones.
            write_lines(os.path.join(folder, "made.dat"), lines, 1)
            subprocess.run([cli, "db", "merge", "made.dat"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
            shutil.copy(database, os.path.join(folder, "saved.dat"))
            crcs = [int(line[:8], 16) for line in open(database)]
            random.Random(2).shuffle(crcs)
            other_crcs = crcs[: lines // 2] + [random.Random(3).getrandbits(32) | 1 for _ in range(lines - lines // 2)]
            write_lines(os.path.join(folder, "other.dat"), lines, 4, other_crcs)

            size = os.path.getsize(database)
            seconds, peak = best_of(args.runs, lambda: None, [cli, "db", "list"], folder, memory_path)
            figures[("list", lines)] = (seconds / lines * 1e6, peak * 1024 / size)

            read = size + os.path.getsize(os.path.join(folder, "other.dat"))
            restore = lambda: shutil.copy(os.path.join(folder, "saved.dat"), database)
            seconds, peak = best_of(args.runs, restore, [cli, "db", "merge", "--replace", "other.dat"], folder,
                                    memory_path)
            figures[("merge", lines)] = (seconds / lines * 1e6, peak * 1024 / read)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    small, large = SIZES
    missed = 0
    print(f"{'command':<9} {'us/line at 10k':>15} {'us/line at 1M':>14} {'ratio':>6} {'memory/file at 1M':>18}  result")
    for command, memory_target in (("list", 3.0), ("merge", None)):
        (per_small, _), (per_large, memory) = figures[(command, small)], figures[(command, large)]
        ratio = per_large / per_small
        met = ratio <= 1.5 and (memory_target is None or memory <= memory_target)
        missed += not met
        targets = "ratio <= 1.50" + (f", memory <= {memory_target:.2f}" if memory_target else "")
        print(f"db {command:<6} {per_small:>15.2f} {per_large:>14.2f} {ratio:>6.2f} {memory:>18.2f}  "
              f"{'met' if met else 'MISSED'} ({targets})")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
