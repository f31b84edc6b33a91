"""Just enough PNG to crop and pack the pictures rsvg-convert writes (8-bit RGBA/RGB/grey), and to
write every picture back in its smallest lossless form."""

import itertools
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


class PngError(Exception):
    pass


class Image:
    """An RGBA image: `pixels` holds width * height * 4 bytes, rows from the top."""

    def __init__(self, width, height, pixels=None):
        self.width = width
        self.height = height
        self.pixels = bytearray(pixels) if pixels is not None else bytearray(width * height * 4)

    def alpha_box(self):
        """The smallest box (x0, y0, x1, y1), exclusive ends, holding every pixel that is not
        fully transparent; None when the image is empty."""
        # Alpha bytes mapped to 0 (transparent) or 1, so that find/rfind do the scanning in C.
        seen = bytes([0] + [1] * 255)
        alphas = self.pixels[3::4].translate(seen)
        first = alphas.find(1)
        if first < 0:
            return None
        last = alphas.rfind(1)
        y0, y1 = first // self.width, last // self.width + 1
        x0, x1 = self.width, 0
        for y in range(y0, y1):
            row = alphas[y * self.width:(y + 1) * self.width]
            left = row.find(1)
            if left < 0:
                continue
            x0 = min(x0, left)
            x1 = max(x1, row.rfind(1) + 1)
        return x0, y0, x1, y1

    def crop(self, x0, y0, x1, y1):
        out = Image(x1 - x0, y1 - y0)
        stride = self.width * 4
        for y in range(y0, y1):
            row = self.pixels[y * stride + x0 * 4:y * stride + x1 * 4]
            out.pixels[(y - y0) * out.width * 4:(y - y0 + 1) * out.width * 4] = row
        return out

    def paste(self, other, x, y):
        """Copies `other` in at (x, y); the packers never overlap pieces, so no blending."""
        for row in range(other.height):
            src = other.pixels[row * other.width * 4:(row + 1) * other.width * 4]
            start = ((y + row) * self.width + x) * 4
            self.pixels[start:start + len(src)] = src


def _chunks(data):
    if data[:8] != SIGNATURE:
        raise PngError("not a PNG file (bad signature)")
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("truncated %s chunk" % kind.decode("latin-1"))
        yield kind, body
        pos += 12 + length


def _unfilter(raw, height, stride, bpp):
    """The rows of a PNG's inflated image data with their filters undone. Written for speed in
    plain Python: whole-row integer arithmetic for "up", and one tight loop per channel for the
    filters that depend on the byte to the left."""
    low = int.from_bytes(b"\x7f" * stride, "little")
    high = int.from_bytes(b"\x80" * stride, "little")
    rows = []
    prev = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = raw[start + 1:start + 1 + stride]
        if kind == 0:
            cur = bytes(line)
        elif kind == 2:
            # Bytewise sums without carries between the bytes.
            a, b = int.from_bytes(line, "little"), int.from_bytes(prev, "little")
            cur = (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(stride, "little")
        elif kind == 1:
            cur = bytearray(stride)
            for ch in range(bpp):
                cur[ch::bpp] = bytes(v & 0xFF for v in itertools.accumulate(line[ch::bpp]))
        elif kind == 3:
            cur = bytearray(stride)
            for ch in range(bpp):
                left = 0
                out = []
                push = out.append
                for x, up in zip(line[ch::bpp], prev[ch::bpp]):
                    left = (x + ((left + up) >> 1)) & 0xFF
                    push(left)
                cur[ch::bpp] = bytes(out)
        elif kind == 4:
            cur = bytearray(stride)
            for ch in range(bpp):
                left = upleft = 0
                out = []
                push = out.append
                for x, up in zip(line[ch::bpp], prev[ch::bpp]):
                    # Paeth: the neighbour nearest to left + up - upleft.
                    pa = up - upleft
                    pb = left - upleft
                    pc = pa + pb
                    if pa < 0:
                        pa = -pa
                    if pb < 0:
                        pb = -pb
                    if pc < 0:
                        pc = -pc
                    if pa <= pb and pa <= pc:
                        left = (x + left) & 0xFF
                    elif pb <= pc:
                        left = (x + up) & 0xFF
                    else:
                        left = (x + upleft) & 0xFF
                    push(left)
                    upleft = up
                cur[ch::bpp] = bytes(out)
        else:
            raise PngError("unknown row filter %d" % kind)
        rows.append(cur)
        prev = cur
    return rows


def read_header(data):
    """(width, height, bit depth, colour type) of a PNG held in `data`."""
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            if len(body) != 13:
                raise PngError("IHDR has the wrong length")
            return struct.unpack(">IIBB", body[:10])
        raise PngError("first chunk is %r, not IHDR" % kind)
    raise PngError("no IHDR chunk")


def decode(data):
    width, height, depth, colour = read_header(data)
    palette = colour == 3 and depth in (1, 2, 4, 8)
    if not palette and (depth != 8 or colour not in _CHANNELS):
        raise PngError("only 8-bit grey, RGB, grey+alpha, RGBA and palettes are read (depth %d, colour %d)"
                       % (depth, colour))
    parts = list(_chunks(data))
    idat = b"".join(body for kind, body in parts if kind == b"IDAT")
    plte = b"".join(body for kind, body in parts if kind == b"PLTE")
    trns = b"".join(body for kind, body in parts if kind == b"tRNS")
    raw = zlib.decompress(idat)
    bpp = 1 if palette else _CHANNELS[colour]
    stride = (width * depth + 7) // 8 if palette else width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError("image data has %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    if palette and not plte:
        raise PngError("a palette picture without a palette")
    rows = _unfilter(raw, height, stride, bpp)
    image = Image(width, height)
    out = image.pixels
    if palette:
        entries = [plte[i:i + 3] + bytes([trns[i // 3] if i // 3 < len(trns) else 255])
                   for i in range(0, len(plte) - 2, 3)]
        entries += [bytes(4)] * (256 - len(entries))
        per = 8 // depth
        mask = (1 << depth) - 1
        for y, line in enumerate(rows):
            if depth == 8:
                indices = line
            else:
                indices = [(line[x // per] >> (8 - depth * (x % per + 1))) & mask for x in range(width)]
            out[y * width * 4:(y + 1) * width * 4] = b"".join(entries[i] for i in indices[:width])
        return image
    # A colour key (tRNS of a grey or RGB picture) makes its one colour transparent.
    key = None
    if trns and colour in (0, 2):
        key = bytes(trns[1::2][:3 if colour == 2 else 1])
    for y, line in enumerate(rows):
        base = y * width * 4
        if colour == 6:
            out[base:base + width * 4] = line
            continue
        # Whole rows at a time: each output channel is one strided slice of the input.
        pixel = bytearray(width * 4)
        if colour == 2:
            for ch in range(3):
                pixel[ch::4] = line[ch::3]
            pixel[3::4] = b"\xff" * width
        elif colour == 0:
            for ch in range(3):
                pixel[ch::4] = line
            pixel[3::4] = b"\xff" * width
        else:
            for ch in range(3):
                pixel[ch::4] = line[0::2]
            pixel[3::4] = line[1::2]
        if key is not None:
            size = len(key)
            for x in range(width):
                if bytes(line[x * size:(x + 1) * size]) == key:
                    pixel[x * 4 + 3] = 0
        out[base:base + width * 4] = pixel
    return image


def is_opaque_kind(data):
    """True for a picture whose colour type holds no transparency at all (grey or RGB without a
    transparent colour): it needs no decoding to know that every pixel shows."""
    colour = read_header(data)[3]
    return colour in (0, 2) and all(kind != b"tRNS" for kind, _body in _chunks(data))


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


# Per byte, the distance of a filtered value from zero when read as a signed byte: the usual
# "smallest sum" measure of how well a filter predicted a row.
_SIGNED_SIZE = bytes(min(v, 256 - v) for v in range(256))
# zopfli's own choice of effort: thorough on small pictures, a few rounds on large ones, where
# more rounds cost seconds for a few bytes.
_ZOPFLI_SMALL = 200_000


def _zopfli():
    return shutil.which("zopfli")


def _zlib_best(raw):
    """The smaller zlib stream of `raw` of zlib's two strategies that suit picture rows."""
    best = None
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED):
        c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
        data = c.compress(raw) + c.flush()
        if best is None or len(data) < len(best):
            best = data
    return best


def deflate_best(raw):
    """The smallest zlib stream of `raw` we can make: zopfli's when the zopfli program is there
    (Debian's package; several per cent smaller than zlib's top level), else zlib's. Both inflate
    to the same bytes, so a build without zopfli is larger, never different on screen."""
    best = _zlib_best(raw)
    program = _zopfli()
    if program is None:
        return best
    with tempfile.NamedTemporaryFile(prefix="orvantide-rows-", suffix=".bin") as f:
        f.write(raw)
        f.flush()
        rounds = 15 if len(raw) < _ZOPFLI_SMALL else 5
        done = subprocess.run([program, "--zlib", "-c", "--i%d" % rounds, f.name],
                              capture_output=True, check=False)
    if done.returncode == 0 and done.stdout and len(done.stdout) < len(best):
        # A stream is only kept once it is known to give the rows back.
        try:
            if zlib.decompress(done.stdout) == raw:
                return done.stdout
        except zlib.error:
            pass
    return best


def _sub_bytes(x, y, low, high):
    """Bytewise (x - y) mod 256 of two rows held as little-endian integers, no borrows across."""
    return ((x | high) - (y & low)) ^ ((x ^ y ^ high) & high)


def _filtered_rows(rows, bpp):
    """Each row under each of the five filters: a list of five lists of rows (bytes)."""
    stride = len(rows[0])
    low = int.from_bytes(b"\x7f" * stride, "little")
    high = int.from_bytes(b"\x80" * stride, "little")
    out = [[], [], [], [], []]
    prev = bytes(stride)
    for line in rows:
        line = bytes(line)
        left = bytes(bpp) + line[:-bpp]
        upleft = bytes(bpp) + prev[:-bpp]
        x = int.from_bytes(line, "little")
        a = int.from_bytes(left, "little")
        b = int.from_bytes(prev, "little")
        out[0].append(line)
        out[1].append(_sub_bytes(x, a, low, high).to_bytes(stride, "little"))
        out[2].append(_sub_bytes(x, b, low, high).to_bytes(stride, "little"))
        # floor((a + b) / 2) bytewise: the common bits plus half the differing ones.
        mean = (a & b) + (((a ^ b) >> 1) & low)
        out[3].append(_sub_bytes(x, mean, low, high).to_bytes(stride, "little"))
        if line == prev and left == upleft:
            # Up and left agree wherever the row repeats the one above: Paeth predicts "up".
            out[4].append(bytes(stride))
        else:
            out[4].append(_paeth_row(line, left, prev, upleft))
        prev = line
    return out


def _paeth_row(line, left, up, upleft):
    out = bytearray(len(line))
    for i, (x, a, b, c) in enumerate(zip(line, left, up, upleft)):
        if a == b == c:
            out[i] = (x - a) & 0xFF
            continue
        pa = b - c
        pb = a - c
        pc = pa + pb
        if pa < 0:
            pa = -pa
        if pb < 0:
            pb = -pb
        if pc < 0:
            pc = -pc
        if pa <= pb and pa <= pc:
            out[i] = (x - a) & 0xFF
        elif pb <= pc:
            out[i] = (x - b) & 0xFF
        else:
            out[i] = (x - c) & 0xFF
    return bytes(out)


def _filter_choices(rows, bpp):
    """The image data under each way of choosing row filters worth trying: one filter for every
    row, and the usual per-row rule (the filter whose bytes sum smallest as signed values). Flat
    cartoon colours with clear surroundings often deflate best unfiltered, smooth shading and
    photographs filtered, and which wins differs picture by picture, so each is measured."""
    filtered = _filtered_rows(rows, bpp)
    choices = [[kind] * len(rows) for kind in range(5)]
    smallest = []
    for y in range(len(rows)):
        sums = [sum(filtered[kind][y].translate(_SIGNED_SIZE)) for kind in range(5)]
        smallest.append(sums.index(min(sums)))
    choices.append(smallest)
    for kinds in choices:
        yield b"".join(bytes([kind]) + filtered[kind][y] for y, kind in enumerate(kinds))


def _pack(indices, width, depth):
    """A row of palette indices at `depth` bits each, leftmost in the high bits."""
    if depth == 8:
        return bytes(indices)
    per = 8 // depth
    out = bytearray((width * depth + 7) // 8)
    for i, v in enumerate(indices):
        out[i // per] |= v << (8 - depth * (i % per + 1))
    return bytes(out)


def _representations(image):
    """Every lossless way of storing `image` worth trying, each (header fields, extra chunks,
    rows, bytes per pixel for the filters): exactly the same RGBA comes back from each."""
    w, h = image.width, image.height
    px = bytes(image.pixels)
    alpha = px[3::4]
    opaque = alpha.count(255) == len(alpha)
    grey = px[0::4] == px[1::4] == px[2::4]
    stride = w * 4
    found = []
    if opaque and grey:
        found.append(((8, 0), [], [px[y * stride:(y + 1) * stride:4] for y in range(h)], 1))
    elif opaque:
        rows = []
        for y in range(h):
            line = px[y * stride:(y + 1) * stride]
            rgb = bytearray(w * 3)
            for ch in range(3):
                rgb[ch::3] = line[ch::4]
            rows.append(bytes(rgb))
        found.append(((8, 2), [], rows, 3))
    elif grey:
        rows = []
        for y in range(h):
            line = px[y * stride:(y + 1) * stride]
            ga = bytearray(w * 2)
            ga[0::2] = line[0::4]
            ga[1::2] = line[3::4]
            rows.append(bytes(ga))
        found.append(((8, 4), [], rows, 2))
    else:
        found.append(((8, 6), [], [px[y * stride:(y + 1) * stride] for y in range(h)], 4))
    colours = memoryview(px).cast("I")
    distinct = set(colours)
    if len(distinct) <= 256:
        found.append(_palette(colours, distinct, w, h))
    return found


def _palette(colours, distinct, w, h):
    """The picture as palette indices, at the fewest bits a pixel that hold them: see-through
    colours first so that the transparency list stops at the last of them, then the commonest,
    so that long runs have small indices."""
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    def rgba(c):
        return c.to_bytes(4, sys.byteorder)
    order = sorted(distinct, key=lambda c: (rgba(c)[3] == 255, -counts[c], c))
    index = {c: i for i, c in enumerate(order)}
    depth = next(d for d in (1, 2, 4, 8) if len(order) <= 1 << d)
    plte = b"".join(rgba(c)[:3] for c in order)
    alphas = bytes(rgba(c)[3] for c in order).rstrip(b"\xff")
    extra = [(b"PLTE", plte)] + ([(b"tRNS", alphas)] if alphas else [])
    indices = bytes(map(index.__getitem__, colours))
    rows = [_pack(indices[y * w:(y + 1) * w], w, depth) for y in range(h)]
    return (depth, 3), extra, rows, 1


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def encode(image, chunks=()):
    """A PNG of `image`, with the (type, body) pairs of `chunks` between its header and its data,
    as small as we can write it without changing a pixel: the smallest of its lossless colour
    types (grey, RGB, palette with transparency) and row filter choices, as zlib ranks them,
    deflated at last by `deflate_best`."""
    if image.width <= 0 or image.height <= 0:
        raise PngError("a PNG holds at least one pixel (asked for %d x %d)" % (image.width, image.height))
    best = None
    for (depth, colour), extra, rows, bpp in _representations(image):
        for raw in _filter_choices(rows, bpp):
            size = len(_zlib_best(raw))
            if best is None or size < best[0]:
                best = (size, depth, colour, extra, raw)
    _size, depth, colour, extra, raw = best
    header = struct.pack(">IIBBBBB", image.width, image.height, depth, colour, 0, 0, 0)
    # PLTE and tRNS must come before the image data; the placement chunks may go anywhere.
    body = b"".join(_chunk(kind, data) for kind, data in list(extra) + list(chunks))
    return (SIGNATURE + _chunk(b"IHDR", header) + body + _chunk(b"IDAT", deflate_best(raw))
            + _chunk(b"IEND", b""))


def recompress(path):
    """Writes a rendered PNG again as `encode` writes it, keeping its other chunks, when that
    makes the file smaller: renderers write at a middling level and pick their filters by rule."""
    with open(path, "rb") as f:
        data = f.read()
    kept = [(kind, body) for kind, body in _chunks(data)
            if kind not in (b"IHDR", b"PLTE", b"tRNS", b"IDAT", b"IEND")]
    better = encode(decode(data), kept)
    if len(better) >= len(data):
        return
    with open(path + ".tmp", "wb") as f:
        f.write(better)
    os.replace(path + ".tmp", path)


def chunks(data):
    """Every (type, body) of a PNG, in file order."""
    return list(_chunks(data))


def write(path, image, chunks=()):
    with open(path, "wb") as f:
        f.write(encode(image, chunks))
