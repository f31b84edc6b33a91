"""The build tool on a small source tree: trimming, atlas packing, the font, sounds, incremental
builds and error reports."""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import checks

SRC = os.environ.get("ORVANTIDE_ASSET_SRC", "")
TOOL = os.path.join(SRC, "tool", "build_assets.py")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "src")

sys.path.insert(0, os.path.join(SRC, "tool"))
from assettool import png, trim  # noqa: E402


def run_tool(src, out, *extra):
    return subprocess.run([sys.executable, TOOL, "--src", src, "--out", out] + list(extra),
                          capture_output=True, text=True)


def rect(text):
    numbers = [float(n) for n in text.replace("{", " ").replace("}", " ").replace(",", " ").split()]
    return [int(n) if n == int(n) else n for n in numbers]


def render_whole(svg_path, workdir):
    """The picture as rsvg-convert draws it, untrimmed."""
    out = os.path.join(workdir, "whole.png")
    subprocess.run(["rsvg-convert", "--format", "png", "-o", out, svg_path], check=True)
    return png.read(out)


def transparent_outside(image, x0, y0, x1, y1):
    return all(image.pixels[(y * image.width + x) * 4 + 3] == 0
               for y in range(image.height) for x in range(image.width)
               if not (x0 <= x < x1 and y0 <= y < y1))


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
        self.assertEqual(sorted(atlas["frames"]), sorted(expected) + ["d.png"])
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

    def test_pictures_keep_their_visible_box_and_a_margin_and_say_where_it_sat(self):
        cases = [
            # picture, whole size, kept box (x0, y0, x1, y1): the 8 x 6 spot at (10, 5) and
            # two pixels round it; the corner's box cannot grow past the left and bottom edges.
            ("spot", (40, 30), (8, 3, 20, 13)),
            ("corner", (20, 10), (0, 2, 7, 10)),
        ]
        workdir = tempfile.mkdtemp(prefix="orvantide-trim-test-")
        self.addCleanup(shutil.rmtree, workdir)
        for name, whole_size, (x0, y0, x1, y1) in cases:
            with self.subTest(name):
                with open(os.path.join(self.out, "demo", name + ".png"), "rb") as f:
                    data = f.read()
                self.assertEqual(checks.check_png(data), (x1 - x0, y1 - y0))
                self.assertEqual(trim.read_placement(data), ((x0, y0), whole_size))
                kinds = [kind for kind, _ in png.chunks(data)]
                self.assertLess(kinds.index(b"oFFs"), kinds.index(b"IDAT"))
                whole = render_whole(os.path.join(self.src, "art", "demo", name + ".svg"), workdir)
                self.assertEqual((whole.width, whole.height), whole_size)
                # Nothing visible is lost, and what is kept is the rendered pixels themselves.
                self.assertTrue(transparent_outside(whole, x0, y0, x1, y1))
                self.assertEqual(png.decode(data).pixels, whole.crop(x0, y0, x1, y1).pixels)

    def test_opaque_and_particle_pictures_stay_whole(self):
        for rel, size in (("demo/box.png", (12, 8)), ("particles/dot.png", (16, 16)),
                          ("particles/puff.png", (20, 20))):
            with self.subTest(rel):
                with open(os.path.join(self.out, rel), "rb") as f:
                    data = f.read()
                self.assertEqual(checks.check_png(data), size)
                self.assertIsNone(trim.read_placement(data))

    def test_atlas_frame_is_packed_trimmed_with_its_offset(self):
        with open(os.path.join(self.out, "demo", "pack.plist"), "rb") as f:
            frame = checks.check_plist(f.read())["frames"]["d.png"]
        # The 4 x 5 square at (12, 2) of a 20 x 20 frame, two pixels round it, clipped at the top.
        self.assertEqual(rect(frame["sourceSize"]), [20, 20])
        self.assertEqual(rect(frame["sourceColorRect"]), [10, 0, 8, 9])
        x, y, w, h = rect(frame["frame"])
        self.assertEqual((w, h), (8, 9))
        # Centre of the kept box (14, 4.5) from the frame's centre (10, 10), y up.
        self.assertEqual(rect(frame["offset"]), [4, 5.5])
        sheet = png.read(os.path.join(self.out, "demo", "pack.png"))
        workdir = tempfile.mkdtemp(prefix="orvantide-trim-test-")
        self.addCleanup(shutil.rmtree, workdir)
        whole = render_whole(os.path.join(self.src, "atlas", "demo", "pack.plist", "d.svg"), workdir)
        self.assertTrue(transparent_outside(whole, 10, 0, 18, 9))
        self.assertEqual(sheet.crop(x, y, x + w, y + h).pixels, whole.crop(10, 0, 18, 9).pixels)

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

    def test_loudness_is_reached_with_the_peak_held_under_the_ceiling(self):
        # Raised plainly to that loudness, the knock's first 3 ms would peak some 20 dB over
        # full scale: only a limiter gets both.
        _, _, samples = checks.read_wav(os.path.join(self.out, "sounds", "knock.wav"))
        self.assertAlmostEqual(checks.loudness_db(samples, 44100), -14.0, delta=0.2)
        self.assertLessEqual(max(max(samples), -min(samples)), checks.PEAK_LIMIT)
        # Past the knock the gain is whole again: the tone is still at its own shape's level.
        knock = max(abs(v) for v in samples[:132])
        tone = max(abs(v) for v in samples[4410:4851])
        self.assertGreater(knock, 0.9 * checks.PEAK_LIMIT)
        self.assertGreater(tone, 0.2 * knock)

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


def filtered_png(width, height, pixels, kinds, channels=4):
    """A PNG whose row y is written with row filter kinds[y % len(kinds)], filtered the plain way."""
    bpp, stride = channels, width * channels
    raw, prev = bytearray(), bytes(stride)
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        kind = kinds[y % len(kinds)]
        out = bytearray()
        for i, v in enumerate(line):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                pred = (0, a, b, (a + b) // 2)[kind]
            out.append((v - pred) & 0xFF)
        raw += bytes([kind]) + out
        prev = line
    colour = {3: 2, 4: 6}[channels]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    return png.SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")


class PngReading(unittest.TestCase):
    def test_every_row_filter_decodes_to_the_pixels(self):
        width, height = 32, 40
        rng = random.Random(5)
        rgba = bytes(rng.randrange(256) for _ in range(width * height * 4))
        image = png.decode(filtered_png(width, height, rgba, [0, 1, 2, 3, 4, 4]))
        self.assertEqual(bytes(image.pixels), rgba)
        rgb = bytes(rng.randrange(256) for _ in range(width * height * 3))
        data = filtered_png(width, height, rgb, [4, 3, 1, 2, 0], channels=3)
        self.assertTrue(png.is_opaque_kind(data))
        expected = b"".join(rgb[i:i + 3] + b"\xff" for i in range(0, len(rgb), 3))
        self.assertEqual(bytes(png.decode(data).pixels), expected)

    def test_visible_box_counts_any_alpha_above_zero(self):
        image = png.Image(6, 5)
        self.assertIsNone(image.alpha_box())
        for x, y in ((1, 3), (4, 1)):
            image.pixels[(y * 6 + x) * 4 + 3] = 1
        self.assertEqual(image.alpha_box(), (1, 1, 5, 4))
        # Nothing to gain once the margin reaches every edge.
        self.assertIsNone(trim.crop_box(image))
        self.assertEqual(trim.crop_box(image, margin=0), (1, 1, 5, 4))


def header_of(data):
    """(depth, colour type) from a PNG's header."""
    return tuple(png.read_header(data)[2:4])


class PngWriting(unittest.TestCase):
    def pictures(self):
        """(name, image, the (depth, colour type) it must be stored as, or None where more than
        one lossless form could be the smallest)."""
        rng = random.Random(11)
        w, h = 37, 23

        def image(pixel):
            return png.Image(w, h, b"".join(bytes(pixel(x, y)) for y in range(h) for x in range(w)))

        two = [(0, 0, 0, 0), (200, 40, 10, 255)]
        twelve = [(rng.randrange(256), rng.randrange(256), rng.randrange(256), a)
                  for a in (0, 40, 128, 255, 255, 255, 255, 255, 255, 255, 255, 255)]
        return [
            ("two colours", image(lambda x, y: rng.choice(two)), (1, 3)),
            ("twelve colours, some see-through", image(lambda x, y: rng.choice(twelve)), (4, 3)),
            ("colour noise with alpha", image(lambda x, y: [rng.randrange(256) for _ in range(4)]), (8, 6)),
            ("opaque colour noise", image(lambda x, y: [rng.randrange(256) for _ in range(3)] + [255]), (8, 2)),
            ("grey noise with alpha", image(lambda x, y: [rng.randrange(256)] * 3 + [rng.randrange(256)]), (8, 4)),
            ("opaque grey noise", image(lambda x, y: [rng.randrange(256)] * 3 + [255]), None),
            # Smooth shading, the case filters exist for, over a clear surround.
            ("shaded disc", image(lambda x, y: (x * 7 % 256, y * 11 % 256, (x + y) * 3 % 256,
                                                255 if (x - 18) ** 2 + (y - 11) ** 2 < 100 else 0)), None),
        ]

    def test_every_picture_comes_back_exactly_from_its_smallest_form(self):
        for name, image, form in self.pictures():
            with self.subTest(name):
                data = png.encode(image, trim.placement_chunks(3, 4, 50, 40))
                self.assertEqual(bytes(png.decode(data).pixels), bytes(image.pixels))
                self.assertEqual(trim.read_placement(data), ((3, 4), (50, 40)))
                checks.check_png(data)
                if form is not None:
                    self.assertEqual(header_of(data), form)
                kinds = dict(png.chunks(data))
                if header_of(data)[1] == 3:
                    # The transparency list covers the see-through entries only.
                    alphas = kinds.get(b"tRNS", b"")
                    self.assertEqual(alphas.rstrip(b"\xff"), alphas)

    def test_every_row_filter_choice_gives_the_rows_back(self):
        # Noise, repeated rows and flat runs: each filter is met on bytes that differ and agree.
        rng = random.Random(3)
        w, h = 19, 12
        rows = []
        for y in range(h):
            if y % 4 == 3:
                rows.append(rows[-1])
            elif y % 4 == 2:
                rows.append(bytes([y * 9] * (w * 4)))
            else:
                rows.append(bytes(rng.randrange(256) for _ in range(w * 4)))
        pixels = b"".join(rows)
        seen = set()
        for raw in png._filter_choices(rows, 4):
            seen.update(raw[y * (w * 4 + 1)] for y in range(h))
            header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
            data = png.SIGNATURE + png._chunk(b"IHDR", header) + png._chunk(b"IDAT", zlib.compress(raw)) + png._chunk(b"IEND", b"")
            self.assertEqual(bytes(png.decode(data).pixels), pixels)
        self.assertEqual(seen, {0, 1, 2, 3, 4})

    def test_shading_is_stored_smaller_than_unfiltered_rows_would_be(self):
        name, image, _form = self.pictures()[-1]
        stride = image.width * 4
        unfiltered = b"".join(b"\0" + bytes(image.pixels[y * stride:(y + 1) * stride]) for y in range(image.height))
        data = png.encode(image)
        idat = b"".join(body for kind, body in png.chunks(data) if kind == b"IDAT")
        self.assertLess(len(idat), len(png._zlib_best(unfiltered)), name)

    def test_a_build_without_zopfli_stores_the_same_pixels(self):
        name, image, _form = self.pictures()[-1]
        with_it = png.encode(image)
        found = png._zopfli
        png._zopfli = lambda: None
        try:
            without = png.encode(image)
        finally:
            png._zopfli = found
        self.assertEqual(bytes(png.decode(without).pixels), bytes(image.pixels))
        self.assertEqual(bytes(png.decode(with_it).pixels), bytes(image.pixels))
        if found() is None:
            self.skipTest("zopfli is not installed: nothing to compare with")
        self.assertLess(len(with_it), len(without), name)

    def test_a_zopfli_stream_that_does_not_inflate_to_the_rows_is_not_used(self):
        # echo answers every call with its arguments: a short "stream" that is no zlib at all.
        _name, image, _form = self.pictures()[-1]
        found = png._zopfli
        png._zopfli = lambda: shutil.which("echo")
        try:
            data = png.encode(image)
        finally:
            png._zopfli = found
        self.assertEqual(bytes(png.decode(data).pixels), bytes(image.pixels))

    def test_recompressing_a_rendered_picture_keeps_its_other_chunks(self):
        workdir = tempfile.mkdtemp(prefix="orvantide-png-test-")
        self.addCleanup(shutil.rmtree, workdir)
        w, h = 24, 16
        # A rendered-looking picture: a few flat colours, written with every filter in turn.
        pixels = b"".join(bytes((40 * (x // 6), 90, 200, 255 if y > 3 else 0)) for y in range(h) for x in range(w))
        data = filtered_png(w, h, pixels, [0, 1, 2, 3, 4])
        note = (b"tEXt", b"Software\0a renderer")
        parts = png.chunks(data)
        data = png.SIGNATURE + b"".join(png._chunk(kind, body) for kind, body in parts[:1] + [note] + parts[1:])
        path = os.path.join(workdir, "rendered.png")
        with open(path, "wb") as f:
            f.write(data)
        png.recompress(path)
        with open(path, "rb") as f:
            again = f.read()
        self.assertLess(len(again), len(data))
        self.assertIn(note, png.chunks(again))
        self.assertEqual(bytes(png.decode(again).pixels), pixels)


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
            # A loop cannot be limited (the gain would differ across its seam): too loud fails.
            ("sounds/recipes.txt", "sound sounds/x.wav\n  layer synth 0.6 sine 200\n  loop 0.5\n"
                                   "  loudness -1.5\n", "recipes.txt:1"),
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
