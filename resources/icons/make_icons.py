#!/usr/bin/env python3
"""Writes the designer's toolbar and program icons as SVG files beside this script.

All toolbar icons share one 20 x 20 grid, one stroke width and one palette, so they
look alike; the program, welcome and file icons use a 48 x 48 grid. Run it again after
changing a drawing; the SVG files are kept in the repository.
"""
import os

INK = "#2b2f36"      # outlines
BLUE = "#2f6db5"     # the accent
PAPER = "#ffffff"
LIGHT = "#d7e5f5"    # light accent fill
RED = "#c0392b"
GREEN = "#2e8b57"
GREY = "#8a9099"

STROKE = f'fill="none" stroke="{INK}" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"'
ACCENT = f'fill="none" stroke="{BLUE}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"'


def svg(body, size=20):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n{body}\n</svg>\n')


def rect(x, y, w, h, fill=PAPER, stroke=INK, rx=0, sw=1.4):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round"/>')


def line(x1, y1, x2, y2, stroke=INK, sw=1.4, dash=None):
    d = f' stroke-dasharray="{dash}"' if dash else ""
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}" '
            f'stroke-width="{sw}" stroke-linecap="round"{d}/>')


def path(d, style=STROKE, fill=None):
    if fill:
        style = style.replace('fill="none"', f'fill="{fill}"')
    return f'<path d="{d}" {style}/>'


def text(x, y, s, size=11, fill=INK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, Liberation Sans, sans-serif" '
            f'font-size="{size}" font-weight="{weight}" fill="{fill}" text-anchor="middle">{s}</text>')


def page(x=4, y=2, w=12, h=16, fold=4):
    return path(f"M{x} {y}h{w - fold}l{fold} {fold}v{h - fold}h{-w}z", fill=PAPER) + \
        path(f"M{x + w - fold} {y}v{fold}h{fold}")


def arrow_head(x, y, direction, size=3, stroke=BLUE):
    dx, dy = {"l": (size, 0), "r": (-size, 0), "u": (0, size), "d": (0, -size)}[direction]
    if dx:
        return path(f"M{x + dx} {y - size}L{x} {y}L{x + dx} {y + size}",
                    ACCENT.replace(BLUE, stroke))
    return path(f"M{x - size} {y + dy}L{x} {y}L{x + size} {y + dy}", ACCENT.replace(BLUE, stroke))


def bars_h(x_left, widths, ys, h=3, fill=LIGHT):
    return "".join(rect(x, y, w, h, fill=fill, stroke=BLUE, sw=1.2) for x, w, y in zip(x_left, widths, ys))


ICONS = {}

ICONS["new"] = page() + line(10, 9, 10, 15, BLUE, 1.6) + line(7, 12, 13, 12, BLUE, 1.6)
ICONS["open"] = path("M2 6v10h14l2-7H6L4 16", fill=None) + \
    path("M2 16V4h5l2 2h6v3", fill=None) + path("M4 16l2-7h12l-2 7z", fill=LIGHT)
ICONS["save"] = rect(3, 3, 14, 14, fill=LIGHT, rx=1.5) + rect(6, 3, 8, 5, fill=PAPER) + \
    rect(6, 11, 8, 6, fill=PAPER) + line(12, 4.5, 12, 6.5, INK, 1.4)
ICONS["zip_export"] = rect(2, 8, 11, 9, fill=LIGHT) + line(7.5, 8, 7.5, 17, INK, 1.2, "1.5,1.2") + \
    path("M11 6h7", ACCENT) + arrow_head(18, 6, "r") + path("M11 6V3", ACCENT)
ICONS["zip_import"] = rect(2, 8, 11, 9, fill=LIGHT) + line(7.5, 8, 7.5, 17, INK, 1.2, "1.5,1.2") + \
    path("M18 3v3h-7", ACCENT) + arrow_head(11, 6, "l")
ICONS["print"] = rect(5, 2, 10, 6, fill=PAPER) + rect(2, 8, 16, 7, fill=LIGHT, rx=1.5) + \
    rect(5, 12, 10, 6, fill=PAPER) + line(7, 15, 13, 15, GREY, 1.2) + \
    f'<circle cx="15.5" cy="10.5" r="0.9" fill="{GREEN}"/>'
ICONS["cut"] = f'<circle cx="6" cy="15" r="2.6" {STROKE}/><circle cx="14" cy="15" r="2.6" {STROKE}/>' + \
    line(7.6, 12.9, 14, 3, INK) + line(12.4, 12.9, 6, 3, INK)
ICONS["copy"] = rect(3, 2, 9, 11, fill=PAPER) + rect(8, 7, 9, 11, fill=LIGHT)
ICONS["paste"] = rect(3, 4, 12, 14, fill="#e8d9b8", rx=1) + rect(6, 2, 6, 4, fill=PAPER, rx=1) + \
    rect(9, 9, 8, 9, fill=PAPER)
ICONS["undo"] = path("M5 8h7a4 4 0 0 1 0 8H8", ACCENT) + arrow_head(5, 8, "l")
ICONS["redo"] = path("M15 8H8a4 4 0 0 0 0 8h4", ACCENT) + arrow_head(15, 8, "r")
ICONS["whole_label"] = rect(5, 6, 10, 8, fill=LIGHT, rx=1.5) + \
    path("M2 5V2h3M15 2h3v3M18 15v3h-3M5 18H2v-3", ACCENT)
ICONS["full_size"] = rect(2, 4, 16, 12, fill=PAPER, rx=1.5) + text(10, 13.6, "1:1", 8, BLUE)
ICONS["magnifier"] = f'<circle cx="8" cy="8" r="5" fill="{LIGHT}" stroke="{INK}" stroke-width="1.4"/>' + \
    line(11.7, 11.7, 17, 17, INK, 2.4)
ICONS["paper_select"] = rect(4, 2, 13, 15, fill=PAPER) + rect(2, 4, 13, 14, fill=PAPER) + \
    "".join(rect(4 + 5 * c, 6 + 4 * r, 4, 3, fill=LIGHT, stroke=BLUE, rx=0.8, sw=1)
            for r in range(3) for c in range(2))
ICONS["paper_rotate"] = rect(3, 5, 9, 12, fill=PAPER) + \
    path("M10 2.5a7 7 0 0 1 7 7", ACCENT) + arrow_head(17, 9.5, "d")
ICONS["delete"] = line(4, 4, 16, 16, RED, 2.6) + line(16, 4, 4, 16, RED, 2.6)
ICONS["rotate"] = path("M15.5 7A6.5 6.5 0 1 0 16 12", ACCENT) + arrow_head(15.5, 3.8, "d")
ICONS["duplicate"] = rect(2, 2, 10, 8, fill=PAPER) + rect(7, 9, 10, 8, fill=LIGHT) + \
    line(12, 11, 12, 15, BLUE, 1.4) + line(10, 13, 14, 13, BLUE, 1.4)
ICONS["bring_front"] = rect(2, 2, 10, 10, fill=PAPER, stroke=GREY) + rect(8, 8, 10, 10, fill=BLUE, stroke=INK)
ICONS["send_back"] = rect(2, 2, 10, 10, fill=BLUE, stroke=INK) + rect(8, 8, 10, 10, fill=PAPER, stroke=GREY)
ICONS["database"] = path("M4 5v10c0 1.7 2.7 3 6 3s6-1.3 6-3V5", fill=LIGHT) + \
    f'<ellipse cx="10" cy="5" rx="6" ry="3" fill="{PAPER}" stroke="{INK}" stroke-width="1.4"/>' + \
    path("M4 10c0 1.7 2.7 3 6 3s6-1.3 6-3")
ICONS["help"] = f'<circle cx="10" cy="10" r="8" fill="{LIGHT}" stroke="{BLUE}" stroke-width="1.6"/>' + \
    text(10, 14.5, "?", 12, BLUE)

ICONS["select"] = path("M5 2v14l3.5-3.5 2.5 5.5 2.2-1-2.5-5.3H15z", fill=PAPER)
ICONS["line"] = line(3, 17, 17, 3, INK, 2)
ICONS["box"] = rect(3, 4, 14, 12, fill=LIGHT)
ICONS["ellipse"] = f'<ellipse cx="10" cy="10" rx="7.5" ry="5.5" fill="{LIGHT}" stroke="{INK}" stroke-width="1.4"/>'
ICONS["text"] = text(10, 16, "A", 16, INK)
ICONS["text_box"] = rect(2, 3, 16, 14, fill=PAPER, stroke=BLUE) + line(5, 7, 15, 7) + line(5, 10, 15, 10) + \
    line(5, 13, 11, 13)
ICONS["barcode"] = "".join(rect(x, 3, w, 14, fill=INK, stroke="none", sw=0)
                           for x, w in [(2, 1.2), (4, 2), (7, 1), (9, 1.2), (11.2, 2.4), (14.4, 1), (16.4, 1.6)])
ICONS["picture"] = rect(2, 3, 16, 14, fill=PAPER) + path("M3 16l5-6 3 4 2-2 4 4z", fill=LIGHT) + \
    f'<circle cx="13.5" cy="7" r="1.8" fill="#e9b949"/>'
ICONS["symbol"] = path("M10 2.5l2.2 4.6 5 .7-3.6 3.5.9 5-4.5-2.4-4.5 2.4.9-5L2.8 7.8l5-.7z", fill=LIGHT)

ICONS["layout_guides"] = rect(2, 2, 16, 16, fill=PAPER) + line(2, 8, 18, 8, BLUE, 1.2, "2,1.5") + \
    line(12, 2, 12, 18, BLUE, 1.2, "2,1.5")
ICONS["align_left"] = line(3, 2, 3, 18) + bars_h([4, 4], [12, 7], [5, 12])
ICONS["align_right"] = line(17, 2, 17, 18) + bars_h([4, 9], [12, 7], [5, 12])
ICONS["align_top"] = line(2, 3, 18, 3) + "".join(
    rect(x, 4, 3, h, fill=LIGHT, stroke=BLUE, sw=1.2) for x, h in [(5, 12), (12, 7)])
ICONS["align_bottom"] = line(2, 17, 18, 17) + "".join(
    rect(x, 17 - h, 3, h, fill=LIGHT, stroke=BLUE, sw=1.2) for x, h in [(5, 12), (12, 7)])
ICONS["align_vcentre"] = line(10, 2, 10, 18, INK, 1.2, "2,1.5") + bars_h([4, 6.5], [12, 7], [5, 12])
ICONS["align_hcentre"] = line(2, 10, 18, 10, INK, 1.2, "2,1.5") + "".join(
    rect(x, 10 - h / 2, 3, h, fill=LIGHT, stroke=BLUE, sw=1.2) for x, h in [(5, 12), (12, 7)])
ICONS["centre_horz"] = rect(2, 3, 16, 14, fill=PAPER, stroke=GREY) + rect(7, 7, 6, 6, fill=LIGHT, stroke=BLUE) + \
    path("M3.5 10H6M16.5 10H14", ACCENT)
ICONS["centre_vert"] = rect(2, 3, 16, 14, fill=PAPER, stroke=GREY) + rect(7, 7, 6, 6, fill=LIGHT, stroke=BLUE) + \
    path("M10 4.5V6.5M10 15.5V13.5", ACCENT)
ICONS["same_width"] = rect(3, 3, 14, 5, fill=LIGHT, stroke=BLUE) + rect(3, 12, 14, 5, fill=PAPER) + \
    line(3, 10, 17, 10, GREY, 1)
ICONS["same_height"] = rect(3, 3, 5, 14, fill=LIGHT, stroke=BLUE) + rect(12, 3, 5, 14, fill=PAPER) + \
    line(10, 3, 10, 17, GREY, 1)
ICONS["same_size"] = rect(2, 3, 7, 7, fill=LIGHT, stroke=BLUE) + rect(11, 10, 7, 7, fill=PAPER) + \
    path("M9 10l2 0", STROKE)
ICONS["space_horz"] = "".join(rect(x, 6, 3, 8, fill=LIGHT, stroke=BLUE, sw=1.2) for x in (2, 8.5, 15)) + \
    line(5, 17, 8.5, 17, GREY, 1) + line(11.5, 17, 15, 17, GREY, 1)
ICONS["space_vert"] = "".join(rect(6, y, 8, 3, fill=LIGHT, stroke=BLUE, sw=1.2) for y in (2, 8.5, 15)) + \
    line(17, 5, 17, 8.5, GREY, 1) + line(17, 11.5, 17, 15, GREY, 1)
ICONS["same_typeface"] = text(7, 15, "A", 13, INK) + text(14.5, 15, "a", 11, BLUE)
ICONS["same_thickness"] = line(3, 5, 17, 5, INK, 1) + line(3, 10, 17, 10, INK, 2) + line(3, 15.5, 17, 15.5, BLUE, 3)
ICONS["same_colours"] = rect(2, 3, 7, 7, fill=BLUE) + rect(11, 3, 7, 7, fill=RED) + rect(6.5, 10.5, 7, 7, fill="#e9b949")

ICONS["single_label"] = rect(3, 5, 14, 10, fill=LIGHT, rx=2)
ICONS["whole_sheet"] = rect(2, 2, 16, 16, fill=PAPER) + "".join(
    rect(4 + 6.5 * c, 4 + 4.5 * r, 5.5, 3.5, fill=LIGHT, stroke=BLUE, rx=0.8, sw=1)
    for r in range(3) for c in range(2))
ICONS["switch_docking"] = rect(2, 2, 16, 16, fill=PAPER) + rect(12, 2, 6, 16, fill=LIGHT, stroke=INK) + \
    path("M4 14.5h5", ACCENT) + arrow_head(9, 14.5, "r") + path("M9 7H4", ACCENT) + arrow_head(4, 7, "l")

# The Select page of the Advanced Filter sheet: a funnel with what the button
# does to the selected records, and the field columns.
FUNNEL = path("M2 3h13l-5 6v6.5l-3 1.5V9z", fill=LIGHT)
ICONS["filter_selection"] = FUNNEL + path("M11.5 14l2.3 2.5L18 11.5", ACCENT.replace(BLUE, GREEN))
ICONS["filter_excluding"] = FUNNEL + line(12, 14.5, 18, 14.5, RED, 2.2)
ICONS["filter_remove"] = FUNNEL + line(12.5, 11.5, 17.5, 16.5, RED, 2.2) + line(17.5, 11.5, 12.5, 16.5, RED, 2.2)
ICONS["toggle_fields"] = rect(2, 3, 16, 14, fill=PAPER) + rect(2, 3, 16, 4, fill=LIGHT) + \
    line(7.5, 3, 7.5, 17) + rect(13, 7, 5, 10, fill=GREY, stroke="none", sw=0) + line(13, 3, 13, 17)

# The print station's file list: large icons, small icons, a list, details.
ICONS["large_icons"] = "".join(
    rect(2 + 9 * c, 2 + 9 * r, 7, 7, fill=LIGHT, rx=1) for r in range(2) for c in range(2))
ICONS["small_icons"] = "".join(
    rect(2 + 6 * c, 2 + 6 * r, 4, 4, fill=LIGHT, sw=1) for r in range(3) for c in range(3))
ICONS["list_view"] = "".join(
    rect(2, 3 + 5 * r, 3.5, 3.5, fill=LIGHT, sw=1) + line(8, 4.8 + 5 * r, 17, 4.8 + 5 * r)
    for r in range(3))
ICONS["details_view"] = rect(2, 2, 16, 16, fill=PAPER) + line(2, 6, 18, 6) + line(8, 2, 8, 18, GREY, 1) + \
    "".join(line(4, 9.5 + 3.5 * r, 6.5, 9.5 + 3.5 * r, BLUE, 1.2) +
            line(10, 9.5 + 3.5 * r, 16, 9.5 + 3.5 * r, INK, 1) for r in range(3))

BIG = {}


def tag(x, y, w, h, fill=PAPER, stroke=BLUE):
    """A label tag with a hole, the program's sign."""
    return (path(f"M{x + 8} {y}h{w - 8}v{h}h{-(w - 8)}l-8-{h / 2}z",
                 f'fill="{fill}" stroke="{stroke}" stroke-width="2.4" stroke-linejoin="round"') +
            f'<circle cx="{x + 9}" cy="{y + h / 2}" r="2.6" fill="{PAPER}" stroke="{stroke}" stroke-width="2"/>')


BIG["tavelle"] = tag(4, 10, 40, 28, fill=LIGHT) + "".join(
    rect(x, 16, w, 16, fill=INK, stroke="none", sw=0)
    for x, w in [(18, 1.6), (21, 2.8), (25, 1.4), (28, 1.6), (31, 3.2), (36, 1.4), (39, 2)])
BIG["label_file"] = path("M10 4h20l10 10v30H10z", f'fill="{PAPER}" stroke="{INK}" stroke-width="2" stroke-linejoin="round"') + \
    path("M30 4v10h10", f'fill="none" stroke="{INK}" stroke-width="2" stroke-linejoin="round"') + \
    tag(13, 22, 24, 16, fill=LIGHT)
BIG["welcome_open"] = path("M4 12v26h36l6-20H14l-6 20", f'fill="none" stroke="{INK}" stroke-width="2.4" stroke-linejoin="round"') + \
    path("M4 38V8h12l4 4h16v6", f'fill="none" stroke="{INK}" stroke-width="2.4" stroke-linejoin="round"') + \
    path("M8 38l6-20h32l-6 20z", f'fill="{LIGHT}" stroke="{INK}" stroke-width="2.4" stroke-linejoin="round"')
BIG["welcome_new"] = path("M10 4h20l10 10v30H10z", f'fill="{PAPER}" stroke="{INK}" stroke-width="2.4" stroke-linejoin="round"') + \
    path("M30 4v10h10", f'fill="none" stroke="{INK}" stroke-width="2.4" stroke-linejoin="round"') + \
    line(25, 20, 25, 36, BLUE, 3.2) + line(17, 28, 33, 28, BLUE, 3.2)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, body in ICONS.items():
        with open(os.path.join(here, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(body))
    for name, body in BIG.items():
        with open(os.path.join(here, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(body, 48))


if __name__ == "__main__":
    main()
