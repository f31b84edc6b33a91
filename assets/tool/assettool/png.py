"""Just enough PNG to crop and pack the pictures rsvg-convert writes (8-bit RGBA/RGB/grey)."""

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

    def alpha_box(self, threshold=0):
        """The smallest box (x0, y0, x1, y1), exclusive ends, holding every pixel whose
        alpha exceeds `threshold`; None when the image is empty."""
        x0, y0, x1, y1 = self.width, self.height, -1, -1
        stride = self.width * 4
        for y in range(self.height):
            row = self.pixels[y * stride:(y + 1) * stride]
            alphas = row[3::4]
            left = next((i for i, a in enumerate(alphas) if a > threshold), None)
            if left is None:
                continue
            right = len(alphas) - 1 - next(i for i, a in enumerate(reversed(alphas)) if a > threshold)
            x0, x1 = min(x0, left), max(x1, right)
            y0 = min(y0, y)
            y1 = y
        if y1 < 0:
            return None
        return x0, y0, x1 + 1, y1 + 1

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


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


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
    rows = []
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 0xFF
        elif kind != 0:
            raise PngError("unknown row filter %d" % kind)
        rows.append(line)
        prev = line
    image = Image(width, height)
    out = image.pixels
    for y, line in enumerate(rows):
        base = y * width * 4
        if colour == 6:
            out[base:base + width * 4] = line
            continue
        for x in range(width):
            if colour == 2:
                r, g, b, a = line[x * 3], line[x * 3 + 1], line[x * 3 + 2], 255
            elif colour == 0:
                r = g = b = line[x]
                a = 255
            else:
                r = g = b = line[x * 2]
                a = line[x * 2 + 1]
            out[base + x * 4:base + x * 4 + 4] = bytes((r, g, b, a))
    return image


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


def encode(image):
    stride = image.width * 4
    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        raw += image.pixels[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    return SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def write(path, image):
    with open(path, "wb") as f:
        f.write(encode(image))
