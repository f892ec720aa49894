#!/usr/bin/env python3
"""Writes a contact sheet (one PNG) of the rendered pictures for a visual check.

Usage: python3 tools/pictures/contact_sheet.py OUT.png [SUBSTRING] [--zoom N]
Each picture is shown at its own size on white, on the title-bar blue and
enlarged (zoom, default 3) on a checkerboard so stray pixels show.
"""
import base64
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pictures  # noqa: E402

IMG = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "images"))


def main():
    args = [a for a in sys.argv[1:]]
    zoom = 3
    if "--zoom" in args:
        i = args.index("--zoom")
        zoom = int(args[i + 1])
        del args[i:i + 2]
    out = args[0]
    sub = args[1] if len(args) > 1 else ""
    pics = [p for p in pictures.all_pictures() if sub in p.path]
    pics = [p for p in pics if p.path.endswith(".png")]
    maxw = 1600
    x = y = 10
    rowh = 0
    parts = []
    for p in pics:
        with open(os.path.join(IMG, p.path), "rb") as f:
            data = base64.b64encode(f.read()).decode()
        href = f"data:image/png;base64,{data}"
        z = zoom
        while z > 1 and p.w * z > 400:
            z -= 1
        zw, zh = p.w * z, p.h * z
        cw = max(p.w * 2 + 24 + (zw + 8 if z > 1 else 0), 150)
        ch = max(p.h + 8, zh) + 22
        if x + cw > maxw and x > 10:
            x, y, rowh = 10, y + rowh + 10, 0
        name = p.path.split("/")[-1]
        parts.append(f'<text x="{x}" y="{y + 11}" font-family="DejaVu Sans" font-size="10">'
                     f'{name} {p.w}x{p.h}</text>')
        yy = y + 16
        parts.append(f'<rect x="{x}" y="{yy}" width="{p.w + 8}" height="{p.h + 8}" fill="#fff" stroke="#ccc"/>')
        parts.append(f'<image x="{x + 4}" y="{yy + 4}" width="{p.w}" height="{p.h}" href="{href}"/>')
        x2 = x + p.w + 12
        parts.append(f'<rect x="{x2}" y="{yy}" width="{p.w + 8}" height="{p.h + 8}" fill="#1c81db"/>')
        parts.append(f'<image x="{x2 + 4}" y="{yy + 4}" width="{p.w}" height="{p.h}" href="{href}"/>')
        if z > 1:
            x3 = x2 + p.w + 12
            parts.append(f'<rect x="{x3}" y="{yy}" width="{zw}" height="{zh}" fill="url(#chk)"/>')
            parts.append(f'<image x="{x3}" y="{yy}" width="{zw}" height="{zh}" href="{href}"/>')
        x += cw + 14
        rowh = max(rowh, ch)
    y += rowh + 10
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{maxw}" height="{y}">'
           '<defs><pattern id="chk" width="8" height="8" patternUnits="userSpaceOnUse">'
           '<rect width="8" height="8" fill="#eee"/><rect width="4" height="4" fill="#ccc"/>'
           '<rect x="4" y="4" width="4" height="4" fill="#ccc"/></pattern></defs>'
           f'<rect width="100%" height="100%" fill="#f7f7f7"/>{"".join(parts)}</svg>')
    tmp = out + ".svg"
    with open(tmp, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", out, tmp], check=True)
    os.remove(tmp)


if __name__ == "__main__":
    main()
