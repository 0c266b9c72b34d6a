#!/usr/bin/env python3
"""Fails on an include that runs the wrong way between the layers of the code.

From the bottom: platform <- catalogue <- calling <- report <- scan <- document <- ui <- app. A file
under src/<layer>/ or app/ may include its own folder and the folders below it; an include
of a higher folder is reported with file and line, and the exit status is 1. Also prints how
often each folder includes each other one, so a reader sees the shape at a glance.

Usage: check-include-layers.py [ROOT]   (ROOT: the project folder, by default this one's parent)
"""
import collections
import pathlib
import re
import sys

LAYERS = ["platform", "catalogue", "calling", "report", "scan", "document", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def layer_of_file(root, path):
    parts = path.relative_to(root).parts
    if parts[0] == "app":
        return "app"
    return parts[1] if parts[0] == "src" and parts[1] in LAYERS else None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    directions = collections.Counter()
    wrong = []
    for folder in ("src", "app"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            own = layer_of_file(root, path)
            if own is None:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue
                target = match.group(1).split("/")[0]
                if target not in rank or target == own:
                    continue
                directions[(own, target)] += 1
                if rank[target] > rank[own]:
                    wrong.append(f"{path.relative_to(root)}:{number}: {own} includes {match.group(1)}, "
                                 f"a higher layer")
    for (own, target), count in sorted(directions.items(), key=lambda item: (rank[item[0][0]], rank[item[0][1]])):
        arrow = "WRONG WAY" if rank[target] > rank[own] else "ok"
        print(f"{own:>9} -> {target:<9} {count:3} includes  {arrow}")
    for problem in wrong:
        print(problem)
    wrong_directions = sum(1 for own, target in directions if rank[target] > rank[own])
    print(f"{len(directions)} folder-to-folder directions, {wrong_directions} the wrong way, "
          f"{len(wrong)} wrong-way includes")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
