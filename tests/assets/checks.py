"""Decoders that tell whether a built file is what its name promises. Each returns facts
about the file or raises CheckError with the reason."""

import array
import math
import os
import plistlib
import struct
import wave
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
FULL_SCALE = 32767
# -1 dBFS
PEAK_LIMIT = int(FULL_SCALE * 10 ** (-1 / 20))


class CheckError(Exception):
    pass


def check_png(data):
    """Returns (width, height) after inflating the whole image stream."""
    if data[:8] != PNG_SIGNATURE:
        raise CheckError("no PNG signature")
    pos, header, idat = 8, None, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise CheckError("truncated %r chunk" % kind)
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body) & 0xFFFFFFFF:
            raise CheckError("bad CRC in %r chunk" % kind)
        if header is None and kind != b"IHDR":
            raise CheckError("first chunk is not IHDR")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    else:
        raise CheckError("no IEND chunk")
    width, height, depth, colour = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if channels is None or depth not in (1, 2, 4, 8, 16) or width == 0 or height == 0:
        raise CheckError("bad IHDR (%dx%d, depth %d, colour %d)" % (width, height, depth, colour))
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise CheckError("image data does not inflate: %s" % e) from None
    stride = (width * channels * depth + 7) // 8
    if len(raw) != height * (stride + 1):
        raise CheckError("image data is %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    return width, height


def check_plist(data):
    try:
        return plistlib.loads(data, fmt=plistlib.FMT_XML)
    except Exception as e:  # plistlib raises several unrelated types on bad input
        raise CheckError("not an XML property list: %s" % e) from None


def parse_fnt(text):
    """Returns a list of (tag, {key: value}) with quoted strings unquoted."""
    lines = []
    for line in text.splitlines():
        if not line.strip():
            continue
        tag, _, rest = line.partition(" ")
        fields = {}
        i = 0
        while i < len(rest):
            if rest[i] == " ":
                i += 1
                continue
            eq = rest.index("=", i)
            key = rest[i:eq]
            if rest[eq + 1:eq + 2] == '"':
                end = rest.index('"', eq + 2)
                fields[key] = rest[eq + 2:end]
                i = end + 1
            else:
                end = rest.find(" ", eq)
                end = len(rest) if end < 0 else end
                fields[key] = rest[eq + 1:end]
                i = end
        lines.append((tag, fields))
    return lines


def check_fnt(path):
    """Returns {char code: char fields}; checks the page exists and holds every glyph."""
    with open(path, encoding="utf-8") as f:
        try:
            lines = parse_fnt(f.read())
        except ValueError:
            raise CheckError("a line is not 'tag key=value ...'") from None
    tags = [tag for tag, _ in lines]
    for needed in ("info", "common", "page", "chars"):
        if needed not in tags:
            raise CheckError("no %s line" % needed)
    common = dict(lines)["common"]
    pages = {}
    for tag, fields in lines:
        if tag == "page":
            page_path = os.path.join(os.path.dirname(path), fields["file"])
            if not os.path.exists(page_path):
                raise CheckError("page file %s is missing" % fields["file"])
            with open(page_path, "rb") as f:
                pages[int(fields["id"])] = check_png(f.read())
    chars = {}
    for tag, fields in lines:
        if tag != "char":
            continue
        values = {k: int(v) for k, v in fields.items()}
        page_w, page_h = pages.get(values["page"], (0, 0))
        if values["x"] < 0 or values["y"] < 0 or values["x"] + values["width"] > page_w \
                or values["y"] + values["height"] > page_h:
            raise CheckError("char %d lies outside its page" % values["id"])
        if values["yoffset"] < 0 or values["yoffset"] + values["height"] > int(common["lineHeight"]):
            raise CheckError("char %d does not fit in the line" % values["id"])
        chars[values["id"]] = values
    count = int(dict(lines)["chars"]["count"])
    if count != len(chars):
        raise CheckError("chars count=%d but %d char lines" % (count, len(chars)))
    return chars


def read_wav(path):
    """Returns (rate, sample width, mono samples as an array of ints)."""
    try:
        with wave.open(path) as w:
            rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
            frames = w.readframes(w.getnframes())
    except (wave.Error, EOFError) as e:
        raise CheckError("not a PCM WAV file: %s" % e) from None
    if width != 2:
        raise CheckError("%d-bit samples, expected 16-bit" % (8 * width))
    samples = array.array("h", frames)
    return rate, width, samples[::channels]


_BITRATES = (0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320)
_RATES = (44100, 48000, 32000)


def check_mp3(data):
    """Walks every MPEG-1 layer III frame; returns (sample rate, frame count)."""
    pos = 0
    if data[:3] == b"ID3":
        size = data[6:10]
        pos = 10 + ((size[0] << 21) | (size[1] << 14) | (size[2] << 7) | size[3])
    frames, rate = 0, None
    while pos + 4 <= len(data):
        if data[pos:pos + 3] == b"TAG" and len(data) - pos == 128:
            break
        header = struct.unpack(">I", data[pos:pos + 4])[0]
        if header >> 21 != 0x7FF:
            raise CheckError("lost frame sync at byte %d" % pos)
        version, layer = (header >> 19) & 3, (header >> 17) & 3
        bitrate_index, rate_index = (header >> 12) & 15, (header >> 10) & 3
        if version != 3 or layer != 1 or bitrate_index in (0, 15) or rate_index == 3:
            raise CheckError("frame at byte %d is not MPEG-1 layer III" % pos)
        rate = _RATES[rate_index]
        length = 144000 * _BITRATES[bitrate_index] // rate + ((header >> 9) & 1)
        pos += length
        frames += 1
    if frames < 2 or pos > len(data) + 0:
        raise CheckError("only %d frames, or the last is cut off" % frames)
    return rate, frames


def decoded_length_seconds(path):
    """Playing length of a WAV or MP3 (an MP3 counted by its frames, 1152 samples each)."""
    if path.endswith(".wav"):
        rate, _, samples = read_wav(path)
        return len(samples) / rate
    with open(path, "rb") as f:
        rate, frames = check_mp3(f.read())
    return frames * 1152 / rate


def loudness_db(samples, rate):
    """How loud a sound is heard, in dB of full scale: the mean square of its loudest 0.4 s
    (all of it when shorter) after a first-order 100 Hz high-pass, in 50 ms steps."""
    k = 1.0 / (1.0 + 2 * math.pi * 100 / rate)
    block = rate // 20
    y = prev = 0.0
    energies = []
    for start in range(0, len(samples), block):
        acc = 0.0
        for v in samples[start:start + block]:
            v /= FULL_SCALE + 1
            y = k * (y + v - prev)
            prev = v
            acc += y * y
        energies.append(acc)
    width = min(int(0.4 * rate) // block, len(energies))
    best = max(sum(energies[i:i + width]) for i in range(len(energies) - width + 1)) if width else 0
    return 10 * math.log10(best / min(len(samples), width * block)) if best > 0 else -200.0
