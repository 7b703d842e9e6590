#!/usr/bin/env python3
"""Checks the layers of src/ from the code's own includes.

Each folder of src/ may include only headers of its own folder and of the
folders on the floors below it (docs/architecture.md draws them), and no
files include each other in a circle (a source and its header count as one
file). Prints every offence and exits with 1 when there is one.

Usage: check_layers.py SRC_FOLDER
"""
import os
import re
import sys

# Floors from the bottom; folders on one floor do not include each other.
FLOORS = [
    ["common", "platform"],
    ["base"],
    ["codec"],
    ["resources"],
    ["extract"],
    ["container"],
    ["ui"],
]
FLOOR_OF = {folder: n for n, floor in enumerate(FLOORS) for folder in floor}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")


def unit_of(path):
    """A source and its header are one unit: the path without its suffix."""
    return os.path.splitext(path)[0]


def read_includes(src):
    includes = {}
    for root, _, names in os.walk(src):
        for name in names:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                includes[path] = INCLUDE.findall(f.read())
    return includes


def find_circles(edges):
    """Every strongly connected set of two units or more (Tarjan)."""
    index, low, stack, on_stack, circles = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            members = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                members.append(member)
                if member == node:
                    break
            if len(members) > 1:
                circles.append(sorted(members))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return circles


def main():
    src = sys.argv[1]
    includes = read_includes(src)
    problems = []
    edges = {}
    for path, targets in sorted(includes.items()):
        folder = path.split(os.sep)[0]
        if folder not in FLOOR_OF:
            problems.append(f"{path}: the folder {folder}/ has no floor")
            continue
        for target in targets:
            target_folder = target.split("/")[0]
            if "/" not in target:
                continue  # a file beside it (the platform layer's own headers)
            if target_folder not in FLOOR_OF:
                continue  # generated or outside src/
            if target_folder != folder and FLOOR_OF[target_folder] >= FLOOR_OF[folder]:
                problems.append(f"{path} includes {target}: {target_folder}/ is not below {folder}/")
            if os.path.exists(os.path.join(src, target)) and unit_of(target) != unit_of(path):
                edges.setdefault(unit_of(path), set()).add(unit_of(target))
    for circle in find_circles(edges):
        problems.append("files that include each other in a circle: " + ", ".join(circle))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(includes)} files of src/ on {len(FLOORS)} floors: every include points down, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
