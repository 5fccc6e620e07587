#!/usr/bin/env python3
"""Runs Faldrane's performance comparisons and prints each target's ratio.

Every figure is a ratio taken in one run against its anchor on the same machine:
  1. CRC-32 on 32 MiB against libdeflate_crc32 and zlib's crc32 (faldrane_bench)
  2. entries for 64 ROM files of 4 MiB ("faldrane-cli show") against cat FILES > /dev/null
  3. "faldrane-cli build" of a 32 MiB image from 8 ROM files against cat FILES > one file,
     and the build's peak memory against the largest ROM plus 16 MiB
  4. loading and saving a database of 100,000 lines against a line-by-line copy loop
  5. "faldrane-cli build" of 500 ROM files of 64 KiB against cat FILES > one file followed by
     sync of that file, once in a folder on disk and once in the tmpfs folder
  6. "faldrane-cli build" of 5,000 games with the list remembered against the same without
  7. "faldrane-cli build" from a zip archive of 500 ROMs of 64 KiB, stored and deflated, against
     unzip -p of the archive into a file
The files live in a tmpfs folder by default (/dev/shm), so that the page cache is warm and
neither side waits for the disk; the on-disk comparison (5) lives in a folder of the build tree
by default, which must be on a disk, as a user's files are. Exit status 0 when every target is
met, 1 otherwise.
"""

import argparse
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import zipfile

MIB = 1 << 20
SIZE_LIMIT = 33_554_432  # the image's limit: an estimate at or above it is refused


def machine_text():
    model, cores = platform.processor() or "unknown CPU", os.cpu_count()
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / (1 << 30)
    return f"{model}, {cores} cores, {mem:.0f} GiB, Linux {platform.release()}"


def make_rom(path, size, seed):
    """A ROM-sized file of pseudo-random bytes (no copier header: size is a multiple of 32 KiB)."""
    block = bytearray(os.urandom(min(size, MIB)))
    with open(path, "wb") as f:
        left = size
        i = 0
        while left > 0:
            block[0:8] = (seed * 1_000_003 + i).to_bytes(8, "little")  # every MiB differs
            n = min(left, MIB)
            f.write(block[:n])
            left -= n
            i += 1


def filesystem_type(path):
    """The type of the file system that holds path ("ext4", "tmpfs"), from /proc/mounts."""
    path = os.path.realpath(path)
    best, kind = "", "unknown"
    try:
        with open("/proc/mounts") as f:
            for line in f:
                fields = line.split()
                if len(fields) < 3:
                    continue
                mount = fields[1].replace("\\040", " ")
                inside = path == mount or path.startswith(mount.rstrip("/") + "/")
                if inside and len(mount) >= len(best):
                    best, kind = mount, fields[2]
    except OSError:
        pass
    return kind


def hyperfine(commands, workdir, json_path, runs):
    args = ["hyperfine", "--style", "basic", "--warmup", "3", "--min-runs", str(runs), "--export-json", json_path]
    for name, command in commands:
        args += ["-n", name, command]
    subprocess.run(args, cwd=workdir, check=True, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        results = json.load(f)["results"]
    return {r["command"]: r["median"] for r in results}


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def timed_ratio(subject, anchor, workdir, json_path, runs, rounds):
    """The median over rounds of subject's median time over anchor's, both timed in each round.

    A shared machine's load drifts over seconds; timing both commands in each of several short
    rounds keeps a drift from falling on one side of the ratio only.
    Returns (ratio, the rounds' ratios, subject seconds, anchor seconds) of the median round."""
    results = []
    for _ in range(rounds):
        t = hyperfine([("anchor", anchor), ("subject", subject)], workdir, json_path, runs)
        results.append((t["subject"] / t["anchor"], t["subject"], t["anchor"]))
    results.sort()
    ratio, subject_time, anchor_time = results[len(results) // 2]
    return ratio, [r[0] for r in results], subject_time, anchor_time


def peak_memory_kib(args, workdir, report_path):
    """Runs args under GNU time and returns the program's peak resident set in KiB, and its exit
    status. The peak of a child of this script would count the script's own pages, which the
    child holds between fork and exec; time is small enough not to matter."""
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report_path] + args, cwd=workdir,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report_path) as f:
        return int(f.read().split()[-1]), proc.returncode


def bench_medians(bench, json_path, repetitions):
    # Repetitions of every benchmark run in random order among each other's, so that a drift in
    # the machine's load falls on subject and anchor alike.
    subprocess.run([bench, "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
                    "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1",
                    "--benchmark_out_format=json", "--benchmark_out=" + json_path],
                   check=True, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"benchmark {b['name']} failed: {b.get('error_message')}")
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"]
    return medians


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(top, "build"), help="build folder (default: build/)")
    parser.add_argument("--dir", default=os.environ.get("FALDRANE_BENCH_DIR"),
                        help="scratch folder (default: a new folder in /dev/shm)")
    parser.add_argument("--disk-dir", default=None,
                        help="scratch folder on a disk for the on-disk comparison (default: a new folder in the build folder)")
    parser.add_argument("--runs", type=int, default=15, help="least hyperfine runs per command and round")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the whole-process comparisons")
    args = parser.parse_args()

    args.build = os.path.abspath(args.build)
    cli = os.path.join(args.build, "faldrane-cli")
    bench = os.path.join(args.build, "bench", "faldrane_bench")
    for program in (cli, bench):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build first (scripts/build.sh)")
    for tool, path in (("hyperfine", shutil.which("hyperfine")), ("GNU time", "/usr/bin/time"),
                       ("unzip", shutil.which("unzip"))):
        if not path or not os.access(path, os.X_OK):
            sys.exit(f"missing {tool} (bench/run.sh installs it)")

    base = args.dir or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
    work = tempfile.mkdtemp(prefix="faldrane-bench-", dir=base)
    os.environ["FALDRANE_BENCH_DIR"] = work
    rows = []  # (target, what, measured text, needed text, met)
    disk_work = None
    try:
        print(f"machine: {machine_text()}")
        print(f"scratch folder: {work}")

        # 2: 64 ROM files of 4 MiB.
        add_dir = os.path.join(work, "add")
        os.mkdir(add_dir)
        add_roms = [os.path.join(add_dir, f"game{i:02}.smc") for i in range(64)]
        for i, rom in enumerate(add_roms):
            make_rom(rom, 4 * MIB, i)
        names = " ".join(os.path.basename(r) for r in add_roms)
        ratio, rounds, ours, cat = timed_ratio(f"{cli} show {names}", f"cat {names} > /dev/null", add_dir,
                                               os.path.join(work, "add.json"), args.runs, args.rounds)
        rows.append(("2", f"add 64 x 4 MiB ROMs vs cat ({ours * 1e3:.1f} / {cat * 1e3:.1f} ms; "
                     f"rounds {' '.join(f'{r:.2f}' for r in rounds)})", f"{ratio:.2f}", "<= 1.20", ratio <= 1.2))

        # 3: an image of 32 MiB from 8 ROM files, as large as the size limit allows.
        build_dir = os.path.join(work, "build")
        os.mkdir(build_dir)
        # The built-in pieces' size, from an image of one small game: the ROMs are then made as
        # large as the size limit allows.
        probe = os.path.join(build_dir, "probe.smc")
        make_rom(probe, 32768, 99)
        subprocess.run([cli, "build", "--no-remember", "-o", "probe.gba", "probe.smc"], cwd=build_dir, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        builtin = os.path.getsize(os.path.join(build_dir, "probe.gba")) - 64 - 32768
        for name in ("probe.smc", "probe.gba", "faldrane.dat", "faldrane.ini"):
            if os.path.exists(os.path.join(build_dir, name)):
                os.remove(os.path.join(build_dir, name))
        rom_size = ((SIZE_LIMIT - 1 - builtin) // 8 - 68) // 32768 * 32768
        build_roms = [os.path.join(build_dir, f"rom{i}.smc") for i in range(8)]
        for i, rom in enumerate(build_roms):
            make_rom(rom, rom_size, 100 + i)
        names = " ".join(os.path.basename(r) for r in build_roms)
        ratio, rounds, ours, cat = timed_ratio(f"{cli} build -o out.gba {names}", f"cat {names} > cat.out",
                                               build_dir, os.path.join(work, "build.json"), args.runs, args.rounds)
        image = os.path.getsize(os.path.join(build_dir, "out.gba"))
        rows.append(("3", f"build {image / MIB:.1f} MiB image vs cat ({ours * 1e3:.1f} / {cat * 1e3:.1f} ms; "
                     f"rounds {' '.join(f'{r:.2f}' for r in rounds)})", f"{ratio:.2f}", "<= 1.50", ratio <= 1.5))
        peak, status = peak_memory_kib([cli, "build", "-o", "out.gba"] + build_roms, build_dir,
                                       os.path.join(work, "peak.txt"))
        if status != 0:
            sys.exit(f"faldrane-cli build failed with status {status}")
        limit = rom_size / 1024 + 16 * 1024
        rows.append(("3", "build peak memory (MiB)", f"{peak / 1024:.1f}", f"< {limit / 1024:.1f}", peak < limit))

        # 5: many small ROM files, where the system calls of each file count more than the bytes.
        # Both sides end with the output on the disk: the build's safe writer syncs the image
        # before it takes its name, and cat's output is synced after it. On disk first, as a
        # user's files are; then in the tmpfs folder, where no side waits for the disk.
        disk_base = os.path.abspath(args.disk_dir or args.build)
        disk_work = tempfile.mkdtemp(prefix="faldrane-bench-", dir=disk_base)
        small_roms = [f"s{i:03}.smc" for i in range(500)]
        names = " ".join(small_roms)
        for folder, where, needed in ((disk_work, "on disk", 1.3), (os.path.join(work, "small"), "on tmpfs", 1.2)):
            kind = filesystem_type(folder)
            os.makedirs(folder, exist_ok=True)
            for i, name in enumerate(small_roms):
                make_rom(os.path.join(folder, name), 64 * 1024, 1000 + i)
            ratio, rounds, ours, cat = timed_ratio(f"{cli} build --no-remember -o out.gba {names}",
                                                   f"cat {names} > cat.out && sync cat.out", folder,
                                                   os.path.join(work, "small.json"), args.runs, args.rounds)
            # A disk folder that turns out to be in memory measures nothing of the disk.
            right_place = (kind in ("tmpfs", "ramfs")) == (where == "on tmpfs")
            rows.append(("5", f"build of 500 x 64 KiB ROMs {where} ({kind}) vs cat + sync "
                         f"({ours * 1e3:.1f} / {cat * 1e3:.1f} ms; rounds {' '.join(f'{r:.2f}' for r in rounds)})"
                         + ("" if right_place else f"; {folder} is on {kind}, not {where.split()[1]}"),
                         f"{ratio:.2f}", f"<= {needed:.2f}", ratio <= needed and right_place))
        small_dir = os.path.join(work, "small")

        # 7: the same 500 ROMs inside a zip archive, where each member read once reopened the
        # archive and walked its directory.
        for method, label in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
            archive = f"{label}.zip"
            with zipfile.ZipFile(os.path.join(small_dir, archive), "w", method) as z:
                for name in small_roms:
                    z.write(os.path.join(small_dir, name), name)
            ratio, rounds, ours, unzip = timed_ratio(f"{cli} build --no-remember -o out.gba {archive}",
                                                     f"unzip -p {archive} > unzip.out", small_dir,
                                                     os.path.join(work, "zip.json"), args.runs, args.rounds)
            rows.append(("7", f"build from a zip of 500 x 64 KiB ROMs, {label}, vs unzip -p "
                         f"({ours * 1e3:.1f} / {unzip * 1e3:.1f} ms; rounds {' '.join(f'{r:.2f}' for r in rounds)})",
                         f"{ratio:.2f}", "<= 1.50", ratio <= 1.5))

        # 6: the remembered list of a long list, written into "faldrane.ini" after the image.
        many_dir = os.path.join(work, "many")
        os.mkdir(many_dir)
        many_roms = [f"g{i:04}.smc" for i in range(5000)]
        for i, name in enumerate(many_roms):
            make_rom(os.path.join(many_dir, name), 4096, 10000 + i)
        names = " ".join(many_roms)
        ratio, rounds, ours, plain = timed_ratio(f"{cli} build --remember -o out.gba {names}",
                                                 f"{cli} build --no-remember -o out.gba {names}", many_dir,
                                                 os.path.join(work, "many.json"), args.runs, args.rounds)
        rows.append(("6", f"build of 5,000 games, list remembered vs not ({ours * 1e3:.1f} / {plain * 1e3:.1f} ms; "
                     f"rounds {' '.join(f'{r:.2f}' for r in rounds)})", f"{ratio:.2f}", "<= 1.20", ratio <= 1.2))

        # 1 and 4: the micro-benchmarks.
        m = bench_medians(bench, os.path.join(work, "bench.json"), 9)
        ours = m["crc32/faldrane"]
        for anchor, needed in (("libdeflate", 0.9), ("zlib", 2.0)):
            ratio = m[f"crc32/{anchor}"] / ours
            rows.append(("1", f"CRC-32 speed vs {anchor} (32 MiB: {ours:.2f} / {m['crc32/' + anchor]:.2f} ms)",
                         f"{ratio:.2f}", f">= {needed:.2f}", ratio >= needed))
        table = m["crc32/byte_table"]
        print(f"(byte-at-a-time table loop: {m['crc32/libdeflate'] / table:.2f} x libdeflate's speed)")
        print(f"(a save that finds another program's change in the file and merges it: "
              f"{m['database/save_merged'] / m['database/line_copy']:.2f} x the line copy)")
        for op in ("load", "save"):
            ratio = m[f"database/{op}"] / m["database/line_copy"]
            rows.append(("4", f"database {op} 100,000 lines vs line copy ({m['database/' + op]:.1f} / "
                         f"{m['database/line_copy']:.1f} ms)", f"{ratio:.2f}", "<= 10.00", ratio <= 10.0))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if disk_work:
            shutil.rmtree(disk_work, ignore_errors=True)

    rows.sort(key=lambda r: r[0])
    width = max(len(r[1]) for r in rows)
    print()
    print(f"{'#':<2} {'comparison':<{width}} {'ratio':>7} {'target':>9}  result")
    for target, what, measured, needed, met in rows:
        print(f"{target:<2} {what:<{width}} {measured:>7} {needed:>9}  {'met' if met else 'MISSED'}")
    missed = sum(1 for r in rows if not r[4])
    print(f"\n{len(rows) - missed} of {len(rows)} targets met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
