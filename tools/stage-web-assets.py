#!/usr/bin/env python3
"""Stages the asset trees of the web page. The built tree is copied as it is, except that every
WAV sound is MP3-encoded under its own name (the browser's decodeAudioData reads a sound by its
bytes, not its name, and the game keeps asking for the names it knows).

Given the screens' pictures (`orvantide-headless --list-pictures`), the pictures that only later
screens show go to a second tree instead, which is packed into one archive the page fetches when
the level map first asks for a later level: a first visit then downloads only what a first run
shows. The archive's name carries a hash of its bytes, so a cached copy is never taken for
another build's, and the name is written into a file the page preloads.

Only what changed is redone; files gone from the built tree go from the staged ones.

    python3 tools/stage-web-assets.py build/assets build-web/assets
    python3 tools/stage-web-assets.py build/assets build-web/assets --pictures LIST \\
        --later build-web/later --package-dir build-web/web --name-file build-web/levels-package.txt
"""

import argparse
import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import zlib

# Mono voice-range effects and a tune: 64 kbit/s is transparent for them at a tenth of the WAV.
LAME = ["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "64"]

# Every entry gets the same stamp and attributes, so the same tree packs to the same bytes and
# keeps its name from build to build. 1980-01-01 00:00 is the earliest time a zip header holds.
ZIP_TIME, ZIP_DATE = 0, (0 << 9) | (1 << 5) | 1
ZIP_UNIX_FILE = 0o100644 << 16
ZIP_MADE_BY_UNIX = (3 << 8) | 20
ZIP_NEEDS_STORED = 10
ZIP_UTF8_NAME = 0x800
# Past these an archive needs zip64, which the game's reader refuses.
ZIP_MAX_ENTRIES = 0xFFFF - 1
ZIP_MAX_BYTES = 0xFFFFFFFF - 1

PACKAGE_GLOB = "levels-*.zip"


class StageError(Exception):
    pass


def read_pictures(text):
    """The "first" and "later" entries of a --list-pictures listing."""
    first, later = set(), set()
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        fields = line.split("\t")
        if len(fields) != 3 or fields[0] not in ("first", "later") or not fields[2]:
            raise StageError("picture list line %d is not 'first|later<TAB>SCREEN<TAB>ENTRY': %r"
                             % (number, line))
        (first if fields[0] == "first" else later).add(fields[2].strip("/"))
    return first, later


def covered(rel, entries):
    return any(rel == entry or rel.startswith(entry + "/") for entry in entries)


def held_back(rel, first, later):
    """Whether a picture (a path relative to the tree, with "/") waits for the package."""
    return rel.endswith(".png") and covered(rel, later) and not covered(rel, first)


def prune(tree, wanted):
    """Removes the files of `tree` not in `wanted`, then the folders that leaves empty."""
    if not os.path.isdir(tree):
        return
    for folder, _dirs, files in os.walk(tree, topdown=False):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in wanted:
                os.remove(path)
        if folder != tree and not os.listdir(folder):
            os.rmdir(folder)


def stage(src, out, later_out=None, first=(), later=()):
    wanted = {out: set(), later_out: set()}
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            source = os.path.join(folder, name)
            rel = os.path.relpath(source, src).replace(os.sep, "/")
            tree = later_out if later_out and held_back(rel, first, later) else out
            target = os.path.join(tree, rel)
            wanted[tree].add(os.path.normpath(target))
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if name.lower().endswith(".wav"):
                tmp = target + ".tmp"
                subprocess.run(LAME + [source, tmp], check=True)
                os.replace(tmp, target)
            else:
                shutil.copy2(source, target)
    prune(out, wanted[out])
    if later_out:
        prune(later_out, wanted[later_out])


def safe_entry(name):
    parts = name.split("/")
    return (name and "\\" not in name and "\0" not in name and
            all(part not in ("", ".", "..") for part in parts))


def package_bytes(tree):
    """A zip archive of every file under `tree`, each stored as it is (the pictures are deflated
    already, and the game's reader takes stored entries only), sorted by name. None when the tree
    holds no file."""
    names = []
    for folder, _dirs, files in os.walk(tree):
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), tree).replace(os.sep, "/"))
    names.sort()
    if not names:
        return None
    if len(names) > ZIP_MAX_ENTRIES:
        raise StageError("%d files are more than a zip archive without zip64 holds" % len(names))
    body, directory = bytearray(), bytearray()
    for name in names:
        if not safe_entry(name):
            raise StageError("the file %r cannot be an entry of the package" % name)
        with open(os.path.join(tree, name), "rb") as f:
            data = f.read()
        encoded = name.encode("utf-8")
        flags = 0 if encoded.isascii() else ZIP_UTF8_NAME
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, ZIP_NEEDS_STORED, flags, 0, ZIP_TIME,
                            ZIP_DATE, crc, len(data), len(data), len(encoded), 0)
        body += encoded + data
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, ZIP_MADE_BY_UNIX,
                                 ZIP_NEEDS_STORED, flags, 0, ZIP_TIME, ZIP_DATE, crc, len(data),
                                 len(data), len(encoded), 0, 0, 0, 0, ZIP_UNIX_FILE, offset)
        directory += encoded
        if len(body) + len(directory) > ZIP_MAX_BYTES:
            raise StageError("the package would pass 4 GiB, which needs zip64")
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(names), len(names), len(directory),
                      len(body), 0)
    return bytes(body + directory + end)


def package_name(data):
    return "levels-%s.zip" % hashlib.sha256(data).hexdigest()[:16]


def write_if_changed(path, data):
    """Leaves a file that already holds `data` untouched, so its time does not ask for a relink
    or a new compressed copy; otherwise replaces it whole."""
    if os.path.isfile(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def write_package(later_tree, package_dir, name_file):
    """Packs the later tree beside the page and names it in `name_file`; with nothing later there
    is neither package nor name file. Returns the package's file name or None."""
    data = package_bytes(later_tree) if os.path.isdir(later_tree) else None
    name = package_name(data) if data is not None else None
    for old in glob.glob(os.path.join(package_dir, PACKAGE_GLOB)):
        if os.path.basename(old) != name:
            for path in (old, old + ".br", old + ".gz"):
                if os.path.exists(path):
                    os.remove(path)
    if name is None:
        if os.path.exists(name_file):
            os.remove(name_file)
        return None
    write_if_changed(os.path.join(package_dir, name), data)
    # The bare name, no line end, so the page needs no trimming to fetch it.
    write_if_changed(name_file, name.encode("ascii"))
    return name


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("built")
    parser.add_argument("staged")
    parser.add_argument("--pictures", help="the screens' pictures (--list-pictures output)")
    parser.add_argument("--later", help="the tree of pictures only later screens show")
    parser.add_argument("--package-dir", help="where the page is: the package goes beside it")
    parser.add_argument("--name-file", help="the file the page preloads with the package's name")
    args = parser.parse_args(argv)
    split = [args.pictures, args.later, args.package_dir, args.name_file]
    if any(split) and not all(split):
        parser.error("--pictures, --later, --package-dir and --name-file go together")
    try:
        if not args.pictures:
            stage(args.built, args.staged)
            return 0
        with open(args.pictures, encoding="utf-8") as f:
            first, later = read_pictures(f.read())
        stage(args.built, args.staged, args.later, first, later)
        name = write_package(args.later, args.package_dir, args.name_file)
    except StageError as e:
        print("stage-web-assets: %s" % e, file=sys.stderr)
        return 1
    if name:
        print("levels package: %s (%.2f MB)" % (
            name, os.path.getsize(os.path.join(args.package_dir, name)) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
