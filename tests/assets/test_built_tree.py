"""The built asset tree: every in-scope file of the asset list exists and decodes, loops
loop without a jump, and no sound clips."""

import os
import shutil
import subprocess
import tempfile
import unittest

import checks
import scope

ASSETS = os.environ.get("ORVANTIDE_ASSETS_DIR", "")
ASSET_LIST = os.environ.get("ORVANTIDE_ASSET_LIST", "")


def wanted_files():
    with open(ASSET_LIST, encoding="utf-8") as f:
        listed = [line.strip() for line in f if line.strip()]
    return ([p for p in listed if scope.in_scope(p)] + list(scope.OUR_SOUNDS) +
            list(scope.OUR_PICTURES) + list(scope.OUR_FONTS))


def check_file(path):
    """Decodes one built file by its extension; raises CheckError naming the fault."""
    full = os.path.join(ASSETS, path)
    if not os.path.isfile(full):
        raise checks.CheckError("missing")
    with open(full, "rb") as f:
        data = f.read()
    if path.endswith(".png"):
        checks.check_png(data)
    elif path.endswith(".plist"):
        document = checks.check_plist(data)
        if not isinstance(document, dict):
            raise checks.CheckError("the top value is not a dict")
        if "frames" in document:
            sheet = document.get("metadata", {}).get("textureFileName", "")
            sheet_path = os.path.join(os.path.dirname(full), sheet)
            if not os.path.isfile(sheet_path):
                raise checks.CheckError("atlas sheet %r is missing" % sheet)
            with open(sheet_path, "rb") as f:
                checks.check_png(f.read())
        else:
            texture = os.path.join(os.path.dirname(full), document.get("textureFileName", ""))
            if os.path.isfile(texture):
                with open(texture, "rb") as f:
                    checks.check_png(f.read())
            elif "textureImageData" not in document:
                raise checks.CheckError("texture %r is missing" % document.get("textureFileName"))
    elif path.endswith(".fnt"):
        checks.check_fnt(full)
    elif path.endswith(".wav"):
        rate, _, samples = checks.read_wav(full)
        if rate != 44100:
            raise checks.CheckError("sample rate %d, expected 44100" % rate)
        if not 0.02 <= len(samples) / rate <= 60:
            raise checks.CheckError("%.2f s long" % (len(samples) / rate))
    elif path.endswith(".mp3"):
        rate, frames = checks.check_mp3(data)
        if rate != 44100:
            raise checks.CheckError("sample rate %d, expected 44100" % rate)
    else:
        raise checks.CheckError("no check for this kind of file")


def decode_mp3(path, workdir):
    """Decodes with lame, which honours the encoder's gapless header as the game's
    decoder does; None when lame is not installed."""
    if not shutil.which("lame"):
        return None
    out = os.path.join(workdir, "decoded.wav")
    subprocess.run(["lame", "--quiet", "--decode", path, out], check=True)
    return checks.read_wav(out)[2]


def samples_of(path, workdir):
    if path.endswith(".wav"):
        return checks.read_wav(path)[2]
    return decode_mp3(path, workdir)


def files_needed_by(path):
    """The files a listed file brings along: an atlas's or particle's picture, a font's pages."""
    full = os.path.join(ASSETS, path)
    folder = os.path.dirname(path)
    if path.endswith(".plist"):
        with open(full, "rb") as f:
            document = checks.check_plist(f.read())
        name = document.get("metadata", {}).get("textureFileName") or document.get("textureFileName")
        return [os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")] if name else []
    if path.endswith(".fnt"):
        needed = []
        with open(full, encoding="utf-8") as f:
            for line in f:
                if line.startswith("page "):
                    name = line.split('file="', 1)[1].split('"', 1)[0]
                    needed.append(os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/"))
        return needed
    return []


class BuiltTree(unittest.TestCase):
    def test_the_tree_holds_only_what_the_game_and_the_hosts_load(self):
        """No build files, no tool state, nothing left over: the tree is what every host ships."""
        shipped = set(wanted_files()) | set(scope.HOST_FILES)
        for path in list(shipped):
            if os.path.isfile(os.path.join(ASSETS, path)):
                shipped.update(files_needed_by(path))
        extra = []
        for folder, _dirs, files in os.walk(ASSETS):
            for name in files:
                rel = os.path.relpath(os.path.join(folder, name), ASSETS).replace(os.sep, "/")
                if rel not in shipped:
                    extra.append(rel)
        self.assertEqual(sorted(extra), [], "files the game never loads are in the tree")
        for path in scope.HOST_FILES:
            self.assertTrue(os.path.isfile(os.path.join(ASSETS, path)), path)

    def test_every_file_exists_and_decodes(self):
        faults = []
        for path in wanted_files():
            try:
                check_file(path)
            except checks.CheckError as e:
                faults.append("%s: %s" % (path, e))
        self.assertEqual(faults, [], "\n".join(faults))

    def test_atlases_hold_the_frames_the_scenes_name(self):
        faults = []
        for path, frames in sorted(scope.ATLAS_FRAMES.items()):
            if not scope.in_scope(path):
                continue
            with open(os.path.join(ASSETS, path), "rb") as f:
                held = checks.check_plist(f.read()).get("frames", {})
            faults += ["%s lacks %s" % (path, name) for name in frames if name not in held]
        self.assertEqual(faults, [])

    def test_taps_are_short_and_music_is_long(self):
        for path in scope.TAPS:
            self.assertLess(checks.decoded_length_seconds(os.path.join(ASSETS, path)), 0.2, path)
        self.assertGreaterEqual(checks.decoded_length_seconds(os.path.join(ASSETS, "sounds/bg.mp3")), 20)


class Sounds(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="orvantide-sound-test-")

    def tearDown(self):
        shutil.rmtree(self.workdir)

    def test_loops_have_no_jump_at_the_seam(self):
        """Played twice in a row, the step from the last sample to the first is no bigger
        than the steps right around the seam: a tone cut mid-cycle would jump far more."""
        for path in scope.LOOPING:
            samples = samples_of(os.path.join(ASSETS, path), self.workdir)
            if samples is None:
                self.skipTest("lame is not installed: the MP3 loops cannot be decoded")
            with self.subTest(path):
                twice = samples[-64:] + samples[:64]
                steps = [abs(twice[i + 1] - twice[i]) for i in range(len(twice) - 1)]
                seam = steps.pop(63)
                self.assertLessEqual(seam, 1.5 * max(steps) + 64,
                                     "jump of %d at the seam, neighbouring steps up to %d" % (seam, max(steps)))

    def test_no_sound_clips(self):
        names = sorted(p for p in wanted_files() if p.startswith("sounds/"))
        for path in names:
            samples = samples_of(os.path.join(ASSETS, path), self.workdir)
            if samples is None:
                continue
            with self.subTest(path):
                peak = max(max(samples), -min(samples))
                self.assertLessEqual(peak, checks.PEAK_LIMIT, "peak above -1 dBFS")

    def test_loudness_is_matched_within_each_kind(self):
        """Every effect is heard as loud as every other, within 1 dB (what MP3 coding moves), and
        the background loops and the music sit at their own levels below them."""
        names = sorted(p for p in wanted_files() if p.startswith("sounds/"))
        for path in names:
            samples = samples_of(os.path.join(ASSETS, path), self.workdir)
            if samples is None:
                continue
            with self.subTest(path):
                target = scope.LOUDNESS[scope.loudness_class(path)]
                level = checks.loudness_db(samples, 44100)
                self.assertLessEqual(abs(level - target), 1.0,
                                     "heard at %.1f dB, its kind is at %.1f dB" % (level, target))

    def test_sounds_folder_stays_small(self):
        folder = os.path.join(ASSETS, "sounds")
        total = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
        self.assertLess(total, 5 * 1024 * 1024)


if __name__ == "__main__":
    unittest.main()
