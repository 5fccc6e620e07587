#!/usr/bin/env python3
"""The main window's first frame with a long remembered list against a trivial Qt dialog's.

Both are whole processes on Qt's offscreen platform, from start to the first painted frame
(bench/window_first_frame.cpp), timed with hyperfine in rounds as bench/compare.py times its
comparisons; beside it, the first frame that shows the whole list. The list names ROM files of
32 KiB, new to the settings database. The target holds at 2,000 games; 5,000 is shown beside it.
Exit status 0 when the target is met, 1 otherwise.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import make_rom, timed_ratio  # noqa: E402

TARGET_GAMES = 2000
TARGET_RATIO = 1.5


def remembered_folder(work, games):
    """A folder of ROM files whose "faldrane.ini" remembers them all, as the window writes it."""
    folder = os.path.join(work, f"list{games}")
    os.mkdir(folder)
    paths = [os.path.join(folder, f"game{i:04}.smc") for i in range(games)]
    for i, path in enumerate(paths):
        make_rom(path, 32768, 20000 + i)
    with open(os.path.join(folder, "faldrane.ini"), "w") as ini:
        ini.write("[config]\nsavelist=1\n[romlist]\n")
        ini.write(f"count={games}\n")
        ini.writelines(f"{i}={path}\n" for i, path in enumerate(paths))
    return folder


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(top, "build"), help="build folder (default: build/)")
    parser.add_argument("--dir", default=os.environ.get("FALDRANE_BENCH_DIR"),
                        help="scratch folder (default: a new folder in /dev/shm)")
    parser.add_argument("--runs", type=int, default=15, help="least hyperfine runs per command and round")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the comparison")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    program = os.path.join(build, "bench", "window-first-frame")
    if not os.access(program, os.X_OK):
        sys.exit(f"missing {program}: build first (scripts/build.sh)")
    if not shutil.which("hyperfine"):
        sys.exit("missing hyperfine (bench/run.sh installs it)")
    os.environ["QT_QPA_PLATFORM"] = "offscreen"

    base = args.dir or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
    work = tempfile.mkdtemp(prefix="faldrane-frame-", dir=base)
    met = True
    try:
        for games in (TARGET_GAMES, 5000):
            folder = remembered_folder(work, games)
            for listed, what in ((0, "first frame"), (games, "frame with the whole list")):
                command = f"{program} window {folder}" + (f" {listed}" if listed else "")
                ratio, rounds, ours, trivial = timed_ratio(command, f"{program} trivial", work,
                                                           os.path.join(work, "frame.json"), args.runs, args.rounds)
                text = (f"window's {what} with {games:,} remembered games vs a trivial dialog's first frame "
                        f"({ours * 1e3:.1f} / {trivial * 1e3:.1f} ms; rounds {' '.join(f'{r:.2f}' for r in rounds)})")
                if games == TARGET_GAMES and not listed:
                    ok = ratio <= TARGET_RATIO
                    met = met and ok
                    print(f"{text}: {ratio:.2f}, target <= {TARGET_RATIO:.2f}, {'met' if ok else 'MISSED'}")
                else:
                    print(f"({text}: {ratio:.2f})")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
