"""The table of compiled-in pictures: resource path, size, what it shows, SVG.

All drawings are flat and share one palette.  Coordinates are in pixels of the
final picture; strokes of odd width sit on half pixels so they render crisp.
"""
from collections import namedtuple

Picture = namedtuple("Picture", "path w h desc body")

# Palette
BLUE = "#1c81db"        # primary
BLUE_DARK = "#0e6fc4"   # pressed / accents on blue
BLUE_LIGHT = "#e8f2fc"  # light blue fills
LINE = "#d9d9d9"        # borders, separators
GREY = "#999999"        # secondary icons and text
MID = "#666666"         # arrows
DARK = "#333333"        # main text colour
WHITE = "#ffffff"
RED = "#e64340"         # alerts
GREEN = "#2fb36a"       # success
ORANGE = "#f5a623"      # warnings / in progress

_PICS = []


def pic(path, w, h, desc, *body):
    _PICS.append(Picture(path, w, h, desc, "\n".join(body)))


# ---------------------------------------------------------------- primitives

def rect(x, y, w, h, fill="none", stroke=None, sw=1, rx=0):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    r = f' rx="{rx}"' if rx else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}"{r} fill="{fill}"{s}/>'


def circle(cx, cy, r, fill="none", stroke=None, sw=1):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{s}/>'


def path(d, fill="none", stroke=None, sw=1, cap="round", join="round", extra=""):
    s = (f' stroke="{stroke}" stroke-width="{sw}" stroke-linecap="{cap}"'
         f' stroke-linejoin="{join}"') if stroke else ""
    return f'<path d="{d}" fill="{fill}"{s}{extra}/>'


def line(x1, y1, x2, y2, stroke, sw=1, cap="round"):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}"'
            f' stroke-width="{sw}" stroke-linecap="{cap}"/>')


def text(x, y, s, size, fill, weight="bold", anchor="middle", family="DejaVu Sans"):
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}"'
            f' font-weight="{weight}" fill="{fill}" text-anchor="{anchor}">{s}</text>')


def group(transform, *body):
    return f'<g transform="{transform}">' + "".join(body) + "</g>"


# ------------------------------------------------------------ shared shapes

def cross(size, colour, sw=2, margin=None):
    """An X centred in a size x size square."""
    m = size * 0.28 if margin is None else margin
    a, b = m, size - m
    return (line(a, a, b, b, colour, sw) + line(b, a, a, b, colour, sw))


def info_mark(cx, cy, r, fill, mark):
    """Round badge with an 'i'."""
    k = r / 9.0
    return (circle(cx, cy, r, fill) +
            circle(cx, cy - 4.2 * k, 1.3 * k, mark) +
            rect(cx - 1.1 * k, cy - 1.6 * k, 2.2 * k, 7 * k, mark, rx=0.6 * k))


def question_mark(cx, cy, r, fill, mark, sw):
    k = r / 5.5
    d = (f"M{cx - 1.7 * k},{cy - 1.5 * k} "
         f"a{1.8 * k},{1.8 * k} 0 1 1 {2.6 * k},{1.6 * k} "
         f"c{-0.6 * k},{0.3 * k} {-0.9 * k},{0.6 * k} {-0.9 * k},{1.3 * k} v{0.3 * k}")
    return (circle(cx, cy, r, fill) + path(d, stroke=mark, sw=sw) +
            circle(cx, cy + 2.9 * k, 0.75 * k, mark))


def tick(points, colour, sw=2):
    d = "M" + " L".join(f"{x},{y}" for x, y in points)
    return path(d, stroke=colour, sw=sw)


def down_triangle(w, h, colour):
    return path(f"M0.5,0.5 L{w - 0.5},0.5 L{w / 2},{h - 0.5} Z", fill=colour)


def button_bg(w, h, fill, rx=3):
    return rect(0, 0, w, h, fill, rx=rx)



# ------------------------------------------------------------------ glyphs
# Outline glyphs on a 24 x 24 grid, drawn with the current stroke colour.
# Filled parts use the marker FILL, replaced by the colour when placed.

import math

FILL = "__FILL__"


def _gear():
    teeth, r_out, r_in = 8, 9.6, 7.2
    pts = []
    for k in range(teeth * 4):
        a = 2 * math.pi * k / (teeth * 4) - math.pi / 2
        r = r_out if (k % 4) in (0, 1) else r_in
        a += (math.pi / (teeth * 4)) * (-0.6 if k % 4 == 0 else 0.6 if k % 4 == 1 else
                                        0.35 if k % 4 == 2 else -0.35)
        pts.append((12 + r * math.cos(a), 12 + r * math.sin(a)))
    d = "M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in pts) + " Z"
    return f'<path d="{d}"/><circle cx="12" cy="12" r="3.2"/>'


def _snowflake():
    out = []
    for k in range(3):
        a = math.pi / 3 * k + math.pi / 2
        dx, dy = 9 * math.cos(a), 9 * math.sin(a)
        out.append(f'<line x1="{12 - dx:.2f}" y1="{12 - dy:.2f}" x2="{12 + dx:.2f}" y2="{12 + dy:.2f}"/>')
        for s in (1, -1):
            ex, ey = 12 + s * dx * 0.55, 12 + s * dy * 0.55
            outward = a if s == 1 else a + math.pi
            for t in (1, -1):
                b = outward + t * 0.8
                out.append(f'<line x1="{ex:.2f}" y1="{ey:.2f}" x2="{ex + 3.3 * math.cos(b):.2f}" '
                           f'y2="{ey + 3.3 * math.sin(b):.2f}"/>')
    return "".join(out)


GLYPHS = {
    "printer": '<path d="M6.5 8.5V3.5h11v5"/>'
               '<path d="M6.5 17h-2a2 2 0 0 1-2-2v-4.5a2 2 0 0 1 2-2h15a2 2 0 0 1 2 2V15a2 2 0 0 1-2 2h-2"/>'
               '<rect x="6.5" y="13.5" width="11" height="7"/><circle cx="17.5" cy="11.5" r="0.6" fill="__FILL__"/>',
    "truck": '<path d="M4.5 16.5h-2v-11h11v11"/><path d="M8.5 16.5H15"/><path d="M13.5 9h4l3.5 3.5v4h-2"/>'
             '<circle cx="6.5" cy="16.5" r="2"/><circle cx="17" cy="16.5" r="2"/>',
    "toolbox": '<rect x="2.5" y="7.5" width="19" height="13" rx="2"/><path d="M8.5 7.5V4.5h7v3"/>'
               '<path d="M2.5 13h7.5M14 13h7.5"/><rect x="10" y="11.5" width="4" height="3.5" rx="0.8"/>',
    "gear": _gear(),
    "user": '<circle cx="12" cy="8" r="4.2"/><path d="M3.8 21c0-4.6 3.7-7.4 8.2-7.4s8.2 2.8 8.2 7.4"/>',
    "lock": '<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>'
            '<path d="M12 14.5v2.5"/>',
    "pencil": '<path d="M4 20h4L19.5 8.5l-4-4L4 16z"/><path d="M13 7l4 4"/>',
    "plane": '<path d="M21 3L3 10.5l7 3 3 7.5z"/><path d="M10 13.5L21 3"/>',
    "undo": '<path d="M9 4.5L4.5 9 9 13.5"/><path d="M4.5 9h10a5.5 5.5 0 0 1 0 11H9"/>',
    "trash": '<path d="M3.5 6h17"/><path d="M9 6V3.5h6V6"/><path d="M5.5 6l1 15h11l1-15"/>'
             '<path d="M10 10v7M14 10v7"/>',
    "copy": '<rect x="8.5" y="8.5" width="12.5" height="12.5" rx="2"/>'
            '<path d="M15.5 8.5V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v8.5a2 2 0 0 0 2 2h3.5"/>',
    "box": '<path d="M3 7.2l9-4.2 9 4.2v9.6l-9 4.2-9-4.2z"/><path d="M3 7.2l9 4.2 9-4.2"/><path d="M12 11.4V21"/>',
    "forward": '<path d="M14 4.5l6 6-6 6"/><path d="M20 10.5H10a6 6 0 0 0-6 6v3"/>',
    "sendback": '<path d="M10 4.5l-6 6 6 6"/><path d="M4 10.5h10a6 6 0 0 1 6 6v3"/>',
    "history": '<circle cx="12" cy="12" r="9"/><path d="M12 6.5V12l3.8 2.3"/>',
    "card": '<rect x="2.5" y="5" width="19" height="14" rx="2"/><path d="M2.5 9.8h19" stroke-width="2.6"/>'
            '<path d="M6 15h4"/>',
    "addrbook": '<rect x="5.5" y="2.5" width="15" height="19" rx="2"/><circle cx="13" cy="9.5" r="2.6"/>'
                '<path d="M9 17c.6-2.3 2.2-3.4 4-3.4s3.4 1.1 4 3.4"/><path d="M3.5 7h4M3.5 12h4M3.5 17h4"/>',
    "import": '<path d="M12 3v11"/><path d="M7.5 9.5L12 14l4.5-4.5"/>'
              '<path d="M3.5 15v4a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-4"/>',
    "upload": '<path d="M12 15V3.5"/><path d="M7.5 8L12 3.5 16.5 8"/>'
              '<path d="M3.5 15v4a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-4"/>',
    "download": '<path d="M12 3v12"/><path d="M7 10.5l5 4.5 5-4.5"/><path d="M4.5 20.5h15"/>',
    "search": '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>',
    "zoom": '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/><path d="M7.5 10.5h6M10.5 7.5v6"/>',
    "doc": '<path d="M5.5 2.5h9l4.5 4.5v14.5H5.5z"/><path d="M14.5 2.5V7H19"/>',
    "sheet": '<path d="M5.5 2.5h9l4.5 4.5v14.5H5.5z"/><path d="M14.5 2.5V7H19"/>'
             '<path d="M8.5 11h7.5v7H8.5zM8.5 14.5h7.5M12.2 11v7"/>',
    "docplus": '<path d="M5.5 2.5h9l4.5 4.5v14.5H5.5z"/><path d="M14.5 2.5V7H19"/><path d="M9 14h6.5M12.2 10.8v6.4"/>',
    "docback": '<path d="M5.5 2.5h9l4.5 4.5v14.5H5.5z"/><path d="M14.5 2.5V7H19"/>'
               '<path d="M15.5 16.5H9.5"/><path d="M11.8 14l-2.5 2.5 2.5 2.5"/>',
    "pin": '<path d="M12 21.5s-7-6.2-7-11.7a7 7 0 0 1 14 0c0 5.5-7 11.7-7 11.7z"/><circle cx="12" cy="9.6" r="2.5"/>',
    "warning": '<path d="M12 3.5l9.5 16.5h-19z"/><path d="M12 9.5v4.5"/><circle cx="12" cy="17" r="0.9" fill="__FILL__"/>',
    "checkcircle": '<circle cx="12" cy="12" r="9"/><path d="M7.5 12.3l3.2 3.2 5.8-6.5"/>',
    "xcircle": '<circle cx="12" cy="12" r="9"/><path d="M8.8 8.8l6.4 6.4M15.2 8.8l-6.4 6.4"/>',
    "clockcircle": '<circle cx="12" cy="12" r="9"/><path d="M12 7v5.3l3.5 2"/>',
    "house": '<path d="M3 11l9-7.5 9 7.5"/><path d="M5.5 9.2V20.5h13V9.2"/><path d="M10 20.5v-5.5h4v5.5"/>',
    "merge": '<path d="M6 3v4.5c0 3.5 6 4.5 6 9V21"/><path d="M18 3v4.5c0 3.5-6 4.5-6 9"/>',
    "play": '<circle cx="12" cy="12" r="9"/><path d="M10 8.3l6 3.7-6 3.7z" fill="__FILL__"/>',
    "chevron_right": '<path d="M9 5l7 7-7 7"/>',
    "chevron_down": '<path d="M5 9l7 7 7-7"/>',
    "headset": '<path d="M4 15.5V12a8 8 0 0 1 16 0v3.5"/><rect x="3" y="13.5" width="4.5" height="7" rx="1.5" fill="__FILL__"/>'
               '<rect x="16.5" y="13.5" width="4.5" height="7" rx="1.5" fill="__FILL__"/>',
    "chat": '<path d="M3.5 4.5h17v12h-9.5l-4.5 4v-4h-3z"/><path d="M7.5 9h9M7.5 12.5h6"/>',
    "globe": '<circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/><path d="M3 12h18"/>',
    "language": '<rect x="2.5" y="3" width="11.5" height="10" rx="2"/><path d="M5.5 10.8l2.7-5.8 2.7 5.8M6.5 8.8h3.4"/>'
                '<path d="M14 10.5h5.5a2 2 0 0 1 2 2V19a2 2 0 0 1-2 2H12a2 2 0 0 1-2-2v-3"/><path d="M13.5 15.5h4.5M13.5 18.3h3"/>',
    "info": '<circle cx="12" cy="12" r="9"/><path d="M12 11v6"/><circle cx="12" cy="7.6" r="0.9" fill="__FILL__"/>',
    "eye": '<path d="M2 12s3.6-6.5 10-6.5S22 12 22 12s-3.6 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>',
    "eye_closed": '<path d="M3 9.5c2.2 3 5.4 5 9 5s6.8-2 9-5"/>'
                  '<path d="M5.3 12.5l-1.8 2.4M9.3 14.2l-.8 2.8M14.7 14.2l.8 2.8M18.7 12.5l1.8 2.4"/>',
    "receipt": '<path d="M5 3h14v18l-2.3-1.5-2.3 1.5-2.4-1.5-2.4 1.5-2.3-1.5L5 21z"/>'
               '<path d="M8.5 8h7M8.5 12h7M8.5 16h4"/>',
    "yen": '<circle cx="12" cy="12" r="9"/><path d="M8.5 6.8l3.5 5 3.5-5M12 11.8v6M9 12.8h6M9 15.6h6"/>',
    "map": '<path d="M3 6l6-3 6 3 6-3v15l-6 3-6-3-6 3z"/><path d="M9 3v15M15 6v15"/>',
    "idcard": '<rect x="2.5" y="4.5" width="19" height="15" rx="2"/><circle cx="8.5" cy="10.5" r="2.2"/>'
              '<path d="M5.3 16.3c.5-1.7 1.7-2.6 3.2-2.6s2.7.9 3.2 2.6"/><path d="M14 10h4.5M14 14h4.5"/>',
    "grab": '<path d="M12 3v9.5"/><path d="M8 8.5l4 4 4-4"/><path d="M4 17h16M4 21h16"/>',
    "people": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20.5c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/>'
              '<circle cx="17" cy="9" r="2.7"/><path d="M17.2 14c2.6 0 4.3 1.9 4.3 4.6"/>',
    "weight": '<circle cx="12" cy="5.5" r="2.3"/><path d="M6.5 8.5h11l3 12h-17z"/>',
    "chart": '<rect x="2.5" y="3.5" width="19" height="13.5" rx="2"/><path d="M6.5 13l3.5-3.5 3 2.5 4.5-5"/>'
             '<path d="M12 17v4M8 21h8"/>',
    "scan": '<path d="M3 8V5a2 2 0 0 1 2-2h3M16 3h3a2 2 0 0 1 2 2v3M21 16v3a2 2 0 0 1-2 2h-3M8 21H5a2 2 0 0 1-2-2v-3"/>'
            '<path d="M3 12h18"/>',
    "printerplus": '<path d="M6.5 8.5V3.5h7.5"/>'
                   '<path d="M6.5 17h-2a2 2 0 0 1-2-2v-4.5a2 2 0 0 1 2-2h15a2 2 0 0 1 2 2V15a2 2 0 0 1-2 2h-2"/>'
                   '<rect x="6.5" y="13.5" width="11" height="7"/><path d="M19 1.5v5M16.5 4h5"/>',
    "store": '<path d="M3 9.5l2-6h14l2 6z"/><path d="M5 9.5v11h14v-11"/><path d="M10 20.5v-6h4v6"/>',
    "list": '<path d="M8.5 6h12M8.5 12h12M8.5 18h12"/><circle cx="4" cy="6" r="1" fill="__FILL__"/>'
            '<circle cx="4" cy="12" r="1" fill="__FILL__"/><circle cx="4" cy="18" r="1" fill="__FILL__"/>',
    "clipboard": '<path d="M8.5 4h-2a2 2 0 0 0-2 2v13.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V6a2 2 0 0 0-2-2h-2"/>'
                 '<rect x="8.5" y="2.5" width="7" height="3.5" rx="1"/>'
                 '<path d="M8 11h8M8 14.5h8M8 18h5"/>',
    "sender": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20.5c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/>'
              '<path d="M18.5 13V3.5M15.5 6.5l3-3 3 3"/>',
    "receiver": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20.5c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/>'
                '<path d="M18.5 3.5V13M15.5 10l3 3 3-3"/>',
    "bolt": '<path d="M13.5 2L4.5 13.5h6.5l-1 8.5 9-11.5h-6.5z" fill="__FILL__"/>',
    "minus": '<path d="M5 12h14"/>',
    "square": '<rect x="5" y="5" width="14" height="14" rx="1"/>',
    "restore": '<rect x="4" y="8" width="12" height="12" rx="1"/><path d="M8 8V4h12v12h-4"/>',
    "close": '<path d="M5.5 5.5l13 13M18.5 5.5l-13 13"/>',
    "plus": '<path d="M12 5v14M5 12h14"/>',
    "tick": '<path d="M5 12.5l4.5 4.5 9.5-10"/>',
    "phone": '<path d="M7.5 3L4.5 6c0 7.5 6 13.5 13.5 13.5l3-3-4-3.5-2.2 1.6c-3-1.2-5.2-3.4-6.4-6.4L10 6z"/>',
    "crab": '<ellipse cx="12" cy="14.5" rx="6.5" ry="4.2"/><path d="M7 11.5L5 8M17 11.5L19 8"/>'
            '<path d="M3 6.5a2.5 2.5 0 0 1 4-2.5L5 8zM21 6.5a2.5 2.5 0 0 0-4-2.5L19 8z" fill="__FILL__"/>'
            '<path d="M5.7 15.5l-3.2 1.5M6 18l-2.5 2.5M18.3 15.5l3.2 1.5M18 18l2.5 2.5"/>',
    "snowflake": _snowflake(),
    "glass": '<path d="M7 3h10l-.8 6.5a4.2 4.2 0 0 1-8.4 0z"/><path d="M12 14v6.5M8 21h8"/>',
    "medcross": '<path d="M9.3 3h5.4v6.3H21v5.4h-6.3V21H9.3v-6.3H3V9.3h6.3z"/>',
    "calendar": '<rect x="3" y="5" width="18" height="16" rx="2"/><path d="M3 10h18M8 3v4M16 3v4"/>'
                '<path d="M7.5 14h2M11 14h2M14.5 14h2M7.5 17.5h2M11 17.5h2"/>',
    "cloud": '<path d="M7 18.5a4.6 4.6 0 0 1-.6-9.2 6 6 0 0 1 11.6 1.7 3.8 3.8 0 0 1-.3 7.5z"/>',
    "arrows_lr": '<path d="M3 12h18M7 8l-4 4 4 4M17 8l4 4-4 4"/>',
    "hand": '<path d="M9 11.5V4.8a1.6 1.6 0 0 1 3.2 0v5.7l5.6.9c1.6.3 2.6 1.7 2.4 3.3l-.8 4.8a2.5 2.5 0 0 1-2.5 2H12a3 3 0 0 1-2.3-1.1l-4.5-5.3a1.6 1.6 0 0 1 2.3-2.2z" fill="__BG__"/>',
}


def glyph(name, x, y, size, colour, sw=2.0, bg="none"):
    """Places a glyph at (x, y) scaled to size x size pixels."""
    body = GLYPHS[name].replace(FILL, colour).replace("__BG__", bg)
    k = size / 24.0
    return (f'<g transform="translate({x},{y}) scale({k:.4f})" fill="none" stroke="{colour}" '
            f'stroke-width="{sw}" stroke-linecap="round" stroke-linejoin="round">{body}</g>')


def icon(name, size, colour, sw=None, pad=0):
    """A glyph filling a size x size picture (optionally with padding)."""
    if sw is None:
        sw = 2.0 if size >= 20 else 2.2
    inner = size - 2 * pad
    return glyph(name, pad, pad, inner, colour, sw)


def disc_icon(name, size, bg, fg=WHITE, scale=0.55, sw=2.2):
    g = size * scale
    return circle(size / 2, size / 2, size / 2, bg) + glyph(name, (size - g) / 2, (size - g) / 2, g, fg, sw, bg)


def tile_icon(name, size, bg, fg=WHITE, scale=0.56, rx=None, sw=2.0):
    g = size * scale
    rx = size * 0.22 if rx is None else rx
    return rect(0, 0, size, size, bg, rx=rx) + glyph(name, (size - g) / 2, (size - g) / 2, g, fg, sw, bg)


# ------------------------------------------------------- larger compositions

def bars(x, y, widths, h, colour, gap):
    """Stacked rounded bars standing for lines of text."""
    out = []
    for i, w in enumerate(widths):
        out.append(rect(x, y + i * (h + gap), w, h, colour, rx=h / 2))
    return "".join(out)


def barcode(x, y, w, h, colour="#000000", seed=7):
    out, cx, k = [], x, seed
    while cx < x + w - 3:
        k = (k * 1103515245 + 12345) & 0x7fffffff
        bw = 1 + (k >> 8) % 3
        gap = 1 + (k >> 12) % 2
        out.append(f'<rect x="{cx}" y="{y}" width="{bw}" height="{h}" fill="{colour}"/>')
        cx += bw + gap
    return "".join(out)


def qr_block(x, y, size, colour="#000000", seed=3):
    n = 11
    cell = size / n
    out, k = [], seed
    for r in range(n):
        for c in range(n):
            finder = (r < 3 and c < 3) or (r < 3 and c >= n - 3) or (r >= n - 3 and c < 3)
            k = (k * 1103515245 + 12345) & 0x7fffffff
            on = finder and not (r % (n - 3) == 1 and c % (n - 3) == 1) or (not finder and (k >> 10) % 2)
            if on:
                out.append(f'<rect x="{x + c * cell:.2f}" y="{y + r * cell:.2f}" width="{cell:.2f}" '
                           f'height="{cell:.2f}" fill="{colour}"/>')
    return "".join(out)


def waybill_sample(w, h, parts, variant):
    """A sample label page: frame, barcode, text lines, parts split by dashed lines.
    variant: 'kx' (with brand block), 'nm' (masked personal data), 'overseas', 'pharma'."""
    ink, soft = "#222222", "#b8b8b8"
    out = [rect(0, 0, w, h, WHITE), rect(3.5, 3.5, w - 7, h - 7, "none", ink, 2)]
    first = (h - 7) * (0.6 if parts == 2 else 0.45)
    part_h = (h - 7 - first) / max(1, parts - 1)
    x0, iw = 12, w - 24
    # header: brand block and barcode
    if variant in ("kx", "overseas", "pharma"):
        out.append(rect(x0, 12, iw * 0.3, 26, ink, rx=3))
        out.append(text(x0 + iw * 0.15, 31, {"kx": "KX", "overseas": "INTL", "pharma": "MED"}[variant],
                        17, WHITE))
    else:
        out.append(rect(x0, 12, iw * 0.3, 26, "none", soft, 2, rx=3))
    out.append(barcode(x0 + iw * 0.36, 12, iw * 0.62, 34, ink))
    # route code
    out.append(rect(x0, 58, iw * 0.55, 30, ink, rx=2))
    if variant == "pharma":
        out.append(glyph("medcross", x0 + iw * 0.7, 52, 40, RED, 2.4))
    elif variant == "overseas":
        out.append(glyph("globe", x0 + iw * 0.7, 52, 40, BLUE, 2.2))
    else:
        out.append(rect(x0 + iw * 0.7, 54, iw * 0.26, 38, "none", ink, 2))
    # receiver and sender blocks
    y = 104
    for label_rows in (3, 2):
        out.append(rect(x0, y, 18, 18, ink, rx=2))
        lines = [iw * 0.8, iw * 0.62, iw * 0.7][:label_rows]
        if variant == "nm":
            out.append(bars(x0 + 26, y + 2, [iw * 0.3], 7, "#555555", 7))
            out.append(text(x0 + 26 + iw * 0.34, y + 11, "***", 14, "#555555", anchor="start"))
            out.append(bars(x0 + 26, y + 16, lines[1:], 7, soft, 7))
        else:
            out.append(bars(x0 + 26, y + 2, lines, 7, soft, 7))
        y += 14 * label_rows + 16
    qr = min(70, first - (y - 3.5) - 10)
    if qr >= 30:
        out.append(qr_block(x0, y, qr, ink))
        out.append(bars(x0 + qr + 12, y + 4, [iw * 0.45, iw * 0.38, iw * 0.42], 7, soft, 8))
    # further parts
    py = 3.5 + first
    for p in range(1, parts):
        out.append(line(8, py, w - 8, py, ink, 1.5, cap="butt").replace("/>", ' stroke-dasharray="6 4"/>'))
        ph = part_h if p < parts - 1 else (h - 3.5 - py)
        out.append(barcode(x0, py + 10, iw * 0.55, 24, ink, seed=11 + p))
        out.append(bars(x0, py + 44, [iw * 0.7, iw * 0.5, iw * 0.6][: max(1, int((ph - 50) // 16))], 7, soft, 9))
        py += ph
    return "".join(out)


def main_window_mock(page):
    """A schematic main window of 1070 x 721 pixels for the newcomer guide."""
    W, H = 1070, 721
    out = [rect(0, 0, W, H, "#f4f6f9"), rect(0, 0, W, 105, BLUE)]
    out.append(rect(27, 36, 114, 45, WHITE, rx=6))
    out.append(glyph("box", 35, 44, 28, BLUE, 2.4))
    out.append(text(104, 68, "KX", 22, BLUE))
    tabs = ["printer", "truck", "toolbox", "gear"]
    sel = {"delivery": 0, "monitor": 1, "tools": 2, "settings": 3}[page]
    for i, g in enumerate(tabs):
        tx = 164 + 108 * i
        if i == sel:
            out.append(rect(tx, 31, 108, 74, "#ffffff", rx=0).replace('fill="#ffffff"', 'fill="#ffffff" fill-opacity="0.18"'))
            out.append(rect(tx, 101, 108, 4, WHITE))
        out.append(glyph(g, tx + 34, 36, 40, WHITE, 2))
        out.append(rect(tx + 30, 84, 48, 8, WHITE, rx=4))
    # window buttons and account
    for i, g in enumerate(["minus", "square", "close"]):
        out.append(glyph(g, 990 + 26 * i, 7, 16, WHITE, 2.2))
    out.append(rect(820, 5, 150, 20, "#ffffff").replace('fill="#ffffff"', 'fill="#ffffff" fill-opacity="0.2"') )
    # help button
    out.append(assist_button(958, 61, "#ffffff", 0.0, outline=True))
    if page == "delivery":
        out.append(rect(10, 114, 1050, 36, WHITE, rx=3))
        out.append(bars(22, 127, [120], 10, LINE, 0))
        for i in range(3):
            out.append(rect(935 + 42 * i, 119, 36, 26, BLUE if i == 0 else WHITE, LINE if i else None, 1, rx=3))
        out.append(rect(10, 160, 1050, 110, WHITE, rx=3))
        for r in range(3):
            for c in range(4):
                out.append(bars(30 + 255 * c, 178 + 30 * r, [60], 9, "#cccccc", 0))
                out.append(rect(100 + 255 * c, 172 + 30 * r, 150, 22, WHITE, LINE, 1, rx=3))
        out.append(rect(10, 280, 1050, 430, WHITE, rx=3))
        out.append(rect(10, 280, 1050, 34, "#eef4fb"))
        for r in range(11):
            yy = 322 + 34 * r
            out.append(rect(24, yy + 8, 14, 14, WHITE, "#bbbbbb", 1, rx=2))
            out.append(bars(60, yy + 11, [140], 8, "#dddddd", 0))
            out.append(bars(260, yy + 11, [90], 8, "#dddddd", 0))
            out.append(bars(420, yy + 11, [200], 8, "#dddddd", 0))
            out.append(bars(700, yy + 11, [80], 8, GREEN if r % 3 else ORANGE, 0))
            out.append(line(10, yy + 33.5, 1060, yy + 33.5, "#eeeeee", 1, cap="butt"))
    elif page == "monitor":
        colours = [BLUE, BLUE, ORANGE, GREEN, RED]
        glyphs = ["box", "truck", "house", "checkcircle", "warning"]
        for i in range(5):
            tx = 10 + 212 * i
            out.append(rect(tx, 114, 200, 160, WHITE, rx=4))
            out.append(disc_icon(glyphs[i], 56, colours[i]).replace("<circle", f'<circle transform="translate({tx + 20},{140})"', 1)
                       if False else group(f"translate({tx + 20},140)", disc_icon(glyphs[i], 56, colours[i])))
            out.append(rect(tx + 100, 150, 60, 22, DARK, rx=3))
            out.append(bars(tx + 100, 184, [70], 9, "#cccccc", 0))
            out.append(rect(tx + 20, 226, 160, 30, WHITE, LINE, 1, rx=3))
        out.append(rect(10, 284, 1050, 426, WHITE, rx=3))
        for r in range(12):
            out.append(bars(30, 300 + 34 * r, [180, ], 8, "#dddddd", 0))
            out.append(bars(300, 300 + 34 * r, [380], 8, "#e6e6e6", 0))
    elif page == "tools":
        out.append(rect(10, 114, 1050, 596, WHITE, rx=3))
        names = ["scan", "chart", "printer", "receipt", "map", "yen", "idcard", "people", "grab", "docback", "weight", "printerplus"]
        for i, g in enumerate(names):
            tx, ty = 40 + 250 * (i % 4), 140 + 140 * (i // 4)
            out.append(rect(tx, ty, 230, 110, "#f7f9fc", LINE, 1, rx=4))
            out.append(group(f"translate({tx + 18},{ty + 27})", tile_icon(g, 56, BLUE)))
            out.append(bars(tx + 90, ty + 35, [90, 110, 70], 9, "#cccccc", 8))
    else:
        out.append(rect(0, 105, 200, 616, WHITE))
        items = ["card", "addrbook", "import", "printer", "gear"]
        for i, g in enumerate(items):
            yy = 125 + 46 * i
            if i == 0:
                out.append(rect(0, yy - 8, 200, 40, "#eef4fb"))
                out.append(rect(0, yy - 8, 4, 40, BLUE))
            out.append(glyph(g, 24, yy + 2, 20, BLUE, 2))
            out.append(bars(56, yy + 8, [100], 9, "#cccccc", 0))
        out.append(rect(210, 114, 850, 596, WHITE, rx=3))
        for i in range(6):
            tx, ty = 240 + 240 * (i % 3), 150 + 180 * (i // 3)
            out.append(rect(tx, ty, 210, 150, "#f7f9fc", LINE, 1, rx=4))
            out.append(glyph("card", tx + 80, ty + 30, 50, BLUE, 2))
            out.append(bars(tx + 40, ty + 100, [130], 9, "#cccccc", 0))
    return "".join(out)


def assist_button(x, y, fill, opacity, outline=False):
    """The help button face, 100 x 24, for the blue title area."""
    parts = []
    if outline:
        parts.append(f'<rect x="{x + 0.5}" y="{y + 0.5}" width="99" height="23" rx="11.5" fill="#ffffff" '
                     f'fill-opacity="0.12" stroke="#ffffff" stroke-width="1"/>')
    else:
        parts.append(f'<rect x="{x}" y="{y}" width="100" height="24" rx="12" fill="{fill}" fill-opacity="{opacity}"/>')
    parts.append(group(f"translate({x + 6},{y + 4})", question_mark(8, 8, 7.5, "none", WHITE, 1.5)
                       .replace('fill="none"/>', 'fill="none" stroke="#ffffff" stroke-width="1.2"/>', 1)))
    return "".join(parts)


def darken(body, alpha=0.55):
    return body + f'<rect x="0" y="0" width="100%" height="100%" fill="#000000" fill-opacity="{alpha}"/>'


def crop(body, x, y):
    return group(f"translate({-x},{-y})", body)


def curved_arrow(w, h, sx, sy, ex, ey, bend):
    """White dashed curved arrow from (sx, sy) to (ex, ey) with an arrow head."""
    mx, my = (sx + ex) / 2, (sy + ey) / 2
    cx, cy = mx + bend * (ey - sy), my - bend * (ex - sx)
    ang = math.atan2(ey - cy, ex - cx)
    hl = 14
    a1, a2 = ang + math.pi - 0.45, ang + math.pi + 0.45
    head = (f"M{ex + hl * math.cos(a1):.1f},{ey + hl * math.sin(a1):.1f} L{ex},{ey} "
            f"L{ex + hl * math.cos(a2):.1f},{ey + hl * math.sin(a2):.1f}")
    return (path(f"M{sx},{sy} Q{cx:.1f},{cy:.1f} {ex},{ey}", stroke=WHITE, sw=3,
                 extra=' stroke-dasharray="8 6"') + path(head, stroke=WHITE, sw=3))


# ================================================================ pictures
# ---- shared dialog furniture

pic("images/settings/info.png", 20, 20,
    "information badge: blue disc with a white 'i' and a white rim (title bars, notice rows)",
    circle(10, 10, 9.25, WHITE),
    info_mark(10, 10, 8, BLUE, WHITE))

pic("show_setting/show_setting/close.png", 16, 16,
    "close cross, white, for the blue title bars",
    cross(16, WHITE, sw=2, margin=3.5))

pic("settings/login/settings/close.png", 16, 16,
    "close cross, white, for the blue title bar of the login settings dialog",
    cross(16, WHITE, sw=2, margin=3.5))

pic("images/new_hand_order/close.png", 9, 9,
    "small white close cross for 30 x 30 title-bar buttons",
    cross(9, WHITE, sw=1.5, margin=1))

pic("show_setting/show_setting/gray_bt.png", 126, 38,
    "grey rounded button face (secondary dialog button, white text)",
    button_bg(126, 38, "#b5b5b5"))

pic("show_setting/show_setting/hover_bt.png", 126, 38,
    "blue rounded button face (default dialog button, white text)",
    button_bg(126, 38, BLUE))

pic("im_export/im_export/save.png", 140, 35,
    "blue rounded button face for the import dialogs (white text)",
    button_bg(140, 35, BLUE))

pic("images/assist/question.png", 11, 11,
    "help mark: small grey disc with a white question mark",
    question_mark(5.5, 5.5, 5.5, GREY, WHITE, 1.2))

pic("images/main/downArrow.png", 10, 6,
    "combo-box drop-down arrow: small dark-grey triangle pointing down",
    down_triangle(10, 6, MID))

pic("images/main/down_arrow_gray.png", 10, 6,
    "combo-box drop-down arrow: small light-grey triangle pointing down",
    down_triangle(10, 6, GREY))

pic("settings/login/settings/down.png", 10, 6,
    "combo-box drop-down arrow of the login settings dialog (grey triangle)",
    down_triangle(10, 6, GREY))

pic("show_setting/show_setting/check.png", 16, 16,
    "ticked box: blue rounded square with a white tick",
    rect(1, 1, 14, 14, BLUE, rx=2), tick([(4.2, 8.2), (7, 11), (11.8, 5.5)], WHITE, 1.8))

pic("show_setting/show_setting/uncheck.png", 16, 16,
    "empty box: white rounded square with a grey border",
    rect(1.5, 1.5, 13, 13, WHITE, GREY, 1, rx=2))

pic("login/login/login/checked.png", 14, 14,
    "ticked box (remember password): blue rounded square with a white tick",
    rect(0.5, 0.5, 13, 13, BLUE, rx=2), tick([(3.5, 7.2), (6, 9.7), (10.5, 4.6)], WHITE, 1.6))

pic("login/login/login/unchecked.png", 14, 14,
    "empty box (remember password): white rounded square with a grey border",
    rect(0.5, 0.5, 13, 13, WHITE, "#b2b2b2", 1, rx=2))

pic("settings/login/settings/checked.png", 14, 14,
    "selected radio button: blue ring with a blue dot",
    circle(7, 7, 6.3, WHITE, BLUE, 1.2), circle(7, 7, 3.2, BLUE))

pic("settings/login/settings/unchecked.png", 14, 14,
    "unselected radio button: grey ring",
    circle(7, 7, 6.3, WHITE, "#b2b2b2", 1.2))

pic("show_setting/show_setting/seprator.png", 720, 1,
    "thin light-grey separator line",
    rect(0, 0, 720, 1, LINE))

# ---- title-bar icons (white, shown at 20 x 20 on the blue bars)

for path_, g, what in [
    ("images/assist/assist.png", "headset", "headset (help and feedback)"),
    ("images/feedback/feedback.png", "chat", "speech bubble (feedback result)"),
    ("images/monitor/location.png", "pin", "location pin (route tracking)"),
    ("show_setting/show_setting/setting.png", "gear", "gear (display settings)"),
    ("show_setting/show_setting/printIcon.png", "printer", "printer (print waybills)"),
    ("show_setting/show_setting/card_manager.png", "card", "card (monthly card, print check)"),
    ("show_setting/show_setting/sender_pop.png", "sender", "person with an up arrow (sender)"),
    ("show_setting/show_setting/receiver_pop.png", "receiver", "person with a down arrow (receiver)"),
    ("message_box/message_box/setting.png", "lock", "padlock (permission check)"),
    ("settings/login/settings/settings.png", "gear", "gear (system settings)"),
    ("im_export/im_export/wnd_logo.png", "import", "tray with an arrow in (batch import)"),
]:
    pic(path_, 20, 20, "title-bar icon, white: " + what, glyph(g, 1, 1, 18, WHITE, 2.1, BLUE))

# ---- main window: title bar, tabs, window buttons

for path_, g, what in [
    ("images/main/printer.png", "printer", "printer (delivery tab)"),
    ("images/main/monitor.png", "truck", "lorry (monitor tab; also a title-bar icon)"),
    ("images/main/tool.png", "toolbox", "toolbox (tool tab)"),
    ("images/main/settings.png", "gear", "gear (settings tab)"),
]:
    pic(path_, 48, 48, "main tab picture, white outline: " + what, glyph(g, 4, 4, 40, WHITE, 1.8, BLUE))

pic("images/main/selected.png", 92, 74,
    "selected-tab marker: translucent white panel with a white bar along the bottom",
    '<rect x="0" y="0" width="92" height="74" fill="#ffffff" fill-opacity="0.18"/>',
    rect(0, 71, 92, 3, WHITE))

pic("images/main/min_main.png", 16, 16, "window button, white: minimise bar", glyph("minus", 0, 0, 16, WHITE, 2.6))
pic("images/main/max_main.png", 16, 16, "window button, white: maximise square", glyph("square", 0, 0, 16, WHITE, 2.4))
pic("images/main/reback_wind.png", 16, 16, "window button, white: restore (two squares)", glyph("restore", 0, 0, 16, WHITE, 2.3))
pic("images/main/close_main.png", 16, 16, "window button, white: close cross", cross(16, WHITE, sw=2, margin=3.5))

pic("images/main/logo.ico", 32, 32,
    "program icon: blue rounded square with a white parcel",
    rect(0, 0, 32, 32, BLUE, rx=7), glyph("box", 5, 5, 22, WHITE, 2.2, BLUE))

pic("login/login/login/brisklet.png", 114, 45,
    "brand logo: white rounded plate with a blue parcel and the letters KX",
    rect(0, 0, 114, 45, WHITE, rx=6), glyph("box", 10, 8, 29, BLUE, 2.4, WHITE),
    text(77, 32, "KX", 24, BLUE))

pic("register/login/register/brisklet.png", 114, 45,
    "brand logo (registration dialogs): blue parcel and the letters KX",
    rect(0, 0, 114, 45, WHITE, rx=6), glyph("box", 10, 8, 29, BLUE, 2.4, WHITE),
    text(77, 32, "KX", 24, BLUE))

pic("images/assist/assist-normal.png", 100, 24,
    "help button face, normal: white outline pill with a question mark on the left (blue title area)",
    assist_button(0, 0, WHITE, 0, outline=True))
pic("images/assist/assist-hover.png", 100, 24,
    "help button face, hovered: lighter translucent pill with a question mark",
    assist_button(0, 0, WHITE, 0.3))
pic("images/assist/assist-clicked.png", 100, 24,
    "help button face, pressed: dark-blue pill with a question mark",
    assist_button(0, 0, BLUE_DARK, 1.0))

pic("images/main/user_default_icon.png", 128, 128,
    "default user picture: grey person on a light-blue square",
    rect(0, 0, 128, 128, BLUE_LIGHT), circle(64, 50, 22, "#a9c7e8"),
    path("M22 128c0-26 19-42 42-42s42 16 42 42z", fill="#a9c7e8"))

for i, (start, alpha) in enumerate([(0, 1.0), (45, 1.0)], start=1):
    segs = []
    for k in range(8):
        a = math.radians(start + 45 * k)
        op = 0.25 + 0.75 * (k / 7.0)
        x1, y1 = 64 + 26 * math.cos(a), 64 + 26 * math.sin(a)
        x2, y2 = 64 + 46 * math.cos(a), 64 + 46 * math.sin(a)
        segs.append(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{BLUE}" '
                    f'stroke-opacity="{op:.2f}" stroke-width="10" stroke-linecap="round"/>')
    pic(f"images/main/load{i}.png", 128, 128,
        f"busy indicator, frame {i} of 2: ring of eight blue strokes fading round "
        f"(frame 2 turned by 45 degrees)", "".join(segs))

# ---- list-page buttons (16 x 16; _n blue on white buttons, _h white on the blue hover fill)

for name, g in [("edit", "pencil"), ("submit", "plane"), ("delete", "trash"), ("copy", "copy"),
                ("collected", "box"), ("unsubmit", "undo")]:
    pic(f"images/main/icon_{name}_n.png", 16, 16, f"button icon, blue: {g}", glyph(g, 0, 0, 16, BLUE, 2.2))
    pic(f"images/main/icon_{name}_h.png", 16, 16, f"button icon, white (hovered): {g}", glyph(g, 0, 0, 16, WHITE, 2.2, BLUE))

for name, g, what in [("forward", "forward", "arrow curving forward"), ("sendback", "sendback", "arrow curving back"),
                      ("change", "history", "clock (change record)")]:
    pic(f"images/main/{name}.png", 16, 16, f"button icon, blue: {what}", glyph(g, 0, 0, 16, BLUE, 2.2))
    pic(f"images/main/{name}-select.png", 16, 16, f"button icon, white (hovered): {what}",
        glyph(g, 0, 0, 16, WHITE, 2.2, BLUE))

pic("images/new_hand_order/merge.png", 16, 16, "button icon, blue: two lines merging (merge orders)",
    glyph("merge", 0, 0, 16, BLUE, 2.2))
pic("images/new_hand_order/merge2.png", 16, 16, "button icon, white: two lines merging (hovered; merge-result title bar)",
    glyph("merge", 0, 0, 16, WHITE, 2.2, BLUE))

for i, (g, colour, what) in enumerate([
        ("clipboard", BLUE, "orders"), ("plane", ORANGE, "not submitted"), ("printer", GREY, "not printed"),
        ("checkcircle", GREEN, "printed"), ("undo", RED, "cancelled")], start=1):
    pic(f"images/main/icon_table_title{i}.png", 20, 20,
        f"order-count badge: {what} (white glyph on a coloured disc)", disc_icon(g, 20, colour, scale=0.62, sw=2.4))

pic("images/main/higer_express.png", 16, 16,
    "higher-express mark: orange lightning bolt", glyph("bolt", 0, 0, 16, ORANGE, 1.2))

pic("images/new_hand_order/topbar.png", 64, 60,
    "title-bar background tile of the order dialogs: plain primary blue",
    rect(0, 0, 64, 60, BLUE), rect(0, 59, 64, 1, BLUE_DARK))

pic("images/new_hand_order/new_add.png", 30, 30,
    "new-order icon, white: sheet with a plus", glyph("docplus", 2, 2, 26, WHITE, 2, BLUE))

# ---- logos and marks printed on the labels (black, for thermal printers)

INK = "#000000"

pic("images/main/paint_logo.png", 272, 120,
    "label logo (printed at a quarter size): parcel and the letters KX with EXPRESS, black",
    glyph("box", 8, 12, 96, INK, 2.6), text(190, 74, "KX", 68, INK), text(190, 104, "EXPRESS", 22, INK))
pic("images/main/paint_logo_TW.png", 272, 120,
    "label logo for Taiwan routes: parcel, KX and EXPRESS TW, black",
    glyph("box", 8, 12, 96, INK, 2.6), text(190, 74, "KX", 68, INK), text(190, 104, "EXPRESS TW", 20, INK))
pic("images/main/paint_phone.png", 272, 120,
    "label service-line mark (printed at a quarter size): handset in a ring and SERVICE LINE, black",
    circle(60, 60, 50, "none", INK, 7), glyph("phone", 24, 24, 72, INK, 2.6),
    text(194, 56, "SERVICE", 30, INK), text(194, 94, "LINE", 30, INK))
pic("images/main/paint_phone_TW.png", 272, 120,
    "label service-line mark for Taiwan routes: handset in a ring and SERVICE TW, black",
    circle(60, 60, 50, "none", INK, 7), glyph("phone", 24, 24, 72, INK, 2.6),
    text(194, 56, "SERVICE", 30, INK), text(194, 94, "TW", 30, INK))

pic("images/print/print_Reciver.png", 26, 26, "label mark: receiver (person with a down arrow), black",
    glyph("receiver", 1, 1, 24, INK, 2.4))
pic("images/print/print_Sender.png", 26, 26, "label mark: sender (person with an up arrow), black",
    glyph("sender", 1, 1, 24, INK, 2.4))
pic("images/print/print_COD.png", 64, 30, "label mark: COD in a black frame",
    rect(1.5, 1.5, 61, 27, WHITE, INK, 3, rx=3), text(32, 23, "COD", 19, INK))
pic("images/print/print_POD.png", 68, 68, "label mark: POD (sign-back) in a black frame",
    rect(2, 2, 64, 64, WHITE, INK, 4, rx=6), text(34, 43, "POD", 24, INK))
pic("images/print/print_T4.png", 76, 76, "label product mark: T4 in a black box",
    rect(0, 0, 76, 76, INK, rx=6), text(38, 51, "T4", 38, WHITE))
pic("images/print/print_T6.png", 76, 76, "label product mark: T6 in a black box",
    rect(0, 0, 76, 76, INK, rx=6), text(38, 51, "T6", 38, WHITE))
pic("images/print/print_A.png", 72, 57, "label A/B mark: A in a black frame",
    rect(2, 2, 68, 53, WHITE, INK, 4, rx=4), text(36, 45, "A", 40, INK))
pic("images/print/print_B.png", 72, 57, "label A/B mark: B in a black frame",
    rect(2, 2, 68, 53, WHITE, INK, 4, rx=4), text(36, 45, "B", 40, INK))
pic("images/print/nqp_remark.png", 30, 30, "label remark mark: exclamation mark in a black disc",
    circle(15, 15, 14, INK), rect(13, 6, 4, 12, WHITE, rx=2), circle(15, 22.5, 2.2, WHITE))


def service_mark(glyph_name=None, letters=None, size=24):
    parts = [rect(2, 2, 64, 64, WHITE, INK, 4, rx=8)]
    if glyph_name:
        parts.append(glyph(glyph_name, 12, 12, 44, INK, 2.4))
    else:
        parts.append(text(34, 34 + size * 0.36, letters, size, INK))
    return "".join(parts)


for name, what, kw in [
    ("icon_kej.png", "KEJ service mark", dict(letters="KEJ", size=22)),
    ("icon_kej_plus.png", "KEJ+ service mark", dict(letters="KEJ+", size=19)),
    ("print_F.png", "F service mark", dict(letters="F", size=40)),
    ("print_Weighty.png", "heavy-goods mark (weight)", dict(glyph_name="weight")),
    ("print_Crab.png", "crab mark", dict(glyph_name="crab")),
    ("print_Fresh.png", "fresh-goods mark (snowflake)", dict(glyph_name="snowflake")),
    ("print_Gently.png", "handle-with-care mark (glass)", dict(glyph_name="glass")),
    ("print_Medication.png", "medication mark (cross)", dict(glyph_name="medcross")),
    ("print_Z.png", "Z service mark", dict(letters="Z", size=40)),
    ("print_XB.png", "XB service mark", dict(letters="XB", size=30)),
]:
    pic("images/print/" + name, 68, 68, "label service icon, black framed: " + what, service_mark(**kw))

pic("images/print/billicon.png", 80, 80, "print-result picture: blue waybill sheet with a barcode",
    rect(12, 4, 56, 72, BLUE_LIGHT, BLUE, 3, rx=5), barcode(20, 14, 40, 16, BLUE),
    bars(20, 40, [40, 30, 36], 5, BLUE, 6))

# ---- settings page

for path_, g, what in [
    ("images/settings/icon_card.png", "card", "card (monthly card numbers)"),
    ("images/settings/icon_addr_book.png", "addrbook", "address book"),
    ("images/settings/icon_import.png", "import", "tray with an arrow in (batch import templates)"),
    ("images/settings/icon_print.png", "printer", "printer (label templates)"),
    ("images/settings/icon_settings.png", "gear", "gear (system settings)"),
]:
    pic(path_, 20, 20, "settings tree icon, blue: " + what, glyph(g, 1, 1, 18, BLUE, 2))

pic("images/settings/branchOpen.png", 30, 30, "tree branch, open: grey chevron pointing down",
    glyph("chevron_down", 9, 9, 12, GREY, 2.6))
pic("images/settings/branchClose.png", 30, 30, "tree branch, closed: grey chevron pointing right",
    glyph("chevron_right", 9, 9, 12, GREY, 2.6))

pic("images/settings/import_tpl_header.png", 24, 24, "page header icon, blue: tray with an arrow in",
    glyph("import", 0, 0, 24, BLUE, 2))
pic("show_setting/show_setting/bill_print.png", 24, 24, "page header icon, blue: printer",
    glyph("printer", 0, 0, 24, BLUE, 2))
pic("show_setting/show_setting/sender.png", 20, 20, "section title icon, blue: person with an up arrow (sender)",
    glyph("sender", 0, 0, 20, BLUE, 2))
pic("show_setting/show_setting/receiver.png", 20, 20, "section title icon, blue: person with a down arrow (receiver)",
    glyph("receiver", 0, 0, 20, BLUE, 2))
for name, g, what in [("order", "clipboard", "clipboard (orders)"), ("print", "printer", "printer"),
                      ("logistical", "truck", "lorry (logistics)"), ("pages", "list", "list (rows per page)"),
                      ("shop", "store", "shop front (other settings)")]:
    pic(f"show_setting/show_setting/{name}.png", 20, 20, "display-settings section icon, blue: " + what,
        glyph(g, 0, 0, 20, BLUE, 2))


def card_face(badge_glyph, badge_colour, faded=False):
    base = [rect(0, 0, 210, 120, "#f3f8fd" if not faded else "#f2f2f2"),
            rect(24, 22, 120, 76, BLUE_LIGHT if not faded else "#e6e6e6", "#a9c7e8" if not faded else LINE, 2, rx=8),
            rect(24, 40, 120, 10, "#a9c7e8" if not faded else LINE),
            rect(36, 68, 40, 8, "#a9c7e8" if not faded else LINE, rx=4)]
    base.append(group("translate(132,52)", disc_icon(badge_glyph, 48, badge_colour, scale=0.62, sw=2.6)))
    return "".join(base)


pic("images/settings/cardchecked.png", 210, 120, "monthly card tile, approved: card with a green tick badge",
    card_face("tick", GREEN))
pic("images/settings/cardcheckfail.png", 210, 120, "monthly card tile, rejected: card with a red cross badge",
    card_face("close", RED))
pic("images/settings/cardchecking.png", 210, 120, "monthly card tile, under review: card with an orange clock badge",
    card_face("history", ORANGE))
pic("images/settings/carddel.png", 210, 120, "monthly card tile, deleted: greyed card with a grey bin badge",
    card_face("trash", GREY, faded=True))
pic("images/settings/coloection.png", 16, 16, "delete mark of a card tile: grey disc with a white cross",
    circle(8, 8, 7.5, "#b5b5b5"), cross(16, WHITE, sw=1.8, margin=5.2))
pic("images/settings/cardnull.png", 206, 192, "no monthly card yet: pale card outline with a plus",
    circle(103, 96, 90, "#f3f8fd"),
    rect(38, 52, 130, 86, WHITE, "#a9c7e8", 3, rx=10).replace("/>", ' stroke-dasharray="8 6"/>'),
    rect(38, 72, 130, 12, "#dbe9f7"), glyph("plus", 85, 92, 36, "#a9c7e8", 3))

pic("images/settings/magnify_normal.png", 15, 15, "magnify button, normal: grey disc with a white magnifier",
    circle(7.5, 7.5, 7.5, "#7a7a7a"), glyph("zoom", 2.5, 2.5, 10, WHITE, 2.6))
pic("images/settings/magnify_hover.png", 15, 15, "magnify button, hovered: blue disc with a white magnifier",
    circle(7.5, 7.5, 7.5, BLUE), glyph("zoom", 2.5, 2.5, 10, WHITE, 2.6))

for name, h, parts, variant, what in [
    ("KX_150", 450, 2, "kx", "branded 100 x 150 mm label, two parts"),
    ("KX_180", 540, 2, "kx", "branded 100 x 180 mm label, two parts"),
    ("KX_210", 630, 3, "kx", "branded 100 x 210 mm label, three parts"),
    ("NM_150", 450, 2, "nm", "masked-data 100 x 150 mm label, two parts"),
    ("NM_180", 540, 2, "nm", "masked-data 100 x 180 mm label, two parts"),
    ("NM_210", 630, 3, "nm", "masked-data 100 x 210 mm label, three parts"),
    ("overSeas", 450, 2, "overseas", "international 100 x 150 mm label, two parts"),
    ("wmz_custorm", 630, 3, "pharma", "pharmaceutical 210 mm label, three parts"),
]:
    pic(f"images/settings/{name}.png", 300, h, "template sample: " + what, waybill_sample(300, h, parts, variant))

for name, variant, what in [("KX_A4", "kx", "branded A4 sheet with two labels"),
                            ("NM_A4", "nm", "masked-data A4 sheet with two labels"),
                            ("overSeas_A4", "overseas", "international A4 sheet with two labels")]:
    pic(f"images/settings/{name}.png", 420, 594, "template sample: " + what,
        rect(0, 0, 420, 594, "#fafafa"), rect(0.5, 0.5, 419, 593, "none", LINE, 1),
        group("translate(20,20)", waybill_sample(180, 380, 2, variant)),
        group("translate(220,20)", waybill_sample(180, 380, 2, variant)))

# ---- login

W_LOGIN, H_LOGIN = 900, 550
GROUP_W, GROUP_H = 372, 400

pic("login/login/login/login.png", W_LOGIN, H_LOGIN,
    "login window background (its size is the dialog size): primary blue with soft lighter circles",
    rect(0, 0, W_LOGIN, H_LOGIN, BLUE),
    '<circle cx="80" cy="500" r="220" fill="#ffffff" fill-opacity="0.06"/>',
    '<circle cx="420" cy="40" r="160" fill="#ffffff" fill-opacity="0.05"/>',
    '<circle cx="860" cy="520" r="140" fill="#ffffff" fill-opacity="0.05"/>')

pic("login/login/login/group.png", GROUP_W, GROUP_H,
    "login form panel: white rounded panel",
    rect(0, 0, GROUP_W, GROUP_H, WHITE, rx=8))

pic("login/login/login/close.png", 20, 20, "login window button, white: close cross", cross(20, WHITE, sw=2, margin=5))
pic("login/login/login/min.png", 20, 20, "login window button, white: minimise bar", glyph("minus", 2, 2, 16, WHITE, 2.6))
pic("login/login/login/setting.png", 20, 20, "login window button, white: gear", glyph("gear", 2, 2, 16, WHITE, 2.2, BLUE))
pic("login/login/login/user.png", 16, 16, "login field icon, grey: person", glyph("user", 0, 0, 16, GREY, 2.2))
pic("login/login/login/passwd.png", 16, 16, "login field icon, grey: padlock", glyph("lock", 0, 0, 16, GREY, 2.2))
pic("login/login/login/pwdVisible32.png", 32, 32, "password shown/hidden toggle: grey open eye",
    glyph("eye", 4, 4, 24, GREY, 2))
pic("login/login/login/pwdUnvisible32.png", 32, 32, "password shown/hidden toggle: grey closed eye",
    glyph("eye_closed", 4, 4, 24, GREY, 2))
pic("login/login/login/selected.png", 8, 8, "carousel dot, current: white", circle(4, 4, 4, WHITE))
pic("login/login/login/unselected.png", 8, 8, "carousel dot, other: translucent white",
    '<circle cx="4" cy="4" r="4" fill="#ffffff" fill-opacity="0.4"/>')

# The headlines of the login screen, one set per interface language (the
# suffix LoginPictures::headlinePath() adds): the same drawing with the
# language's text, in the CJK font the screenshots use (fonts-wqy-microhei),
# which draws the Latin letters too.
SLOGANS = {
    "": ["轻松寄快递", "面单批量打印", "快件全程可查", "订单一处管理"],
    "_tw": ["輕鬆寄快遞", "面單批次列印", "包裹全程可查", "訂單一處管理"],
    "_en": ["Shipping made easy", "Print labels in batches", "Track every shipment", "All orders in one place"],
}
SCENES = [("box", "truck"), ("printer", "doc"), ("pin", "map"), ("clipboard", "chart")]
for n in range(4):
    for suffix, slogans in SLOGANS.items():
        pic(f"login/login/login/login_font_{n}{suffix}.png", 400, 48,
            f"login carousel headline {n + 1} of 4, white text: {slogans[n]}",
            text(200, 34, slogans[n], 28, WHITE, family="WenQuanYi Micro Hei"))
    big, small = SCENES[n]
    pic(f"login/login/login/login_back_{n}.png", 320, 240,
        f"login carousel illustration {n + 1} of 4: large white {big} with a smaller {small} on soft discs",
        '<circle cx="150" cy="125" r="105" fill="#ffffff" fill-opacity="0.12"/>',
        '<circle cx="252" cy="172" r="52" fill="#ffffff" fill-opacity="0.16"/>',
        glyph(big, 80, 55, 140, WHITE, 1.4, BLUE),
        glyph(small, 224, 144, 56, WHITE, 1.8, BLUE))

pic("images/login/login/icon.png", 20, 20, "change-password result icon: blue padlock",
    glyph("lock", 1, 1, 18, BLUE, 2))
pic("images/login/login/YD.png", 70, 80, "platform logo: cloud on a blue tile (open platform)",
    group("translate(0,5)", tile_icon("cloud", 70, BLUE)))
pic("images/login/login/JJ.png", 70, 70, "platform logo: parcel on a blue tile (this client)",
    tile_icon("box", 70, BLUE))
pic("images/login/login/ZQ.png", 70, 70, "platform logo: calendar on a green tile (monthly billing)",
    tile_icon("calendar", 70, GREEN))
pic("images/login/login/JT.png", 150, 40, "double-headed grey arrow between platforms",
    path("M6 20H144", stroke=GREY, sw=3), path("M16 10L6 20l10 10M134 10l10 10-10 10", stroke=GREY, sw=3))

pic("register/login/register/register.png", 800, 500,
    "registration dialog background: white with a pale blue corner wave",
    rect(0, 0, 800, 500, WHITE),
    path("M520 0H800V230C720 170 650 90 520 0z", fill="#eef5fc"),
    path("M640 0H800V120C750 90 700 50 640 0z", fill="#dbeaf8"),
    rect(0, 496, 800, 4, BLUE))
pic("register/login/register/close.png", 20, 20, "close cross, grey (registration dialogs)",
    cross(20, GREY, sw=2, margin=5))

for name, g, what in [("network", "globe", "globe (network)"), ("language", "language", "speech bubbles (language)"),
                      ("version", "info", "information (version)")]:
    pic(f"settings/login/settings/{name}.png", 18, 18, f"settings tab icon, current (blue): {what}",
        glyph(g, 0, 0, 18, BLUE, 2))
    pic(f"settings/login/settings/{name}_hover.png", 18, 18, f"settings tab icon, other tabs (grey): {what}",
        glyph(g, 0, 0, 18, "#767676", 2))

# ---- monitor

for name, g, colour, what in [
    ("consignee", "box", BLUE, "parcel (picked up)"),
    ("transit", "truck", BLUE, "lorry (in transit)"),
    ("delivery", "house", ORANGE, "house (out for delivery)"),
    ("signed", "checkcircle", GREEN, "ticked circle (signed)"),
    ("abnormal", "warning", RED, "warning triangle (exception)"),
]:
    pic(f"images/monitor/{name}.png", 48, 48, f"status tile icon: white {what} on a coloured disc",
        disc_icon(g, 48, colour, scale=0.54, sw=2.2))

pic("images/monitor/routeNull.png", 200, 150, "no route data yet: grey pin and a dashed route on a pale disc",
    circle(100, 75, 70, "#f3f5f8"),
    path("M45 118 C75 95 100 125 130 100", stroke="#c4c9d0", sw=3, extra=' stroke-dasharray="6 6"'),
    glyph("pin", 112, 42, 48, "#b0b6bf", 1.8, "#f3f5f8"), circle(45, 118, 5, "#c4c9d0"))

# ---- help, feedback

pic("images/assist/more.png", 16, 16, "more arrow, blue chevron pointing right", glyph("chevron_right", 0, 0, 16, BLUE, 2.4))
pic("images/assist/video.png", 150, 130, "video tile picture: blue panel with a white play button",
    rect(0, 0, 150, 130, BLUE), '<rect x="0" y="90" width="150" height="40" fill="#000000" fill-opacity="0.12"/>',
    circle(75, 60, 28, WHITE), path("M66 46L90 60 66 74z", fill=BLUE))
pic("images/feedback/successed.png", 80, 80, "feedback sent: white tick on a green disc",
    disc_icon("tick", 80, GREEN, scale=0.56, sw=2.6))
pic("images/feedback/error.png", 80, 80, "feedback failed: white cross on a red disc",
    disc_icon("close", 80, RED, scale=0.5, sw=2.6))
pic("images/feedback/feedBackProblem.png", 200, 200,
    "feedback illustration: blue speech bubble with a question mark on a pale disc",
    circle(100, 100, 92, "#eef5fc"),
    path("M40 50h120v80H95l-30 26v-26H40z", fill=BLUE),
    question_mark(100, 90, 26, BLUE, WHITE, 5.5))

# ---- tools

for name, g, colour, what in [
    ("print", "scan", BLUE, "scan frame (scan and print)"),
    ("skyview", "chart", BLUE, "chart screen (dashboard)"),
    ("driver", "download", BLUE, "download arrow (printer drivers)"),
    ("bill", "receipt", ORANGE, "receipt (bills)"),
    ("range", "map", GREEN, "folded map (service range)"),
    ("freight", "yen", ORANGE, "coin (freight)"),
    ("idCard", "idcard", BLUE, "identity card (ID upload)"),
    ("group", "people", GREEN, "two people (departments)"),
    ("grab", "grab", BLUE, "arrow into a list (grab waybills)"),
    ("signback", "docback", GREEN, "sheet with a return arrow (sign-back)"),
    ("weight", "weight", ORANGE, "weight (weighing)"),
    ("OrderPrint", "printerplus", BLUE, "printer with a plus (reprint child waybills)"),
]:
    pic(f"images/tools/{name}.png", 56, 56, f"toolbox tile icon: white {what} on a coloured rounded square",
        tile_icon(g, 56, colour))

pic("images/tools/tool.jpg", 120, 120, "repair-page picture: blue toolbox on a pale blue square (JPEG)",
    rect(0, 0, 120, 120, "#eef5fc"), glyph("toolbox", 20, 20, 80, BLUE, 2))

pic("images/tools/printerDriver/printer.png", 20, 20, "title icon, white: printer (driver downloads)",
    glyph("printer", 1, 1, 18, WHITE, 2.1, BLUE))


def label_printer(accent, slot_w, wide=False):
    bw = 68 if wide else 60
    x0 = (80 - bw) / 2
    return "".join([
        rect(x0, 30, bw, 38, "#eef1f5", "#8a94a3", 2, rx=6),
        path(f"M{x0 + 6} 30 Q40 12 {x0 + bw - 6} 30", fill="#dfe4ea", stroke="#8a94a3", sw=2),
        rect(40 - slot_w / 2, 44, slot_w, 4, "#5b6573", rx=2),
        rect(40 - slot_w / 2 + 4, 48, slot_w - 8, 14, WHITE, LINE, 1),
        circle(x0 + bw - 10, 60, 3, accent)])


for name, accent, slot, wide in [("V540L", BLUE, 40, True), ("668E", GREEN, 34, False),
                                 ("HLP106S", ORANGE, 36, False), ("L540H", BLUE, 44, True),
                                 ("GK888", RED, 38, False)]:
    pic(f"images/tools/printerDriver/{name}.png", 80, 80,
        f"printer model tile: grey desktop label printer with a label coming out, model {name}",
        label_printer(accent, slot, wide))

# ---- batch import

pic("im_export/im_export/import_bk.png", 640, 460,
    "import dialog background (its size is the dialog size): blue band under the title bar, white below, grey frame",
    rect(0, 0, 640, 460, WHITE), rect(0, 30, 640, 90, BLUE),
    '<circle cx="600" cy="60" r="70" fill="#ffffff" fill-opacity="0.06"/>',
    rect(0.5, 0.5, 639, 459, "none", "#d3d3d3", 1))
pic("im_export/im_export/upload.png", 40, 40, "import header icon, white: tray with an arrow out (upload)",
    glyph("upload", 4, 4, 32, WHITE, 1.8, BLUE))
pic("im_export/im_export/search.png", 40, 40, "import result icon, blue: magnifier on a pale disc",
    circle(20, 20, 20, BLUE_LIGHT), glyph("search", 8, 8, 24, BLUE, 2.2))
pic("im_export/im_export/tnt_log.png", 20, 20, "sample file icon: green spreadsheet sheet",
    glyph("sheet", 0, 0, 20, GREEN, 1.8, WHITE))

# ---- newcomer guide (reference surface 1070 x 721)

MOCK = {p: main_window_mock(p) for p in ("delivery", "monitor", "tools", "settings")}
for n, page in [(1, "delivery"), (2, "monitor"), (3, "tools"), (4, "settings")]:
    pic(f"guide/guide/bg{n}.png", 1070, 721,
        f"guide background {n}: darkened schematic main window, {page} page",
        darken(MOCK[page]))

for name, page, x, y, w, h, what in [
    ("page1", "delivery", 930, 114, 130, 36, "new-order buttons at the top right of the delivery page"),
    ("page2", "delivery", 0, 155, 1070, 120, "filter area of the delivery page, full width"),
    ("page3", "delivery", 0, 275, 1070, 440, "order list of the delivery page, full width"),
    ("page4", "monitor", 0, 109, 1070, 170, "status tiles of the monitor page, full width"),
    ("page6", "settings", 0, 105, 200, 260, "settings tree at the left of the settings page"),
    ("help", "monitor", 953, 56, 110, 34, "help button at the top right"),
]:
    pic(f"guide/guide/{name}.png", w, h, f"guide lit area: {what} (undarkened part of the schematic window)",
        rect(0, 0, w, h, "#f4f6f9"), crop(MOCK[page], x, y),
        rect(1, 1, w - 2, h - 2, "none", WHITE, 2, rx=3))

for name, glyph_name, what in [("icon_1", "printer", "delivery tab"), ("icon_3", "toolbox", "tool tab")]:
    pic(f"guide/guide/{name}.png", 108, 105, f"guide lit tab: {what} (white picture on blue with the selection panel)",
        rect(0, 0, 108, 105, BLUE), '<rect x="0" y="31" width="108" height="74" fill="#ffffff" fill-opacity="0.18"/>',
        rect(0, 101, 108, 4, WHITE), glyph(glyph_name, 34, 36, 40, WHITE, 2, BLUE), rect(30, 84, 48, 8, WHITE, rx=4),
        rect(1, 1, 106, 103, "none", WHITE, 2, rx=3))

ARROWS = [  # (w, h, start, end, bend)
    (200, 120, (190, 110), (20, 14), 0.35),    # pix1: from the text up-left towards the lit buttons
    (160, 140, (20, 130), (140, 14), -0.3),    # pix2: up to the filter area
    (160, 140, (20, 10), (140, 126), 0.3),     # pix3: down to the order list
    (160, 140, (140, 130), (20, 14), 0.3),     # pix4: up-left to the status tiles
    (200, 160, (190, 150), (20, 14), 0.3),     # pix5: up-left to the tool tab
    (200, 120, (190, 60), (14, 60), 0.3),      # pix6: left to the settings tree
    (160, 160, (20, 150), (146, 14), -0.3),    # pix7: up-right to the help button
]
for i, (w, h, s, e, bend) in enumerate(ARROWS, start=1):
    pic(f"guide/guide/pix{i}.png", w, h, f"guide arrow {i}: white dashed curved arrow",
        curved_arrow(w, h, s[0], s[1], e[0], e[1], bend))

pic("guide/guide/hand.png", 48, 48, "guide pointing hand, white outline",
    glyph("hand", 2, 2, 44, WHITE, 1.8, "#ffffff").replace('fill="#ffffff"', 'fill="#ffffff" fill-opacity="0.25"', 1))


def all_pictures():
    return list(_PICS)
