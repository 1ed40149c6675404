#!/usr/bin/env python3
"""Writes the profile harness's seeds: each shipped profile as pairs of a file
name and its content, each ended by a NUL byte."""
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
profiles = os.path.join(root, "resources", "profiles")
out = os.path.join(root, "fuzz", "corpus", "profile")
os.makedirs(out, exist_ok=True)
for name in sorted(os.listdir(profiles)):
    folder = os.path.join(profiles, name)
    if not os.path.isdir(folder):
        continue
    blob = bytearray()
    for f in sorted(os.listdir(folder)):
        path = os.path.join(folder, f)
        if os.path.isfile(path):
            with open(path, "rb") as fh:
                content = fh.read()
            if b"\0" in content:
                print("skipped (NUL byte):", path, file=sys.stderr)
                continue
            blob += f.encode() + b"\0" + content + b"\0"
    with open(os.path.join(out, name + ".bin"), "wb") as fh:
        fh.write(blob)
