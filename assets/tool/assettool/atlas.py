"""Sprite atlases: one SVG a frame, shelf-packed into one sheet with a format-2 property list."""

import os
import plistlib
import tempfile

from . import png, svg, trim

PADDING = 2


def _number(value):
    """A half-pixel offset as "1.5", a whole one as "2"."""
    return "%d" % value if value == int(value) else "%.1f" % value


def shelf_pack(sizes, padding=PADDING):
    """Places boxes of the given (w, h) sizes on shelves, tallest first, with `padding`
    around each; returns the sheet size and one (x, y) per box in input order."""
    if not sizes:
        return (0, 0), []
    area = sum((w + padding) * (h + padding) for w, h in sizes)
    widest = max(w for w, _ in sizes) + 2 * padding
    limit = max(widest, int((area ** 0.5) * 1.3))
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0], i))
    places = [None] * len(sizes)
    x, y, shelf, width = padding, padding, 0, 0
    for i in order:
        w, h = sizes[i]
        if x + w + padding > limit and x > padding:
            x, y, shelf = padding, y + shelf + padding, 0
        places[i] = (x, y)
        x += w + padding
        shelf = max(shelf, h)
        width = max(width, x)
    return (width, y + shelf + padding), places


def build(frame_sources, plist_output):
    """`frame_sources` maps frame names ("g1.png") to SVG paths."""
    names = sorted(frame_sources)
    images = {}
    with tempfile.TemporaryDirectory(prefix="orvantide-atlas-") as workdir:
        for name in names:
            rendered = os.path.join(workdir, "frame.png")
            svg.render(frame_sources[name], rendered)
            images[name] = png.read(rendered)
    # Each frame keeps the box round what it shows (see trim.py), placed back by its offset.
    kept = {}
    for name in names:
        image = images[name]
        box = trim.crop_box(image) or (0, 0, image.width, image.height)
        kept[name] = (box, image.crop(*box))
    (width, height), places = shelf_pack([(kept[n][1].width, kept[n][1].height) for n in names])
    sheet = png.Image(width, height)
    frames = {}
    for name, (x, y) in zip(names, places):
        whole = images[name]
        (x0, y0, x1, y1), image = kept[name]
        sheet.paste(image, x, y)
        # The kept box's centre from the whole frame's centre, y up.
        offset = ((x0 + x1 - whole.width) / 2, (whole.height - y0 - y1) / 2)
        frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, image.width, image.height),
            "offset": "{%s,%s}" % tuple(_number(v) for v in offset),
            "rotated": False,
            "sourceColorRect": "{{%d,%d},{%d,%d}}" % (x0, y0, image.width, image.height),
            "sourceSize": "{%d,%d}" % (whole.width, whole.height),
        }
    sheet_path = plist_output[:-len(".plist")] + ".png"
    os.makedirs(os.path.dirname(plist_output) or ".", exist_ok=True)
    png.write(sheet_path + ".tmp", sheet)
    os.replace(sheet_path + ".tmp", sheet_path)
    document = {
        "frames": frames,
        "metadata": {
            "format": 2,
            "textureFileName": os.path.basename(sheet_path),
            "realTextureFileName": os.path.basename(sheet_path),
            "size": "{%d,%d}" % (width, height),
        },
    }
    with open(plist_output + ".tmp", "wb") as f:
        plistlib.dump(document, f, fmt=plistlib.FMT_XML)
    os.replace(plist_output + ".tmp", plist_output)
    return sheet_path
