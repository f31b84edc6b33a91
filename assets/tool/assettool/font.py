"""Bitmap fonts: glyphs drawn as SVG text through rsvg-convert, packed into one page, and
described in the text .fnt form (one tag a line)."""

import json
import os
import tempfile
from xml.sax.saxutils import escape, quoteattr

from . import atlas, png, svg

# Advances are measured at this zoom, so rounding to whole units happens once, at the end.
_MEASURE_ZOOM = 8
_MARKER = "|"


class FontError(Exception):
    pass


class FontSpec:
    def __init__(self, path):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            raise FontError("%s: not readable JSON: %s" % (path, e)) from None
        try:
            self.face = str(data.get("face", "DejaVu Sans"))
            self.bold = bool(data.get("bold", True))
            self.size = int(data["size"])
            self.fill = str(data.get("fill", "#FFFFFF"))
            self.outline_colour = str(data.get("outlineColour", "#3B2A20"))
            self.outline = float(data.get("outline", 3))
            self.characters = str(data["characters"])
        except (KeyError, TypeError, ValueError) as e:
            raise FontError("%s: bad or missing field: %s" % (path, e)) from None
        if self.size <= 0 or not self.characters:
            raise FontError("%s: size must be positive and characters not empty" % path)
        # Metrics of the face relative to its size (DejaVu Sans: ascender 0.928, descender 0.236).
        self.ascent = float(data.get("ascent", 0.928))
        self.descent = float(data.get("descent", 0.236))
        pad = int(self.outline) + 2
        self.base = round(self.size * self.ascent + self.outline)
        self.line_height = round(self.size * (self.ascent + self.descent) + 2 * self.outline)
        self.pad = pad


def _text_svg(spec, body, width, height, baseline, pen_x, outlined=True):
    weight = "bold" if spec.bold else "normal"
    stroke = ""
    if outlined and spec.outline > 0:
        stroke = ' stroke=%s stroke-width="%g" stroke-linejoin="round" paint-order="stroke"' % (
            quoteattr(spec.outline_colour), 2 * spec.outline)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<desc>glyph</desc><text xml:space="preserve" x="%g" y="%g" font-family=%s font-weight="%s" font-size="%d" '
            'fill=%s%s>%s</text></svg>' % (width, height, width, height, pen_x, baseline,
                                          quoteattr(spec.face), weight, spec.size,
                                          quoteattr(spec.fill), stroke, body))


def _render(text, workdir, name, zoom=1.0):
    source = os.path.join(workdir, name + ".svg")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    output = os.path.join(workdir, name + ".png")
    svg.render(source, output, zoom)
    return png.read(output)


def _marker_left(spec, prefix, workdir):
    """Left edge of the marker glyph drawn after the (invisible) `prefix`, in units."""
    width, height = spec.size * 4, spec.line_height + 2 * spec.pad
    body = '<tspan fill-opacity="0">%s</tspan>%s' % (escape(prefix), _MARKER) if prefix else _MARKER
    image = _render(_text_svg(spec, body, width, height, spec.pad + spec.base, spec.pad, outlined=False),
                    workdir, "measure", _MEASURE_ZOOM)
    box = image.alpha_box()
    if box is None:
        raise FontError("the marker glyph did not render (is the font %r installed?)" % spec.face)
    return box[0] / _MEASURE_ZOOM


def build(source, output):
    spec = FontSpec(source)
    glyphs = []
    with tempfile.TemporaryDirectory(prefix="orvantide-font-") as workdir:
        bare = _marker_left(spec, "", workdir)
        for char in spec.characters:
            advance = _marker_left(spec, char, workdir) - bare
            width = int(spec.size * 2 + 2 * spec.pad)
            height = spec.line_height + 2 * spec.pad
            image = _render(_text_svg(spec, escape(char), width, height, spec.pad + spec.base, spec.pad),
                            workdir, "glyph")
            box = image.alpha_box()
            if box is None:
                glyph = png.Image(0, 0)
                xoffset = yoffset = 0
            else:
                glyph = image.crop(*box)
                xoffset = box[0] - spec.pad
                yoffset = box[1] - spec.pad
            glyphs.append((char, glyph, xoffset, yoffset, round(advance + spec.outline)))
    # A glyph reaching below the face's descent (the underscore, in some faces) still fits the line.
    line_height = max([spec.line_height] + [y + g.height for _, g, _, y, _ in glyphs])
    (page_w, page_h), places = atlas.shelf_pack([(g.width, g.height) for _, g, *_ in glyphs])
    page = png.Image(page_w, page_h)
    for (_, glyph, *_), (x, y) in zip(glyphs, places):
        page.paste(glyph, x, y)
    page_path = os.path.splitext(output)[0] + ".png"
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    png.write(page_path + ".tmp", page)
    os.replace(page_path + ".tmp", page_path)
    lines = [
        'info face="%s" size=%d bold=%d italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=1,1' % (spec.face, spec.size, 1 if spec.bold else 0),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0"
        % (line_height, spec.base, page_w, page_h),
        'page id=0 file="%s"' % os.path.basename(page_path),
        "chars count=%d" % len(glyphs),
    ]
    for (char, glyph, xoffset, yoffset, xadvance), (x, y) in zip(glyphs, places):
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (ord(char), x, y, glyph.width, glyph.height, xoffset, yoffset, xadvance))
    lines.append("kernings count=0")
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(output + ".tmp", output)
    return page_path
