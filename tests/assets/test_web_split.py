"""The web page's asset split: which pictures wait for the later levels' package, the package
itself (an archive the game's reader takes, the same bytes for the same tree), and the staging
kept up to date as the built tree and the screens' pictures change."""

import hashlib
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "stage-web-assets.py")
HEADLESS = os.environ.get("ORVANTIDE_HEADLESS", "")
BUILT = os.environ.get("ORVANTIDE_ASSETS_DIR", "")
LEVEL1_SCRIPT = os.path.join(HERE, "..", "web", "level1.txt")

_spec = importlib.util.spec_from_file_location("stage_web_assets", TOOL)
stage_web = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(stage_web)

PICTURES = """\
first\tGDPRScene\tGDPRView
first\tMainScene\tcarscene/back car
first\tCleaningScene\tcommon
later\tCarResuceScene\tcarscene
later\tCarResuceScene\tcommon
later\tOrvantideDressupScene\tdressupscene
later\tOrvantideDressupScene\tcleaningscene/character
later\tCatRescueScene\tcatscene/cat.png
"""

# Where each file of the fixture's built tree is staged: "first" is the preloaded tree.
WHERE = [
    ("GDPRView/bg.png", "first"),
    ("carscene/back car/1.png", "first"),             # a first screen's folder inside a later one
    ("carscene/back cart.png", "later"),               # beside that folder, not in it
    ("carscene/carrescue/button/1.png", "later"),      # a later folder at any depth
    ("common/star.png", "first"),                      # shown first and later
    ("dressupscene/bg.png", "later"),
    ("dressupscene/frames.plist", "first"),            # not a picture
    ("dressupscene/click.mp3", "first"),
    ("cleaningscene/character/1.png", "later"),
    ("cleaningscene/bg.png", "first"),                 # named by no row
    ("catscene/cat.png", "later"),                     # a later screen's single picture
    ("catscene/cat.png.bak", "first"),
    ("catscene/catnip.png", "first"),
    ("lastscene/bg.png", "first"),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def tree_files(root):
    out = {}
    for folder, _dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return out


class ZipFault(AssertionError):
    pass


def check(holds, reason):
    if not holds:
        raise ZipFault(reason)


def read_zip(data):
    """The archive's entries, {name: bytes}, after checking every property the game's reader and
    a stable name rely on; fails the calling test with the reason otherwise."""
    end = data.rfind(b"PK\x05\x06")
    check(end >= 0 and end + 22 == len(data), "one end record, with no comment, at the end")
    _sig, disk, cd_disk, here, count, cd_size, cd_offset, comment = struct.unpack(
        "<IHHHHIIH", data[end:end + 22])
    check((disk, cd_disk, comment) == (0, 0, 0) and here == count, "one disk, no comment")
    check(cd_offset + cd_size == end, "the directory runs up to its end record")
    entries, names, p, spans = {}, [], cd_offset, []
    for _ in range(count):
        (sig, _made, needs, flags, method, mtime, mdate, crc, packed, size, name_len, extra_len,
         comment_len, _disk, _internal, external, local) = struct.unpack(
            "<IHHHHHHIIIHHHHHII", data[p:p + 46])
        check(sig == 0x02014B50, "a central directory entry")
        name = data[p + 46:p + 46 + name_len].decode("utf-8")
        p += 46 + name_len + extra_len + comment_len
        check(method == 0 and packed == size, "%s is stored" % name)
        check(extra_len == 0 and comment_len == 0 and needs == 10, "%s needs no zip64" % name)
        check(flags & 1 == 0, "%s is not encrypted" % name)
        check((mtime, mdate, external) == (0, 0x21, 0o100644 << 16), "%s has fixed stamps" % name)
        lsig, _lneeds, lflags, lmethod, _t, _d, lcrc, lpacked, lsize, lname_len, lextra = \
            struct.unpack("<IHHHHHIIIHH", data[local:local + 30])
        check(lsig == 0x04034B50 and data[local + 30:local + 30 + lname_len] == name.encode(),
              "%s: a local header where the directory says" % name)
        check((lflags, lmethod, lcrc, lpacked, lsize) == (flags, method, crc, packed, size),
              "%s: the local header says what the directory says" % name)
        start = local + 30 + lname_len + lextra
        body = data[start:start + size]
        check(zlib.crc32(body) & 0xFFFFFFFF == crc, "%s: its CRC" % name)
        check(start + size <= cd_offset, "%s ends before the directory" % name)
        spans.append((local, start + size))
        parts = name.split("/")
        check("\\" not in name and all(part not in ("", ".", "..") for part in parts),
              "%r is a path inside the tree" % name)
        names.append(name)
        entries[name] = body
    check(p == end, "the directory holds just its entries")
    check(names == sorted(set(names)), "the names are sorted, each once")
    spans.sort()
    check(all(a[1] <= b[0] for a, b in zip(spans, spans[1:])), "no two entries overlap")
    return entries


class SplitOnFixture(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="orvantide-split-test-")
        self.built = os.path.join(self.root, "built")
        for rel, _where in WHERE:
            write(os.path.join(self.built, rel), ("bytes of " + rel).encode())
        self.pictures = os.path.join(self.root, "pictures.txt")
        self.set_pictures(PICTURES)
        self.first = os.path.join(self.root, "staged")
        self.later = os.path.join(self.root, "later")
        self.web = os.path.join(self.root, "web")
        self.name_file = os.path.join(self.root, "levels-package.txt")

    def tearDown(self):
        shutil.rmtree(self.root)

    def set_pictures(self, text):
        with open(self.pictures, "w", encoding="utf-8") as f:
            f.write(text)

    def run_tool(self):
        result = subprocess.run(
            [sys.executable, TOOL,
             self.built, self.first, "--pictures", self.pictures, "--later", self.later,
             "--package-dir", self.web, "--name-file", self.name_file],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def package(self):
        """(file name, bytes) of the one package beside the page, as the name file names it."""
        packages = [n for n in os.listdir(self.web) if n.startswith("levels-")]
        self.assertEqual(len(packages), 1, packages)
        with open(self.name_file, "rb") as f:
            self.assertEqual(f.read().decode("ascii"), packages[0])
        with open(os.path.join(self.web, packages[0]), "rb") as f:
            return packages[0], f.read()

    def test_pictures_only_later_screens_show_are_packed_and_the_rest_preloaded(self):
        self.run_tool()
        first, later = tree_files(self.first), tree_files(self.later)
        for rel, where in WHERE:
            with self.subTest(rel):
                self.assertIn(rel, first if where == "first" else later)
                self.assertNotIn(rel, later if where == "first" else first)
        name, data = self.package()
        self.assertEqual(name, "levels-%s.zip" % hashlib.sha256(data).hexdigest()[:16])
        self.assertEqual(read_zip(data), later)

    def test_a_tree_packs_to_the_same_bytes_whatever_its_files_times_and_order(self):
        tree = os.path.join(self.root, "tree")
        again = os.path.join(self.root, "again")
        for rel, _where in WHERE:
            write(os.path.join(tree, rel), rel.encode() * 3)
        for rel, _where in reversed(WHERE):
            write(os.path.join(again, rel), rel.encode() * 3)
            os.utime(os.path.join(again, rel), (1e9, 1e9))
        data = stage_web.package_bytes(tree)
        self.assertEqual(stage_web.package_bytes(again), data)
        self.assertEqual(len(read_zip(data)), len(WHERE))
        write(os.path.join(again, "GDPRView/bg.png"), b"one byte more")
        self.assertNotEqual(stage_web.package_name(stage_web.package_bytes(again)),
                            stage_web.package_name(data))

    def test_staying_up_to_date_as_the_tree_and_the_screens_change(self):
        self.run_tool()
        name, _data = self.package()
        # Times no write would give: the package and its name are compared by content, a staged
        # copy by its time against the built file's (a copy takes the built file's time).
        kept = {self.name_file: 1e9, os.path.join(self.web, name): 1e9,
                os.path.join(self.first, "lastscene/bg.png"): 2e9,
                os.path.join(self.later, "dressupscene/bg.png"): 2e9}
        for path, t in kept.items():
            os.utime(path, (t, t))
        self.run_tool()
        self.assertEqual({p: os.path.getmtime(p) for p in kept}, kept,
                         "nothing changed: nothing is written, so nothing relinks")

        # A first screen now shows the dress-up background; the cat's picture is gone.
        self.set_pictures(PICTURES + "first\tSideBend\tdressupscene/bg.png\n")
        os.remove(os.path.join(self.built, "catscene/cat.png"))
        self.run_tool()
        first, later = tree_files(self.first), tree_files(self.later)
        self.assertIn("dressupscene/bg.png", first)
        self.assertNotIn("dressupscene/bg.png", later)
        self.assertNotIn("catscene/cat.png", later)
        new_name, data = self.package()
        self.assertNotEqual(new_name, name, "the old package is replaced")
        self.assertEqual(read_zip(data), later)

        # No later screen: the page preloads everything and names no package.
        self.set_pictures("".join(l + "\n" for l in PICTURES.splitlines() if l.startswith("first")))
        self.run_tool()
        self.assertEqual(tree_files(self.later), {})
        self.assertEqual(sorted(tree_files(self.first)),
                         sorted(rel for rel, _where in WHERE if rel != "catscene/cat.png"))
        self.assertEqual([n for n in os.listdir(self.web) if n.startswith("levels-")], [])
        self.assertFalse(os.path.exists(self.name_file))

    def test_refuses_what_it_cannot_split_or_pack(self):
        for bad in ["first\tGDPRScene", "soon\tGDPRScene\tGDPRView", "later\tCardScene\t"]:
            with self.subTest(bad):
                with self.assertRaises(stage_web.StageError):
                    stage_web.read_pictures(bad)
        tree = os.path.join(self.root, "tree")
        write(os.path.join(tree, "card\\scene.png"), b"a name the reader refuses")
        with self.assertRaises(stage_web.StageError):
            stage_web.package_bytes(tree)


@unittest.skipUnless(HEADLESS and BUILT, "needs the headless host and the built asset tree")
class SplitOfTheGame(unittest.TestCase):
    """The split the web build makes of the real tree, by the game's own list of pictures."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="orvantide-split-game-")
        listing = subprocess.run([HEADLESS, "--assets", BUILT, "--list-pictures"],
                                 capture_output=True, text=True, check=True).stdout
        cls.first_rows, cls.later_rows = stage_web.read_pictures(listing)
        cls.first = os.path.join(cls.root, "first")
        later = os.path.join(cls.root, "later")
        for folder, _dirs, files in os.walk(BUILT):
            for name in files:
                rel = os.path.relpath(os.path.join(folder, name), BUILT).replace(os.sep, "/")
                tree = later if stage_web.held_back(rel, cls.first_rows, cls.later_rows) else cls.first
                os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
                shutil.copyfile(os.path.join(BUILT, rel), os.path.join(tree, rel))
        cls.package = os.path.join(cls.root, "levels.zip")
        with open(cls.package, "wb") as f:
            f.write(stage_web.package_bytes(later))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_the_package_holds_later_levels_pictures_and_opens_with_the_games_reader(self):
        with open(self.package, "rb") as f:
            names = set(read_zip(f.read()))
        # A picture of each later level, and none that level 1 or the shell shows.
        for name in ["dressupscene/bg.png", "carscene/carrescue/bg.png",
                     "catscene/catrescuescene/bg.png", "drowingmanscene/character/2.png"]:
            self.assertIn(name, names)
        self.assertEqual([n for n in names if n.split("/")[0] in (
            "GDPRView", "main", "selectionscene", "mobilealarmscene", "exercise scene")], [])
        # The game's reader refuses an archive it cannot read whole, and the launch with it.
        result = subprocess.run([HEADLESS, "--assets", self.package, "--list-pictures"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_level_1_plays_from_the_preloaded_tree_alone(self):
        events = os.path.join(self.root, "level1.jsonl")
        result = subprocess.run([HEADLESS, "--assets", self.first, "--script", LEVEL1_SCRIPT,
                                 "--events", events], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(events, encoding="utf-8") as f:
            log = f.read()
        self.assertIn('"name":"SelectionScene"', log, "the script reaches the level map")
        self.assertNotIn("missing_asset", log)


if __name__ == "__main__":
    unittest.main()
