"""SVG pictures: their declared size, their <desc>, and rendering through rsvg-convert."""

import os
import re
import subprocess
import xml.etree.ElementTree as ET

from . import png

_SVG_NS = "{http://www.w3.org/2000/svg}"
_NUMBER = re.compile(r"^\s*(\d+(?:\.\d+)?)\s*$")


class SvgError(Exception):
    pass


class SvgInfo:
    def __init__(self, width, height, desc):
        self.width = width
        self.height = height
        self.desc = desc


def read_info(path):
    """The picture's size in design units and its one-sentence reason, from the root element."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        raise SvgError("%s: not well-formed XML: %s" % (path, e)) from None
    if root.tag not in ("svg", _SVG_NS + "svg"):
        raise SvgError("%s: the root element is <%s>, not <svg>" % (path, root.tag))
    size = []
    for name in ("width", "height"):
        match = _NUMBER.match(root.get(name, ""))
        if not match:
            raise SvgError("%s: %s must be a plain number, found %r" % (path, name, root.get(name)))
        value = float(match.group(1))
        if value != int(value) or value <= 0:
            raise SvgError("%s: %s must be a positive whole number, found %r" % (path, name, root.get(name)))
        size.append(int(value))
    desc = ""
    children = list(root)
    first = children[0] if children else None
    if first is not None and first.tag in ("desc", _SVG_NS + "desc"):
        desc = " ".join("".join(first.itertext()).split())
    return SvgInfo(size[0], size[1], desc)


def render(source, output, zoom=1.0):
    """Renders `source` at its own size (times `zoom`) into the PNG `output`; returns the image size."""
    info = read_info(source)
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    tmp = output + ".tmp"
    args = ["rsvg-convert", "--format", "png", "-o", tmp]
    if zoom != 1.0:
        args += ["--zoom", str(zoom)]
    result = subprocess.run(args + [source], capture_output=True, text=True)
    if result.returncode != 0:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise SvgError("%s: rsvg-convert failed: %s" % (source, result.stderr.strip()))
    with open(tmp, "rb") as f:
        width, height = png.read_header(f.read())[:2]
    expected = (round(info.width * zoom), round(info.height * zoom))
    if (width, height) != expected:
        os.remove(tmp)
        raise SvgError("%s: rendered %dx%d, expected %dx%d" % (source, width, height, *expected))
    os.replace(tmp, output)
    return width, height
