#!/usr/bin/env python3
"""Draws every compiled-in picture of the client.

Each picture is described once in the tables of pictures.py (resource path,
size in pixels, what it shows, SVG body).  This script
  1. writes the SVG source of each picture to resources/svg/<path>.svg,
  2. renders it with rsvg-convert to resources/images/<path> (PNG; pictures
     whose resource name ends in .jpg or .ico are converted afterwards by the
     small Qt tool tools/pictures/convert_image.cpp, built on the fly into a
     temporary folder),
  3. writes resources/images.qrc (prefix "/", one alias per picture so the
     resource path is exactly ":/<path>") and resources/PICTURES.md.

Usage: python3 tools/pictures/make_pictures.py [--only SUBSTRING]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "resources")
SVG_DIR = os.path.join(RES, "svg")
IMG_DIR = os.path.join(RES, "images")

sys.path.insert(0, HERE)
import pictures  # noqa: E402  (the table of pictures)


def svg_document(pic):
    w, h = pic.w, pic.h
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
        f'viewBox="0 0 {w} {h}">\n'
        f'<!-- {pic.desc} -->\n'
        f'{pic.body}\n'
        '</svg>\n'
    )


def svg_path_for(pic):
    base, _ext = os.path.splitext(pic.path)
    return os.path.join(SVG_DIR, base + ".svg")


def render(pic, converter):
    svg_file = svg_path_for(pic)
    os.makedirs(os.path.dirname(svg_file), exist_ok=True)
    with open(svg_file, "w", encoding="utf-8") as f:
        f.write(svg_document(pic))
    out = os.path.join(IMG_DIR, pic.path)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    ext = os.path.splitext(pic.path)[1].lower()
    png = out if ext == ".png" else out + ".tmp.png"
    subprocess.run(["rsvg-convert", "-w", str(pic.w), "-h", str(pic.h),
                    "-f", "png", "-o", png, svg_file], check=True)
    if png != out:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        if "XDG_RUNTIME_DIR" not in env:
            env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="nqp-pictures-run-")
        subprocess.run([converter, png, out], check=True, env=env)
        os.remove(png)


def write_qrc(pics):
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    for p in sorted(pics, key=lambda p: p.path):
        lines.append(f'    <file alias="{p.path}">images/{p.path}</file>')
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join(RES, "images.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_inventory(pics):
    out = ["# Compiled-in pictures", "",
           "All pictures are our own drawings. Sources: resources/svg/ (written by",
           "tools/pictures/make_pictures.py from the table in tools/pictures/pictures.py);",
           "the PNGs under resources/images/ are compiled in through resources/images.qrc.",
           "See tools/pictures/README.md to regenerate.", "",
           "| Resource path | Size (px) | Shows |", "|---|---|---|"]
    for p in sorted(pics, key=lambda p: p.path):
        out.append(f"| `:/{p.path}` | {p.w} × {p.h} | {p.desc} |")
    out.append("")
    with open(os.path.join(RES, "PICTURES.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def build_converter():
    """Builds the small Qt converter (for .jpg and .ico) into a temporary folder."""
    src = os.path.join(HERE, "convert_image.cpp")
    out_dir = os.path.join(tempfile.gettempdir(), "nqp-pictures")
    exe = os.path.join(out_dir, "convert_image")
    if os.access(exe, os.X_OK) and os.path.getmtime(exe) >= os.path.getmtime(src):
        return exe
    os.makedirs(out_dir, exist_ok=True)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt5Gui"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-std=c++17", "-fPIC", src, "-o", exe] + flags, check=True)
    return exe


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", help="render only pictures whose path contains this")
    args = ap.parse_args()
    if not shutil.which("rsvg-convert"):
        sys.exit("rsvg-convert not found (Debian package librsvg2-bin)")
    converter = build_converter()
    pics = pictures.all_pictures()
    seen = set()
    for p in pics:
        if p.path in seen:
            sys.exit("duplicate picture " + p.path)
        seen.add(p.path)
    for p in pics:
        if args.only and args.only not in p.path:
            continue
        render(p, converter)
    write_qrc(pics)
    write_inventory(pics)
    print(f"{len(pics)} pictures")


if __name__ == "__main__":
    main()
