"""Particle descriptions: hand-written property lists, checked and copied."""

import os
import plistlib
import shutil

REQUIRED = ("maxParticles", "particleLifespan", "duration", "emitterType")


class ParticleError(Exception):
    pass


def check(path):
    """Returns the description's texture path relative to its own folder; raises on a bad file."""
    try:
        with open(path, "rb") as f:
            document = plistlib.load(f)
    except Exception as e:  # plistlib raises several unrelated types on bad input
        raise ParticleError("%s: not a readable property list: %s" % (path, e)) from None
    if not isinstance(document, dict):
        raise ParticleError("%s: the top value must be a dict" % path)
    missing = [key for key in REQUIRED if key not in document]
    if missing:
        raise ParticleError("%s: missing keys %s" % (path, ", ".join(missing)))
    texture = document.get("textureFileName")
    if not isinstance(texture, str) or not texture:
        raise ParticleError("%s: textureFileName is missing" % path)
    return texture


def build(source, output):
    check(source)
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    shutil.copyfile(source, output + ".tmp")
    os.replace(output + ".tmp", output)
