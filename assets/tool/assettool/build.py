"""Finds every asset source, decides what is out of date and builds it."""

import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys

from . import atlas, font, particles, png, sounds, svg
from . import trim as trimming

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The tool's own bookkeeping (stamps, the list of what it made) lives beside the tree, never in
# it: the tree is what the hosts ship.
OLD_STATE_DIR = ".assettool"


def state_dir(out):
    out = os.path.abspath(out)
    return os.path.join(os.path.dirname(out), ".%s.assettool" % os.path.basename(out))


def _move_old_state(out):
    old = os.path.join(out, OLD_STATE_DIR)
    if not os.path.isdir(old):
        return
    if os.path.isdir(state_dir(out)):
        shutil.rmtree(old)
    else:
        shutil.move(old, state_dir(out))
SIZES_BEGIN = "<!-- sizes:begin -->"
SIZES_END = "<!-- sizes:end -->"


class BuildError(Exception):
    pass


class Job:
    """One unit of work: `run()` writes `outputs` from `sources`. `signature` is extra text
    whose change also makes the job out of date (a sound's recipe inside a shared file)."""

    def __init__(self, kind, name, sources, outputs, run, signature=""):
        self.kind = kind
        self.name = name
        self.sources = sources
        self.outputs = outputs
        self.run = run
        self.signature = signature


def _walk(root, suffix, dirs=False):
    found = []
    if not os.path.isdir(root):
        return found
    for folder, subdirs, files in os.walk(root):
        subdirs.sort()
        names = subdirs if dirs else files
        for name in sorted(names):
            if name.endswith(suffix):
                found.append(os.path.join(folder, name))
    return found


def _rel(path, root):
    return os.path.relpath(path, root).replace(os.sep, "/")


def art_pictures(src):
    """(output path, SVG path) of every picture under art/."""
    root = os.path.join(src, "art")
    return [(_rel(path, root)[:-len(".svg")] + ".png", path) for path in _walk(root, ".svg")]


def atlas_folders(src):
    root = os.path.join(src, "atlas")
    return [(_rel(path, root), path) for path in _walk(root, ".plist", dirs=True)]


def atlas_frames(folder):
    return {name[:-len(".svg")] + ".png": os.path.join(folder, name)
            for name in sorted(os.listdir(folder)) if name.endswith(".svg")}


def _particle_textures(src, out):
    """For each particle description (by source path): its output's relative and full path, the
    picture name it holds and that picture's built path."""
    textures = {}
    particle_root = os.path.join(src, "particles")
    for path in _walk(particle_root, ".plist"):
        rel = _rel(path, particle_root)
        # The confetti of the finale lives with the other common/ files.
        if not rel.startswith("common/"):
            rel = "particles/" + rel
        target = os.path.join(out, rel)
        try:
            texture = particles.check(path)
        except particles.ParticleError as e:
            raise BuildError(str(e)) from None
        textures[path] = (rel, target, texture,
                          os.path.normpath(os.path.join(os.path.dirname(target), texture)))
    return textures


def _build_picture(source, target, trim):
    if not trim:
        svg.render(source, target)
        png.recompress(target)
        return
    whole = target + ".whole.tmp"
    svg.render(source, whole)
    trimming.trim_file(whole, target)


def collect_jobs(src, out):
    jobs = []
    particle_textures = _particle_textures(src, out)
    # A particle is drawn as its whole picture stretched over a square, so its picture stays
    # whole: those a particle file names, and those the game hands to an emitter itself, which
    # live in the particles folder.
    whole = {built for _rel_path, _target, _name, built in particle_textures.values()}
    for rel, path in art_pictures(src):
        target = os.path.join(out, rel)
        trim = os.path.normpath(target) not in whole and not rel.startswith("particles/")
        jobs.append(Job("picture", rel, [path], [target],
                        lambda path=path, target=target, trim=trim: _build_picture(path, target, trim),
                        "trimmed" if trim else "whole"))
    for rel, folder in atlas_folders(src):
        frames = atlas_frames(folder)
        target = os.path.join(out, rel)
        if not frames:
            raise BuildError("%s: an atlas folder with no frame SVGs" % folder)
        jobs.append(Job("atlas", rel, [folder] + list(frames.values()),
                        [target, target[:-len(".plist")] + ".png"],
                        lambda frames=frames, target=target: atlas.build(frames, target)))
    for path, (rel, target, _name, _built) in particle_textures.items():
        jobs.append(Job("particles", rel, [path], [target],
                        lambda path=path, target=target: particles.build(path, target)))
    # Pages the hosts open beside the game (the privacy page) are shipped as they are written.
    page_root = os.path.join(src, "pages")
    for path in _walk(page_root, ".html"):
        rel = _rel(path, page_root)
        target = os.path.join(out, rel)
        jobs.append(Job("page", rel, [path], [target],
                        lambda path=path, target=target: shutil.copyfile(path, target)))
    font_root = os.path.join(src, "fonts")
    for path in _walk(font_root, ".json"):
        rel = _rel(path, font_root)[:-len(".json")] + ".fnt"
        target = os.path.join(out, rel)
        jobs.append(Job("font", rel, [path], [target, target[:-len(".fnt")] + ".png"],
                        lambda path=path, target=target: font.build(path, target)))
    for recipe_file in _walk(os.path.join(src, "sounds"), ".txt"):
        try:
            recipes = sounds.parse(recipe_file)
        except sounds.RecipeError as e:
            raise BuildError(str(e)) from None
        for recipe in recipes:
            target = os.path.join(out, recipe.output)
            signature = repr((recipe.layers, recipe.effects, recipe.loop, recipe.crossfade, recipe.overlap,
                              recipe.peak, recipe.loudness, recipe.bitrate))
            jobs.append(Job("sound", recipe.output, [], [target],
                            lambda recipe=recipe, target=target: _build_sound(recipe, target),
                            signature))
    names = {}
    for job in jobs:
        for output in job.outputs:
            if output in names:
                raise BuildError("%s is made twice (by %s and %s)" % (output, names[output], job.name))
            names[output] = job.name
    for path, (_rel_path, _target, name, built) in particle_textures.items():
        if built not in names and not os.path.isfile(built):
            raise BuildError("%s: its texture %s is made by no source (add art/%s.svg)"
                             % (path, name, _rel(built, out)[:-len(".png")]))
    return jobs


def _build_sound(recipe, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    sounds.build(recipe, target)


def tool_mtime():
    return max(os.path.getmtime(p) for p in _walk(TOOL_DIR, ".py"))


def _stamp_path(out, job):
    digest = hashlib.sha1(job.outputs[0].encode("utf-8")).hexdigest()
    return os.path.join(state_dir(out), "stamps", digest)


def out_of_date(job, out, newest_tool):
    try:
        oldest_output = min(os.path.getmtime(p) for p in job.outputs)
    except OSError:
        return True
    newest_source = max([newest_tool] + [os.path.getmtime(p) for p in job.sources])
    if oldest_output < newest_source:
        return True
    if job.signature:
        try:
            with open(_stamp_path(out, job), encoding="utf-8") as f:
                return f.read() != job.signature
        except OSError:
            return True
    return False


def _manifest_path(out):
    return os.path.join(state_dir(out), "manifest.txt")


def _read_manifest(out):
    try:
        with open(_manifest_path(out), encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f if line.strip()]
    except OSError:
        return []


def _remove_stale(out, jobs, log):
    """Deletes files an earlier run made whose sources are gone; never anything else."""
    current = {_rel(p, out) for job in jobs for p in job.outputs}
    for rel in _read_manifest(out):
        if rel not in current and os.path.isfile(os.path.join(out, rel)):
            os.remove(os.path.join(out, rel))
            log("removed %s (its source is gone)" % rel)


def build_all(src, out, jobs_count=None, log=print):
    jobs = collect_jobs(src, out)
    _move_old_state(out)
    os.makedirs(os.path.join(state_dir(out), "stamps"), exist_ok=True)
    _remove_stale(out, jobs, log)
    newest_tool = tool_mtime()
    todo = [job for job in jobs if out_of_date(job, out, newest_tool)]
    errors = []

    def run(job):
        for output in job.outputs:
            os.makedirs(os.path.dirname(output), exist_ok=True)
        job.run()
        if job.signature:
            with open(_stamp_path(out, job), "w", encoding="utf-8") as f:
                f.write(job.signature)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs_count or os.cpu_count() or 4) as pool:
        futures = {pool.submit(run, job): job for job in todo}
        for future in concurrent.futures.as_completed(futures):
            job = futures[future]
            try:
                future.result()
                log("built %s %s" % (job.kind, job.name))
            except Exception as e:  # every failure is reported with its source, then the build fails
                errors.append("%s: %s" % (job.name, e))
    with open(_manifest_path(out), "w", encoding="utf-8") as f:
        for rel in sorted(_rel(p, out) for job in jobs for p in job.outputs):
            f.write(rel + "\n")
    log("assets: %d of %d up to date, %d built, %d failed"
        % (len(jobs) - len(todo), len(jobs), len(todo) - len(errors), len(errors)))
    return jobs, errors


def sizes_table(src):
    rows = ["| Picture | Size | Why this size |", "|---|---|---|"]
    entries = [(rel, path) for rel, path in art_pictures(src)]
    for rel, folder in atlas_folders(src):
        entries += [("%s: %s" % (rel, name), path) for name, path in atlas_frames(folder).items()]
    for rel, path in sorted(entries):
        info = svg.read_info(path)
        desc = info.desc.replace("|", "\\|") or "(no <desc>)"
        rows.append("| `%s` | %d x %d | %s |" % (rel, info.width, info.height, desc))
    return "\n".join(rows) + "\n"


def readme_with_table(readme_text, table):
    begin = readme_text.find(SIZES_BEGIN)
    end = readme_text.find(SIZES_END)
    if begin < 0 or end < begin:
        raise BuildError("the README has no %s ... %s section" % (SIZES_BEGIN, SIZES_END))
    return readme_text[:begin + len(SIZES_BEGIN)] + "\n" + table + readme_text[end:]


def contact_sheet(jobs, out, sheet_path):
    montage = "/usr/bin/montage" if os.path.exists("/usr/bin/montage") else shutil.which("montage")
    if not montage:
        raise BuildError("montage (ImageMagick, Debian package imagemagick) is needed for the contact sheet")
    from . import png
    args = [montage, "-font", "DejaVu-Sans", "-pointsize", "10", "-background", "#D8DEE2",
            "-fill", "#1F3A68", "-geometry", "220x180>+8+8", "-tile", "7x"]
    count = 0
    for job in sorted(jobs, key=lambda j: j.name):
        for output in job.outputs:
            if not output.endswith(".png") or not os.path.exists(output):
                continue
            with open(output, "rb") as f:
                width, height = png.read_header(f.read())[:2]
            label = "%s\n%d x %d" % (_rel(output, out), width, height)
            args += ["-label", label.replace("%", "%%"), output]
            count += 1
    if not count:
        raise BuildError("no built pictures to show")
    os.makedirs(os.path.dirname(os.path.abspath(sheet_path)), exist_ok=True)
    result = subprocess.run(args + [sheet_path], capture_output=True, text=True)
    if result.returncode != 0:
        raise BuildError("montage failed: %s" % result.stderr.strip())
    return count


def main(argv=None):
    import argparse
    parser = argparse.ArgumentParser(description="Builds the game's asset tree from its sources.")
    parser.add_argument("--src", help="the assets/ source folder")
    parser.add_argument("--out", help="the folder the game loads from (build/assets)")
    parser.add_argument("--jobs", type=int, default=None)
    parser.add_argument("--contact-sheet", metavar="FILE.png", help="write one PNG of every built picture")
    parser.add_argument("--sizes-table", action="store_true", help="print the pictures' sizes table")
    parser.add_argument("--update-readme", action="store_true", help="rewrite the sizes table in README.md")
    parser.add_argument("--recompress", nargs="+", metavar="FILE.png",
                        help="write these PNGs again as the tool writes its own (the web page's icons)")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    log = (lambda _msg: None) if args.quiet else print
    if args.src is None and (args.out or args.sizes_table or args.update_readme):
        parser.error("--src is needed to build or to list the pictures")
    try:
        for path in args.recompress or ():
            png.recompress(path)
        if args.sizes_table:
            sys.stdout.write(sizes_table(args.src))
        if args.update_readme:
            readme = os.path.join(args.src, "README.md")
            with open(readme, encoding="utf-8") as f:
                text = f.read()
            updated = readme_with_table(text, sizes_table(args.src))
            if updated != text:
                with open(readme, "w", encoding="utf-8") as f:
                    f.write(updated)
                log("updated %s" % readme)
        if args.out:
            jobs, errors = build_all(args.src, args.out, args.jobs, log)
            if errors:
                for message in errors:
                    print("assets: error: %s" % message, file=sys.stderr)
                return 1
            if args.contact_sheet:
                count = contact_sheet(jobs, args.out, args.contact_sheet)
                log("wrote %s (%d pictures)" % (args.contact_sheet, count))
        elif args.contact_sheet:
            parser.error("--contact-sheet needs --out")
    except (BuildError, svg.SvgError, sounds.RecipeError, png.PngError, OSError) as e:
        print("assets: error: %s" % e, file=sys.stderr)
        return 1
    return 0
