"""Sound recipes: sox effect chains and note lists, mixed, looped and encoded.

A recipe file holds blocks like

    sound sounds/click.mp3
      layer synth 0.06 sine 2200-900 fade q 0.002 0.06 0.05
      peak -3

Directives (one a line, indented under `sound`; a line starting with `#` is a comment):
  layer [at S] EFFECTS...        sox effects applied to silence, mixed in at S seconds
  tune BEAT | VOICE | NOTES...   one note after the other, BEAT seconds per beat; VOICE is a
                                 sox chain with {dur} and {freq}; a note is C4, F#5, Bb3,
                                 chords join with '+', '*N' holds N beats, '-' rests
  effects EFFECTS...             sox effects on the mix
  loop S [crossfade C | overlap] the sound loops: it is cut to exactly S seconds; with
                                 crossfade, C seconds of its (periodic) overhang are blended
                                 over its start; with overlap, the whole overhang (a decay,
                                 a reverb tail) is added onto its start, as the next round
                                 would hear it
  peak DB                        normalised to this peak (at most -1 dBFS; default -3)
  loudness DB                    set to this loudness instead (see loudness_db), with the
                                 peak kept at or below -1 dBFS (-2 dBFS for MP3, whose coding
                                 overshoots a little) by a limiter; a loop that would need
                                 it fails the build
  bitrate KBPS                   MP3 bit rate (default 96)
"""

import array
import math
import operator
import os
import shlex
import subprocess
import tempfile

RATE = 44100
_NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


class RecipeError(Exception):
    pass


class Recipe:
    def __init__(self, output, source, line):
        self.output = output
        self.source = source
        self.line = line
        self.layers = []      # (offset seconds, kind, payload, line)
        self.effects = []
        self.loop = None
        self.crossfade = 0.0
        self.overlap = False
        self.peak = -3.0
        self.loudness = None
        self.bitrate = 96

    def where(self, line=None):
        return "%s:%d" % (self.source, line or self.line)


def note_frequency(name):
    """Frequency in Hz of a note such as "A4", "C#5" or "Bb3" (A4 = 440 Hz)."""
    if not name or name[0].upper() not in _NOTE_STEPS:
        raise ValueError("bad note %r" % name)
    steps = _NOTE_STEPS[name[0].upper()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        steps += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    try:
        octave = int(rest)
    except ValueError:
        raise ValueError("bad note %r" % name) from None
    return 440.0 * 2.0 ** ((steps + 12 * (octave - 4)) / 12.0)


def parse(path):
    recipes = []
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            # Only whole lines are comments: '#' also spells sharp notes (F#5).
            text = raw.rstrip()
            if not text.strip() or text.strip().startswith("#"):
                continue
            word, _, rest = text.strip().partition(" ")
            rest = rest.strip()
            if not raw[0].isspace():
                if word != "sound" or not rest:
                    raise RecipeError("%s:%d: expected 'sound <path>', got %r" % (path, number, text.strip()))
                current = Recipe(rest, path, number)
                recipes.append(current)
                continue
            if current is None:
                raise RecipeError("%s:%d: directive outside a 'sound' block" % (path, number))
            try:
                _directive(current, word, rest, number)
            except (ValueError, IndexError) as e:
                raise RecipeError("%s:%d: %s" % (path, number, e)) from None
    seen = set()
    for recipe in recipes:
        if recipe.output in seen:
            raise RecipeError("%s: %s has two recipes" % (recipe.where(), recipe.output))
        seen.add(recipe.output)
        if not recipe.layers:
            raise RecipeError("%s: %s has no layer" % (recipe.where(), recipe.output))
    return recipes


def _directive(recipe, word, rest, line):
    if word == "layer":
        args = shlex.split(rest)
        offset = 0.0
        if args[:1] == ["at"]:
            offset = float(args[1])
            args = args[2:]
        if not args:
            raise ValueError("layer without effects")
        recipe.layers.append((offset, "sox", args, line))
    elif word == "tune":
        parts = [p.strip() for p in rest.split("|")]
        if len(parts) != 3:
            raise ValueError("tune needs 'BEAT | VOICE | NOTES'")
        beat = float(parts[0])
        notes = []
        for token in parts[2].split():
            name, _, hold = token.partition("*")
            beats = float(hold) if hold else 1.0
            freqs = [] if name == "-" else [note_frequency(n) for n in name.split("+")]
            notes.append((freqs, beats * beat))
        if "{dur}" not in parts[1] or "{freq}" not in parts[1]:
            raise ValueError("a tune voice must use {dur} and {freq}")
        recipe.layers.append((0.0, "tune", (parts[1], notes), line))
    elif word == "effects":
        recipe.effects += shlex.split(rest)
    elif word == "loop":
        args = rest.split()
        recipe.loop = float(args[0])
        if len(args) == 3 and args[1] == "crossfade":
            recipe.crossfade = float(args[2])
        elif len(args) == 2 and args[1] == "overlap":
            recipe.overlap = True
        elif len(args) != 1:
            raise ValueError("expected 'loop SECONDS [crossfade SECONDS | overlap]'")
    elif word == "peak":
        recipe.peak = float(rest)
        if recipe.peak > -1.0:
            raise ValueError("peak %s dB is above the -1 dBFS limit" % rest)
    elif word == "loudness":
        recipe.loudness = float(rest)
        if recipe.loudness >= 0:
            raise ValueError("loudness %s dB must be below 0" % rest)
    elif word == "bitrate":
        recipe.bitrate = int(rest)
    else:
        raise ValueError("unknown directive %r" % word)


def _run(args, where):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise RecipeError("%s: %s failed: %s" % (where, args[0], result.stderr.strip() or result.returncode))
    return result


_RAW = ["-t", "f32", "-r", str(RATE), "-c", "1"]


def _render_chain(effects, where, workdir):
    path = os.path.join(workdir, "part.f32")
    # Repeatable: the noise generators start from a fixed seed, so a recipe always gives the
    # same sound (and the same loudness to reach).
    _run(["sox", "-R", "-n"] + _RAW + [path] + effects, where)
    return _read_raw(path)


def _read_raw(path):
    samples = array.array("f")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    return samples


def _write_raw(path, samples):
    with open(path, "wb") as f:
        f.write(samples.tobytes())


def _add(mix, part, start):
    end = start + len(part)
    if end > len(mix):
        mix.extend(array.array("f", bytes(4 * (end - len(mix)))))
    mix[start:end] = array.array("f", map(operator.add, mix[start:end], part))


def _render_layer(recipe, layer, workdir):
    offset, kind, payload, line = layer
    where = recipe.where(line)
    if kind == "sox":
        return int(round(offset * RATE)), _render_chain(payload, where, workdir)
    voice, notes = payload
    out = array.array("f")
    cursor = 0
    for freqs, seconds in notes:
        for freq in freqs:
            chain = shlex.split(voice.replace("{dur}", "%.6f" % seconds).replace("{freq}", "%.3f" % freq))
            _add(out, _render_chain(chain, where, workdir), cursor)
        cursor += int(round(seconds * RATE))
    if len(out) < cursor:
        out.extend(array.array("f", bytes(4 * (cursor - len(out)))))
    return 0, out


def seamless_loop(samples, length, crossfade):
    """Cuts `samples` to `length` frames; the `crossfade` frames that follow are blended
    (equal power) over its start, so playing it again and again has no jump at the seam."""
    if len(samples) < length + crossfade:
        raise ValueError("needs %.3f s of sound but the layers give %.3f s"
                         % ((length + crossfade) / RATE, len(samples) / RATE))
    out = samples[:length]
    for i in range(crossfade):
        t = (i + 0.5) / crossfade
        out[i] = samples[i] * math.sin(t * math.pi / 2) + samples[length + i] * math.cos(t * math.pi / 2)
    return out


def overlapped_loop(samples, length):
    """Cuts `samples` to `length` frames and adds what lies beyond onto the start."""
    if len(samples) < length:
        raise ValueError("is %.3f s long, shorter than the loop" % (len(samples) / RATE))
    out = samples[:length]
    for i in range(length, len(samples)):
        out[i % length] += samples[i]
    return out


LOUDNESS_WINDOW = 0.4
_BLOCK = RATE // 20


def loudness_db(samples):
    """How loud a sound is heard, in dB of full scale: the mean square of its loudest
    0.4 s (the whole sound when shorter), measured after a 100 Hz high-pass so that a deep
    rumble, which the ear hears weakly and small speakers hardly play, does not count as loud.
    Blocks of 50 ms step the window."""
    rc = 1.0 / (2 * math.pi * 100)
    k = rc / (rc + 1.0 / RATE)
    y = prev = 0.0
    filtered = array.array("f", bytes(4 * len(samples)))
    for i, v in enumerate(samples):
        y = k * (y + v - prev)
        prev = v
        filtered[i] = y
    blocks = []
    for start in range(0, len(samples), _BLOCK):
        block = filtered[start:start + _BLOCK]
        blocks.append(sum(map(operator.mul, block, block)))
    width = min(int(round(LOUDNESS_WINDOW * RATE)) // _BLOCK, len(blocks))
    if width == 0:
        return -200.0
    best = max(sum(blocks[i:i + width]) for i in range(len(blocks) - width + 1))
    count = min(len(samples), width * _BLOCK)
    return 10 * math.log10(best / count) if best > 0 else -200.0


_LIMIT_BLOCK = RATE // 1000
_LIMIT_AHEAD = 3          # blocks of 1 ms seen ahead (and behind) of a peak
_LIMIT_ATTACK = 1 / 5.0   # gain closes within 5 ms before a peak
_LIMIT_RELEASE = 1 / 60.0  # and opens again over 60 ms after it


def limit(samples, ceiling):
    """A look-ahead peak limiter: the gain closes smoothly just before every stretch that
    would rise above `ceiling` and reopens after it, so a sharp knock or crash can be as loud
    as a held tone without clipping. Every sample ends at or below the ceiling."""
    blocks = (len(samples) + _LIMIT_BLOCK - 1) // _LIMIT_BLOCK
    need = []
    for b in range(blocks):
        top = max(abs(v) for v in samples[b * _LIMIT_BLOCK:(b + 1) * _LIMIT_BLOCK])
        need.append(ceiling / top if top > ceiling else 1.0)
    gain = [min(need[max(0, b - _LIMIT_AHEAD):b + _LIMIT_AHEAD + 1]) for b in range(blocks)]
    for b in range(blocks - 2, -1, -1):
        gain[b] = min(gain[b], gain[b + 1] + _LIMIT_ATTACK)
    for b in range(1, blocks):
        gain[b] = min(gain[b], gain[b - 1] + _LIMIT_RELEASE)
    out = array.array("f", samples)
    half = _LIMIT_BLOCK / 2.0
    for i in range(len(out)):
        # Between two block centres the gain is blended; both ends are below what either
        # block needs, since each looks over the other.
        pos = (i - half) / _LIMIT_BLOCK
        b = min(max(int(math.floor(pos)), 0), blocks - 1)
        t = min(max(pos - b, 0.0), 1.0)
        g = gain[b] if b + 1 >= blocks else gain[b] * (1 - t) + gain[b + 1] * t
        out[i] = samples[i] * g
    return out


def _set_loudness(recipe, path, is_mp3):
    """Scales the raw sound at `path` to the recipe's loudness. A one-shot sound whose peaks
    would then pass the ceiling is limited (and raised again to make up what that took); a
    loop is not, since the limiter's gain would differ on the two sides of its seam."""
    samples = _read_raw(path)
    ceiling = 10 ** ((-2.0 if is_mp3 else -1.0) / 20)
    level = loudness_db(samples)
    if level <= -200:
        raise RecipeError("%s: %s is silent" % (recipe.where(), recipe.output))
    plain = recipe.loudness - level

    def scaled(db):
        return array.array("f", map((10 ** (db / 20)).__mul__, samples))

    result = scaled(plain)
    peak = max(abs(v) for v in result)
    if peak > ceiling:
        if recipe.loop is not None:
            raise RecipeError("%s: %s: at loudness %.1f dB the loop's peak would be %.1f dBFS, above %.1f"
                              % (recipe.where(), recipe.output, recipe.loudness, 20 * math.log10(peak),
                                 20 * math.log10(ceiling)))
        # Limiting takes some loudness away, more the harder it works: find the gain into the
        # limiter whose result is as loud as asked.
        low, high = plain, plain + 24.0
        if loudness_db(limit(scaled(high), ceiling * 0.999)) < recipe.loudness:
            raise RecipeError("%s: %s: cannot reach loudness %.1f dB under the peak ceiling"
                              % (recipe.where(), recipe.output, recipe.loudness))
        for _ in range(20):
            middle = (low + high) / 2
            result = limit(scaled(middle), ceiling * 0.999)
            heard = loudness_db(result)
            if abs(heard - recipe.loudness) < 0.05:
                break
            low, high = (middle, high) if heard < recipe.loudness else (low, middle)
    samples = result
    _write_raw(path, samples)


def build(recipe, output_path):
    """Renders one recipe into `output_path` (WAV or MP3 by its extension)."""
    with tempfile.TemporaryDirectory(prefix="orvantide-sound-") as workdir:
        mix = array.array("f")
        for layer in recipe.layers:
            start, part = _render_layer(recipe, layer, workdir)
            _add(mix, part, start)
        mixed = os.path.join(workdir, "mix.f32")
        _write_raw(mixed, mix)
        if recipe.effects:
            shaped = os.path.join(workdir, "shaped.f32")
            _run(["sox", "-R"] + _RAW + [mixed] + _RAW + [shaped] + recipe.effects, recipe.where())
            mixed = shaped
        if recipe.loop is not None:
            try:
                length = int(round(recipe.loop * RATE))
                if recipe.overlap:
                    looped = overlapped_loop(_read_raw(mixed), length)
                else:
                    looped = seamless_loop(_read_raw(mixed), length, int(round(recipe.crossfade * RATE)))
            except ValueError as e:
                raise RecipeError("%s: %s: loop %s" % (recipe.where(), recipe.output, e)) from None
            mixed = os.path.join(workdir, "looped.f32")
            _write_raw(mixed, looped)
        is_mp3 = output_path.lower().endswith(".mp3")
        level = ["gain", "-n", "%.2f" % recipe.peak]
        if recipe.loudness is not None:
            _set_loudness(recipe, mixed, is_mp3)
            level = []
        wav = os.path.join(workdir, "final.wav")
        # No dither: its noise would differ on the two sides of a loop's seam.
        _run(["sox", "-D"] + _RAW + [mixed, "-r", str(RATE), "-b", "16", "-e", "signed", "-c", "1", wav]
             + level, recipe.where())
        tmp = output_path + ".tmp"
        if is_mp3:
            _run(["lame", "--quiet", "--noreplaygain", "-b", str(recipe.bitrate), wav, tmp], recipe.where())
        elif output_path.lower().endswith(".wav"):
            os.replace(wav, tmp)
        else:
            raise RecipeError("%s: %s: only .wav and .mp3 are made" % (recipe.where(), recipe.output))
        os.replace(tmp, output_path)
