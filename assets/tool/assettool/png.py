"""Just enough PNG to crop and pack the pictures rsvg-convert writes (8-bit RGBA/RGB/grey)."""

import itertools
import os
import struct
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
    if depth != 8 or colour not in _CHANNELS:
        raise PngError("only 8-bit grey, RGB, grey+alpha and RGBA are read (depth %d, colour %d)" % (depth, colour))
    idat = b"".join(body for kind, body in _chunks(data) if kind == b"IDAT")
    raw = zlib.decompress(idat)
    bpp = _CHANNELS[colour]
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError("image data has %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    rows = _unfilter(raw, height, stride, bpp)
    image = Image(width, height)
    out = image.pixels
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


def deflate_best(raw):
    """The smallest zlib stream of `raw` among the strategies worth trying at the top level.
    Rows stay unfiltered: the pictures are flat cartoon colours with clear surroundings, whose
    long repeats deflate finds as they are; Sub, Up and Average rows, chosen row by row by the
    usual smallest-sum rule, came out 30 % larger over the game's pictures."""
    best = None
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED):
        c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
        data = c.compress(raw) + c.flush()
        if best is None or len(data) < len(best):
            best = data
    return best


def encode(image, chunks=()):
    """A PNG of `image`, with the (type, body) pairs of `chunks` between its header and its data."""
    stride = image.width * 4
    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        raw += image.pixels[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    extra = b"".join(chunk(kind, body) for kind, body in chunks)
    return (SIGNATURE + chunk(b"IHDR", header) + extra + chunk(b"IDAT", deflate_best(bytes(raw)))
            + chunk(b"IEND", b""))


def recompress(path):
    """Deflates a PNG's image data again at the top level (keeping its row filters, which the
    writer chose), when that makes the file smaller: renderers write at a middling level."""
    with open(path, "rb") as f:
        data = f.read()
    parts = list(_chunks(data))
    idat = b"".join(body for kind, body in parts if kind == b"IDAT")
    better = deflate_best(zlib.decompress(idat))
    if len(better) >= len(idat):
        return

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    out = bytearray(SIGNATURE)
    for kind, body in parts:
        if kind == b"IDAT":
            if better is not None:
                out += chunk(b"IDAT", better)
                better = None
        else:
            out += chunk(kind, body)
    with open(path + ".tmp", "wb") as f:
        f.write(out)
    os.replace(path + ".tmp", path)


def chunks(data):
    """Every (type, body) of a PNG, in file order."""
    return list(_chunks(data))


def write(path, image, chunks=()):
    with open(path, "wb") as f:
        f.write(encode(image, chunks))
