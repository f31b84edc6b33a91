#!/usr/bin/env python3
"""Stages the asset tree the web page preloads: the built tree as it is, except that every WAV
sound is MP3-encoded under its own name (the browser's decodeAudioData reads a sound by its bytes,
not its name, and the game keeps asking for the names it knows). Only what changed is redone;
files gone from the built tree go from the staged one.

    python3 tools/stage-web-assets.py build/assets build-web/assets
"""

import os
import shutil
import subprocess
import sys

# Mono voice-range effects and a tune: 64 kbit/s is transparent for them at a tenth of the WAV.
LAME = ["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "64"]


def stage(src, out):
    wanted = set()
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            source = os.path.join(folder, name)
            rel = os.path.relpath(source, src)
            target = os.path.join(out, rel)
            wanted.add(os.path.normpath(target))
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if name.lower().endswith(".wav"):
                tmp = target + ".tmp"
                subprocess.run(LAME + [source, tmp], check=True)
                os.replace(tmp, target)
            else:
                shutil.copy2(source, target)
    for folder, _dirs, files in os.walk(out):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in wanted:
                os.remove(path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: stage-web-assets.py BUILT_TREE STAGED_TREE")
    stage(sys.argv[1], sys.argv[2])
