#!/usr/bin/env python3
"""Runs the README's quick start as a reader would paste it.

The block is the first ```sh block after the comment <!-- quick-start ... -->.
Its lines run one by one with bash in a scratch folder that holds a folder
my-files/ to pack and a link `build` to the build folder, as the repository
would. `make build` is the set-up the test runs after, so it is not run
again; `wine` lines are checked to name the program that came out (the Wine
end-to-end tests run the program; here no display or Wine prefix is made).
Every other line must succeed, and a setup.exe must come out that
`quonda-build inspect` finds sound.

Usage: quick_start_test.py README.md BUILD_FOLDER
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile


def quick_start_lines(readme):
    text = open(readme, encoding="utf-8").read()
    marker = text.find("<!-- quick-start")
    if marker < 0:
        sys.exit("no <!-- quick-start ... --> comment in " + readme)
    block = re.search(r"```sh\n(.*?)```", text[marker:], re.S)
    if not block:
        sys.exit("no ```sh block after <!-- quick-start ... --> in " + readme)
    lines = [line.split(" #")[0].strip() for line in block.group(1).splitlines()]
    return [line for line in lines if line and not line.startswith("#")]


def main():
    readme, build = sys.argv[1], os.path.abspath(sys.argv[2])
    lines = quick_start_lines(readme)
    if not lines or lines[0] != "make build":
        sys.exit("the quick start must begin with `make build`, the set-up this test runs after; it has %r" % lines[:1])
    with tempfile.TemporaryDirectory(prefix="quonda-quick-start-") as scratch:
        os.symlink(build, os.path.join(scratch, "build"))
        os.makedirs(os.path.join(scratch, "my-files", "notes"))
        with open(os.path.join(scratch, "my-files", "hello.txt"), "w") as f:
            f.write("Hello from the quick start.\n" * 20)
        with open(os.path.join(scratch, "my-files", "notes", "todo.txt"), "w") as f:
            f.write("Pack the folder.\n")
        made = set()
        for line in lines[1:]:
            words = shlex.split(line)
            if words[0] == "wine":
                if words[1] not in made or not os.path.isfile(os.path.join(scratch, words[1])):
                    sys.exit("the quick start runs %s, which no line before it made: %s" % (words[1], line))
                print("checked, not run (no Wine here): " + line)
                continue
            print("running: " + line)
            result = subprocess.run(["bash", "-c", line], cwd=scratch, env=dict(os.environ, DISPLAY=""))
            if result.returncode != 0:
                sys.exit("the quick start line failed with exit code %d: %s" % (result.returncode, line))
            if "-o" in words:
                made.add(words[words.index("-o") + 1])
        setup = os.path.join(scratch, "setup.exe")
        if not os.path.isfile(setup):
            sys.exit("the quick start made no setup.exe")
        inspect = subprocess.run([os.path.join(build, "bin", "quonda-build"), "inspect", setup],
                                 stdout=subprocess.PIPE, universal_newlines=True)
        if inspect.returncode != 0 or "notes/todo.txt" not in inspect.stdout:
            sys.exit("setup.exe is not sound or lacks the folder's files:\n" + inspect.stdout)
    print("the quick start works as written")


if __name__ == "__main__":
    main()
