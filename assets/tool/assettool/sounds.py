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
  bitrate KBPS                   MP3 bit rate (default 96)
"""

import array
import math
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
    _run(["sox", "-n"] + _RAW + [path] + effects, where)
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
    for i, value in enumerate(part):
        mix[start + i] += value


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
            _run(["sox"] + _RAW + [mixed] + _RAW + [shaped] + recipe.effects, recipe.where())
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
        wav = os.path.join(workdir, "final.wav")
        # No dither: its noise would differ on the two sides of a loop's seam.
        _run(["sox", "-D"] + _RAW + [mixed, "-r", str(RATE), "-b", "16", "-e", "signed", "-c", "1", wav,
              "gain", "-n", "%.2f" % recipe.peak], recipe.where())
        tmp = output_path + ".tmp"
        if output_path.lower().endswith(".mp3"):
            _run(["lame", "--quiet", "--noreplaygain", "-b", str(recipe.bitrate), wav, tmp], recipe.where())
        elif output_path.lower().endswith(".wav"):
            os.replace(wav, tmp)
        else:
            raise RecipeError("%s: %s: only .wav and .mp3 are made" % (recipe.where(), recipe.output))
        os.replace(tmp, output_path)
