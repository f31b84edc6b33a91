"""The build tool on a small source tree: atlas packing, the font, sounds, incremental
builds and error reports."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import checks

SRC = os.environ.get("ORVANTIDE_ASSET_SRC", "")
TOOL = os.path.join(SRC, "tool", "build_assets.py")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "src")

sys.path.insert(0, os.path.join(SRC, "tool"))
from assettool import png  # noqa: E402


def run_tool(src, out, *extra):
    return subprocess.run([sys.executable, TOOL, "--src", src, "--out", out] + list(extra),
                          capture_output=True, text=True)


def rect(text):
    numbers = [int(n) for n in text.replace("{", " ").replace("}", " ").replace(",", " ").split()]
    return numbers


class ToolOnFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="orvantide-tool-test-")
        cls.src = os.path.join(cls.root, "src")
        shutil.copytree(FIXTURE, cls.src)
        cls.out = os.path.join(cls.root, "out")
        cls.first = run_tool(cls.src, cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_first_build_succeeds(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr)
        with open(os.path.join(self.out, "demo", "box.png"), "rb") as f:
            self.assertEqual(checks.check_png(f.read()), (12, 8))

    def test_atlas_holds_every_frame_unrotated_apart_and_drawn(self):
        with open(os.path.join(self.out, "demo", "pack.plist"), "rb") as f:
            atlas = checks.check_plist(f.read())
        meta = atlas["metadata"]
        self.assertEqual(meta["format"], 2)
        self.assertEqual(meta["textureFileName"], "pack.png")
        sheet = png.read(os.path.join(self.out, "demo", meta["textureFileName"]))
        self.assertEqual(rect(meta["size"]), [sheet.width, sheet.height])
        expected = {"a.png": ((20, 30), (255, 0, 0)), "b.png": ((40, 10), (0, 255, 0)),
                    "c.png": ((16, 16), (0, 0, 255))}
        self.assertEqual(sorted(atlas["frames"]), sorted(expected))
        boxes = []
        for name, ((w, h), colour) in expected.items():
            frame = atlas["frames"][name]
            x, y, fw, fh = rect(frame["frame"])
            self.assertEqual((fw, fh), (w, h), name)
            self.assertFalse(frame["rotated"])
            self.assertEqual(rect(frame["sourceSize"]), [w, h])
            self.assertEqual(rect(frame["sourceColorRect"]), [0, 0, w, h])
            self.assertEqual(rect(frame["offset"]), [0, 0])
            self.assertTrue(x >= 2 and y >= 2 and x + w + 2 <= sheet.width and y + h + 2 <= sheet.height, name)
            for px, py in ((x, y), (x + w - 1, y + h - 1), (x + w // 2, y + h // 2)):
                i = (py * sheet.width + px) * 4
                self.assertEqual(tuple(sheet.pixels[i:i + 4]), colour + (255,), name)
            boxes.append((x - 2, y - 2, x + w + 2, y + h + 2, name))
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                # Padded boxes may touch but the frames themselves keep two pixels apart.
                apart = a[2] - 2 <= b[0] or b[2] - 2 <= a[0] or a[3] - 2 <= b[1] or b[3] - 2 <= a[1]
                self.assertTrue(apart, "%s overlaps %s" % (a[4], b[4]))

    def test_font_glyphs_sit_on_one_baseline(self):
        chars = checks.check_fnt(os.path.join(self.out, "demo", "digits.fnt"))
        self.assertEqual(sorted(chars), sorted(map(ord, "0147:")))
        digits = [chars[ord(c)] for c in "0147"]
        bottoms = {d["yoffset"] + d["height"] for d in digits}
        self.assertLessEqual(max(bottoms) - min(bottoms), 1, bottoms)
        # Digits of this face share one advance, so a timer does not jitter as it counts.
        self.assertEqual(len({d["xadvance"] for d in digits}), 1)
        self.assertLess(chars[ord(":")]["xadvance"], digits[0]["xadvance"])

    def test_sound_loop_is_cut_to_its_length(self):
        rate, _, samples = checks.read_wav(os.path.join(self.out, "sounds", "hum.wav"))
        self.assertEqual(len(samples), rate // 2)
        self.assertLess(abs(samples[0] - samples[-1]), 2000)
        with open(os.path.join(self.out, "sounds", "tick.mp3"), "rb") as f:
            rate, frames = checks.check_mp3(f.read())
        self.assertEqual(rate, 44100)
        self.assertLess(frames * 1152 / rate, 0.2)

    def test_second_build_is_incremental_and_spares_foreign_files(self):
        foreign = os.path.join(self.out, "demo", "notes.txt")
        with open(foreign, "w") as f:
            f.write("made by hand")
        again = run_tool(self.src, self.out)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn(" 0 built", again.stdout)
        time.sleep(0.01)
        frame = os.path.join(self.src, "atlas", "demo", "pack.plist", "c.svg")
        os.utime(frame, (time.time() + 5, time.time() + 5))
        changed = run_tool(self.src, self.out)
        self.assertIn("built atlas demo/pack.plist", changed.stdout)
        self.assertIn(" 1 built", changed.stdout)
        self.assertTrue(os.path.exists(foreign))


class ToolErrors(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="orvantide-tool-error-")
        self.src = os.path.join(self.root, "src")
        os.makedirs(os.path.join(self.src, "art"))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_bad_sources_fail_naming_the_file(self):
        cases = [
            ("art/bad/size.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="10px" height="5"/>', "width"),
            ("art/bad/broken.svg", "<svg", "not well-formed"),
            ("sounds/recipes.txt", "sound sounds/x.wav\n  layer synth 0.1 sine 440\n  peak 0\n", "recipes.txt:3"),
            ("sounds/recipes.txt", "sound sounds/x.wav\n  layer synth 0.1 nosuchwave 440\n", "recipes.txt:2"),
            ("particles/p.plist", "<plist><dict></dict></plist>", "p.plist"),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel=rel, expected=expected):
                path = self.write(rel, text)
                result = run_tool(self.src, os.path.join(self.root, "out"))
                os.remove(path)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(expected, result.stderr)
                self.assertIn(os.path.basename(rel), result.stderr)

    def test_removed_source_removes_only_its_own_output(self):
        out = os.path.join(self.root, "out")
        svg = self.write("art/a/pic.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">'
                                          '<desc>x</desc></svg>')
        self.assertEqual(run_tool(self.src, out).returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(out, "a", "pic.png")))
        with open(os.path.join(out, "a", "mine.png"), "wb") as f:
            f.write(b"kept")
        os.remove(svg)
        self.assertEqual(run_tool(self.src, out).returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(out, "a", "pic.png")))
        self.assertTrue(os.path.exists(os.path.join(out, "a", "mine.png")))


if __name__ == "__main__":
    unittest.main()
