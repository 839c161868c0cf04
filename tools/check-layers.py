#!/usr/bin/env python3
"""Refuses an include that runs from a lower layer up to a higher one.

The layers, lowest first: files, report, voice, sound, convert, then library and collection
side by side, then midi and audio side by side (neither includes the other), then app; the
platforms (app/platform/<system>/) and the command-line tool (cli/) stand on top and may not
include one another. A file may include headers of its own layer and of the layers below it.
Tests, benchmarks, fuzz targets and tools are not layers and are not checked.

    tools/check-layers.py [SOURCE_ROOT]     exit 0: clean; 1: upward includes (listed)
"""
import os
import re
import sys

# Folders at one rank stand side by side: neither may include the other.
LAYERS = [["files"], ["report"], ["voice"], ["sound"], ["convert"], ["library", "collection"],
          ["midi", "audio"], ["app"]]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
TOP = len(LAYERS)
NOT_LAYERS = ("tests/", "bench/", "fuzz/", "tools/", "build")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TOP_PATH = re.compile(r"^(app/platform/[^/]+/|cli/)")


def layer_of(path):
    """(rank, folder), or None for a file outside the layers."""
    top = TOP_PATH.match(path)
    if top:
        return TOP, top.group(1)
    top = path.split("/", 1)[0]
    if top in RANK:
        return RANK[top], top
    return None


def sources(root):
    for folder, dirs, names in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        rel_folder = "" if rel_folder == "." else rel_folder + "/"
        dirs[:] = [d for d in dirs if not (rel_folder + d + "/").startswith(NOT_LAYERS)
                   and not d.startswith(".")]
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                yield rel_folder + name


def upward_includes(root):
    found = []
    for path in sorted(sources(root)):
        own = layer_of(path)
        if own is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for target in INCLUDE.findall(text.read()):
                if not os.path.exists(os.path.join(root, target)):
                    target = os.path.normpath(os.path.join(os.path.dirname(path), target))
                    target = target.replace(os.sep, "/")
                theirs = layer_of(target)
                if theirs is None:
                    continue
                upward = theirs[0] > own[0]
                sideways = own[0] == theirs[0] and own[1] != theirs[1]
                if upward or sideways:
                    found.append("%s includes %s" % (path, target))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = upward_includes(root)
    for line in found:
        print("upward include: " + line)
    if found:
        print("check-layers: %d include(s) run from a lower layer to a higher one" % len(found))
        return 1
    print("check-layers: every include runs downward (%s, then the platforms and cli)"
          % " -> ".join(" and ".join(folders) for folders in LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
