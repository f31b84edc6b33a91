"""Pictures cut down to the part that shows.

Most of a scene's pictures are drawn over the whole screen but cover a small part of it (a car on
the road, the heroine in the bathroom), and every transparent pixel still costs its decoding, its
memory and its share of each frame's fill. A trimmed picture keeps only the box round its visible
pixels, with a transparent margin, and says where that box sat and how big the whole picture was,
so that the game can place it exactly as before: the offset in the standard oFFs chunk (pixels
from the whole picture's top left) and the whole size in a tEXt chunk "sourceSize" = "{w,h}".
"""

import os
import struct

from . import png

# Bilinear filtering reads the texel on either side of a sample. With this much transparency kept
# round the visible box, every sample the game draws within the kept pixels reads what it read
# in the whole picture, and clamping at the trimmed edge repeats a transparent texel, as the
# whole picture's own transparent surroundings did.
MARGIN = 2
SOURCE_SIZE_KEY = b"sourceSize"


def crop_box(image, margin=MARGIN):
    """The box (x0, y0, x1, y1), exclusive ends, that a trimmed `image` keeps: its visible box
    grown by `margin` on every side, within the picture. None when trimming would keep it all,
    or when nothing in it is visible (it then stays whole: there is no box to place)."""
    box = image.alpha_box()
    if box is None:
        return None
    x0, y0, x1, y1 = box
    kept = (max(0, x0 - margin), max(0, y0 - margin),
            min(image.width, x1 + margin), min(image.height, y1 + margin))
    if kept == (0, 0, image.width, image.height):
        return None
    return kept


def placement_chunks(x0, y0, width, height):
    """The chunks that place a trimmed picture's top-left corner at (x0, y0) of a whole picture
    of width x height."""
    offset = struct.pack(">iiB", x0, y0, 0)  # unit 0: pixels
    size = SOURCE_SIZE_KEY + b"\0" + ("{%d,%d}" % (width, height)).encode("ascii")
    return [(b"oFFs", offset), (b"tEXt", size)]


def read_placement(data):
    """((x0, y0), (width, height)) recorded in a PNG's bytes, or None for a whole picture."""
    offset, size = (0, 0), None
    for kind, body in png.chunks(data):
        if kind == b"oFFs" and len(body) == 9:
            x, y, _unit = struct.unpack(">iiB", body)
            offset = (x, y)
        elif kind == b"tEXt" and body.startswith(SOURCE_SIZE_KEY + b"\0"):
            text = body[len(SOURCE_SIZE_KEY) + 1:].decode("ascii")
            size = tuple(int(n) for n in text.strip("{}").split(","))
    return None if size is None else (offset, size)


def trim_file(whole_path, target):
    """Writes `target` from the rendered picture `whole_path`: trimmed where that saves pixels,
    else the rendered file as it is. The rendered file is removed either way."""
    with open(whole_path, "rb") as f:
        data = f.read()
    image = None if png.is_opaque_kind(data) else png.decode(data)
    box = crop_box(image) if image is not None else None
    if box is None:
        os.replace(whole_path, target)
        png.recompress(target)
        return None
    x0, y0, x1, y1 = box
    tmp = target + ".tmp"
    png.write(tmp, image.crop(x0, y0, x1, y1), placement_chunks(x0, y0, image.width, image.height))
    os.replace(tmp, target)
    os.remove(whole_path)
    return box
