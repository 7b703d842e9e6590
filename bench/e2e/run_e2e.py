#!/usr/bin/env python3
"""End-to-end benchmark: the self-extractor against a zlib reference extractor,
both run under the same Wine on the same archive, in interleaved rounds.

For each archive (a small one and a large one, made here from fixed seeds and
kept in the work folder) it builds a self-extractor with quonda-build and runs

    wine SFX.exe /auto Z:\\...\\out            (the dialog, unattended)
    wine reference_unzip.exe ARCHIVE Z:\\...\\out

one after the other, alternating which goes first, on a fresh output folder
each time. It reports the median and lowest wall time of each, their ratio,
and each one's peak resident memory: the high-water mark (VmHWM) of the `wine`
process, read from /proc while it runs. That process execs into Wine's
preloader and becomes the Windows process itself, so the figure is the Windows
program's peak resident set (its image, Wine's DLLs, its heap and whatever the
loader mapped).
Every output tree is compared with the source tree after the first round
(contents) and after every round (names and sizes).
"""
import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

SEED = 20261213


# ---- the archives -------------------------------------------------------------

WORDS = None


def vocabulary(rng):
    global WORDS
    if WORDS is None:
        letters = "etaoinshrdlcumwfgypbvkjxqz"
        WORDS = ["".join(rng.choice(letters[: rng.randint(8, 26)]) for _ in range(rng.randint(2, 10)))
                 for _ in range(3000)]
    return WORDS


def text_bytes(rng, size):
    """Prose-like text: words drawn by a Zipf-like law, lines of about 72 columns."""
    words = vocabulary(rng)
    weights = [1.0 / (i + 1) for i in range(len(words))]
    out, length = [], 0
    while length < size:
        line = " ".join(rng.choices(words, weights, k=12)) + "\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def source_bytes(rng, size):
    """C-header-like text: declarations with varied names and numbers."""
    kinds = ["int", "unsigned long", "struct node *", "const char *", "uint32_t", "void"]
    out, length, n = [], 0, 0
    while length < size:
        n += 1
        line = "%s %s_%d(%s x%d, int flags); /* %d */\n" % (
            rng.choice(kinds), rng.choice(["get", "set", "make", "free", "walk"]), rng.randint(0, 999),
            rng.choice(kinds), n % 7, rng.randint(0, 1 << 20))
        if n % 9 == 0:
            line += "#define CONSTANT_%d 0x%08x\n" % (n, rng.getrandbits(32))
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def record_bytes(rng, size):
    """Binary records: ascending ids, small kinds, a random walk."""
    out = bytearray()
    value, n = 1000, 0
    while len(out) < size:
        n += 1
        value += rng.randint(-50, 50)
        out += n.to_bytes(4, "little") + rng.randint(0, 5).to_bytes(2, "little") + \
            (value & 0xFFFFFFFF).to_bytes(4, "little") + rng.getrandbits(16).to_bytes(2, "little")
    return bytes(out[:size])


def make_tree(root, large):
    """Thousands of small files in nested folders, a few big ones, some incompressible data."""
    rng = random.Random(SEED + (1 if large else 0))
    small_files = 4000 if large else 400
    folders = ["."]
    for i in range(160 if large else 20):
        parent = rng.choice(folders)
        folders.append(os.path.normpath(os.path.join(parent, "dir%03d" % i)))
    for i in range(small_files):
        folder = rng.choice(folders)
        kind = rng.random()
        size = int(rng.paretovariate(1.2) * 1500) % 60000 + 100
        if kind < 0.5:
            data, ext = text_bytes(rng, size), ".txt"
        elif kind < 0.85:
            data, ext = source_bytes(rng, size), ".h"
        elif kind < 0.95:
            data, ext = record_bytes(rng, size), ".dat"
        else:
            data, ext = rng.randbytes(size), ".bin"
        path = os.path.join(root, folder, "file%05d%s" % (i, ext))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    mib = 1 << 20
    big = [("big/text.txt", text_bytes, 40), ("big/records.dat", record_bytes, 30),
           ("big/headers.h", source_bytes, 20), ("big/random.bin", lambda r, n: r.randbytes(n), 25)]
    for name, make, size in big:
        size = size * mib if large else size * mib // 40
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make(rng, size))


def ensure_archive(work, large):
    work = os.path.abspath(work)
    name = "large" if large else "small"
    tree = os.path.join(work, name + "-tree")
    zip_path = os.path.join(work, name + ".zip")
    stamp = os.path.join(work, name + ".stamp")
    version = "archive 1 seed %d\n" % SEED
    if os.path.exists(stamp) and open(stamp).read() == version and os.path.exists(zip_path):
        return tree, zip_path
    print("bench-e2e: making the %s archive (once; kept in %s)" % (name, work), flush=True)
    shutil.rmtree(tree, ignore_errors=True)
    if os.path.exists(zip_path):
        os.remove(zip_path)
    make_tree(tree, large)
    subprocess.run(["zip", "-r", "-q", "-X", zip_path, "."], cwd=tree, check=True)
    with open(stamp, "w") as f:
        f.write(version)
    return tree, zip_path


def tree_summary(root):
    files, total = 0, 0
    for folder, _, names in os.walk(root):
        for n in names:
            files += 1
            total += os.path.getsize(os.path.join(folder, n))
    return files, total


def trees_equal(a, b):
    cmp = filecmp.dircmp(a, b)
    stack = [cmp]
    while stack:
        c = stack.pop()
        if c.left_only or c.right_only or c.funny_files:
            return False
        _, mismatch, errors = filecmp.cmpfiles(c.left, c.right, c.common_files, shallow=False)
        if mismatch or errors:
            return False
        stack.extend(c.subdirs.values())
    return True


# ---- Wine ---------------------------------------------------------------------

class Wine:
    def __init__(self, work):
        self.prefix = os.path.join(work, "wine-prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC")
        self.xvfb = None

    def run(self, argv, timeout=300):
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout).returncode

    def start(self, first_program):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(w,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise SystemExit("bench-e2e: Xvfb did not start")
            number += c
        os.close(r)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.run(["wineserver", "-k"])
        self.run(["wineserver", "-w"])
        stamp = os.path.join(self.prefix, ".quonda-bench-prefix")
        if not os.path.exists(stamp):
            print("bench-e2e: making the Wine prefix (once)", flush=True)
            shutil.rmtree(self.prefix, ignore_errors=True)
            self.run(["wineboot", "-i"])
            # A virtual desktop, as in the tests: closing a window then costs ~5 ms, not 2 s.
            self.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d",
                      "Default", "/f"])
            self.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default",
                      "/d", "1024x768", "/f"])
            self.run(["wineserver", "-k"])
            self.run(["wineserver", "-w"])
            open(stamp, "w").close()
        self.run(["wineserver", "-p"])
        # The services started with the first program keep its output: send it nowhere.
        self.run(["wine", first_program])

    def stop(self):
        self.run(["wineserver", "-k"])
        self.run(["wineserver", "-w"])
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    def timed(self, argv, timeout=900):
        """Wall seconds, exit code and peak resident KiB of one Windows program.

        The peak is the process's own high-water mark (VmHWM), read while it
        runs; ru_maxrss from wait4() would also take in any child the process
        waited for, and is only the fallback for a run too short to be seen."""
        start = time.monotonic()
        proc = subprocess.Popen(["wine"] + argv, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = start + timeout
        high_water = 0
        while True:
            high_water = max(high_water, own_high_water_kib(proc.pid))
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                proc.kill()
                pid, status, usage = os.wait4(proc.pid, 0)
                break
            time.sleep(0.005)
        elapsed = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        return elapsed, proc.returncode, high_water or usage.ru_maxrss


def own_high_water_kib(pid):
    """VmHWM of a running process in KiB; 0 once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---- the run ------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--builder", required=True)
    ap.add_argument("--stub", required=True)
    ap.add_argument("--reference", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--window-floor", help="window_floor.exe: a window and nothing else, for the memory floor")
    ap.add_argument("--call-costs", help="call_costs.exe: what GetTickCount and an empty PeekMessageA cost")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpu", default="0",
                    help="the one CPU that Xvfb, the wineserver and the programs run on, or 'all'")
    ap.add_argument("--archives", default="small,large")
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)

    os.makedirs(args.work, exist_ok=True)
    # Every call a Windows program makes to the wineserver (the self-extractor
    # makes two per 2048-byte block in its abort poll) is a round trip between
    # two processes. On two CPUs of an otherwise idle virtual machine each
    # one waits for the other CPU to wake, which made the self-extractor up
    # to four times slower than on a busy machine, and the reference (which
    # makes few such calls) hardly at all. On one CPU both are measured by
    # the work they do; Xvfb, the wineserver and the programs inherit it.
    if args.cpu != "all":
        os.sched_setaffinity(0, {int(args.cpu)})
    wine = Wine(args.work)
    wine.start(args.reference)
    rows = []
    try:
        for name in args.archives.split(","):
            tree, zip_path = ensure_archive(args.work, name == "large")
            files, total = tree_summary(tree)
            sfx = os.path.join(args.work, name + "-sfx.exe")
            subprocess.run([args.builder, "--stub", args.stub, "--zip", zip_path, "--out", sfx], check=True,
                           stdout=subprocess.DEVNULL)
            out = os.path.join(args.work, "out")
            commands = {
                "stub": [sfx, "/auto", windows_path(out)],
                "reference": [args.reference, windows_path(zip_path), windows_path(out)],
            }
            times = {k: [] for k in commands}
            peaks = {k: [] for k in commands}
            for round_number in range(args.rounds):
                order = ["stub", "reference"] if round_number % 2 == 0 else ["reference", "stub"]
                for who in order:
                    shutil.rmtree(out, ignore_errors=True)
                    os.sync()
                    elapsed, code, peak = wine.timed(commands[who])
                    got = tree_summary(out)
                    if code != 0 or got != (files, total):
                        raise SystemExit("bench-e2e: %s on %s: exit code %d, %d files of %d bytes "
                                         "(expected %d of %d)" % (who, name, code, got[0], got[1], files, total))
                    if round_number == 0 and not trees_equal(tree, out):
                        raise SystemExit("bench-e2e: %s on %s: the output differs from the source" % (who, name))
                    times[who].append(elapsed)
                    peaks[who].append(peak)
                    print("bench-e2e: %-5s round %d %-9s %7.2f s %7.1f MiB" %
                          (name, round_number + 1, who, elapsed, peak / 1024), flush=True)
            shutil.rmtree(out, ignore_errors=True)
            rows.append((name, files, total, os.path.getsize(zip_path), times, peaks))
        floor = None
        if args.window_floor:
            floors = []
            for _ in range(3):
                elapsed, code, peak = wine.timed([args.window_floor])
                if code != 0:
                    raise SystemExit("bench-e2e: window_floor.exe: exit code %d" % code)
                floors.append(peak)
            floor = max(floors)
        costs = None
        if args.call_costs:
            costs = subprocess.run(["wine", args.call_costs], env=wine.env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=300).stdout.strip()
    finally:
        wine.stop()

    print()
    print("| archive | files | data -> zip | extractor | median s | min s | peak MiB |")
    print("|---|---:|---|---|---:|---:|---:|")
    for name, files, total, zipped, times, peaks in rows:
        for who in ("stub", "reference"):
            print("| %s | %d | %.1f MiB -> %.1f MiB | %s | %.2f | %.2f | %.1f |" % (
                name, files, total / 2**20, zipped / 2**20, who, statistics.median(times[who]),
                min(times[who]), max(peaks[who]) / 1024))
        ratio = statistics.median(times["stub"]) / statistics.median(times["reference"])
        print("| %s | | | **stub / reference** | **%.2fx** | %.2fx | %+.1f |" % (
            name, ratio, min(times["stub"]) / min(times["reference"]),
            (max(peaks["stub"]) - max(peaks["reference"])) / 1024))
    if floor:
        print()
        print("A window and nothing else (window_floor.exe) peaks at %.1f MiB; the stub's own share "
              "is its peak less that:" % (floor / 1024))
        for name, files, total, zipped, times, peaks in rows:
            print("- %s: %+.1f MiB" % (name, (max(peaks["stub"]) - floor) / 1024))
    if costs:
        print()
        print("What the abort poll's calls cost under this Wine (call_costs.exe):")
        for line in costs.splitlines():
            print("- " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
