#!/usr/bin/env python3
"""Makes a folder of about SIZE_MB megabytes for timing the builder: three
fifths text (lines of the system's licence texts in a seeded order, with
numbers in them: deflates to about a quarter) and two fifths random bytes
(does not deflate), in files of 2 MB and 10 MB, in a few subfolders.

Usage: make_folder.py FOLDER [SIZE_MB]
"""
import glob
import os
import random
import sys

folder = sys.argv[1]
size_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
rng = random.Random(21)
lines = []
for path in sorted(glob.glob("/usr/share/common-licenses/*")):
    if os.path.isfile(path):
        with open(path, errors="replace") as f:
            lines += [line.rstrip("\n") for line in f if line.strip()]
if not lines:
    lines = ["the quick brown fox %d jumps over the lazy dog" % i for i in range(1000)]

text_files = size_mb * 3 // 5 // 2
random_files = size_mb * 2 // 5 // 10
for i in range(text_files):
    path = os.path.join(folder, "text%02d" % (i % 10), "file%04d.txt" % i)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    parts, length = [], 0
    while length < 2 * 1024 * 1024:
        line = "%d: %s\n" % (rng.randrange(100000), rng.choice(lines))
        parts.append(line)
        length += len(line)
    with open(path, "w") as f:
        f.write("".join(parts))
for i in range(random_files):
    path = os.path.join(folder, "random", "noise%03d.bin" % i)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(rng.randbytes(10 * 1024 * 1024))
