#!/usr/bin/env python3
"""Writes the factory colour themes into plugin/resources/factory/themes/Themes.

Run by hand after changing a palette; the written files are committed and the
build packs them into the theme archive. They use the older attribute form
({set}_{slot}, without the "c_" prefix), which every reader accepts.

Each theme is nine colour sets of 14 ARGB colours. DARK is the embedded
default theme; the others are derived from a few base colours per theme.
"""

import os

SLOTS = ["area_colour", "area_font_colour", "value_slider_track_colour", "value_2_slider_track_colour",
         "mod_slider_track_colour", "disabled_track_colour", "slider_bg_colour", "button_on_font_colour",
         "button_on_colour", "button_off_font_colour", "button_off_colour", "oszi_1", "oszi_2", "oszi_3"]

# The default theme, set by set (rows are slots, columns sets 0 to 8).
DARK_ROWS = {
    "area_colour": "ff2f3437 ff0a0b0c ff282c2f ff0a0b0c ff0a0b0c ff282c2f ff585e62 ff111314 ff3c3c3c",
    "area_font_colour": "fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 ff040404 fffcfcb2 fffcfcb2",
    "value_slider_track_colour": "ff01feff ff01feff ff01feff ff01feff ff01feff ff01feff fff64e28 ff01feff ff01feff",
    "value_2_slider_track_colour": "ff00819b ffcb8517 ffcb8517 ffcb8517 ffed6969 ffcb8517 ffed6969 ffdddddd ffff00ff",
    "mod_slider_track_colour": "ffe39700 ffe39700 ffe39700 ffe39700 ffe39700 ffe39700 ffe39700 ffaaaaaa ffff00ff",
    "disabled_track_colour": "fff64e28 fff64e28 fff64e28 fff64e28 fff64e28 fff64e28 fff64e28 ff8e8e8e fff64e28",
    "slider_bg_colour": "ff0b0b0b ff2b2b2b ff0b0b0b ff2b2b2b ff2b2b2b ff0b0b0b ff434343 ff2b2b2b ff000000",
    "button_on_font_colour": "ff030303 ff000000 ff000000 ff000000 ff030303 ff030303 ff030303 ff131313 ff030303",
    "button_on_colour": "ffff9f44 ffff9f44 ffff9f44 ffff9f44 ffff9f44 ffff9f44 ffff9f44 ffca6500 ffff9f44",
    "button_off_font_colour": "fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 fffcfcb2 ffc6c6c6",
    "button_off_colour": "ff0b0b0b ff2a2a2a ff0b0b0b ff2a2a2a ff131313 ff0b0b0b ff0b0b0b ff000000 ff0b0b0b",
    "oszi_1": "ff01feff ffffffff ff01feff ffff9f44 ff01feff ffffffff ffffffff ff111314 ffffffff",
    "oszi_2": "ffe3f628 ffffffff ffe3f628 ffffffff ffff9f44 ffffffff ffffffff ffffffff ffffffff",
    "oszi_3": "fff64e28 ffffffff fff64e28 ffffffff ffff0000 ffffffff ffffffff ffffffff ffffffff",
}


def dark():
    sets = [[0] * len(SLOTS) for _ in range(9)]
    for slot, row in DARK_ROWS.items():
        for index, text in enumerate(row.split()):
            sets[index][SLOTS.index(slot)] = int(text, 16)
    return sets


def rgb(value):
    return (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff


def argb(r, g, b):
    clamp = lambda x: max(0, min(255, int(round(x))))
    return 0xff000000 | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b)


def mix(a, b, t):
    ra, ga, ba = rgb(a)
    rb, gb, bb = rgb(b)
    return argb(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def derived(background, text, accent, second, highlight, light=False):
    """Nine sets from five base colours: sections alternate two shades of the
    background, the morph section stands out, the last set is neutral."""
    sets = []
    for index in range(9):
        shade = 0.18 * (index % 2) if not light else -0.08 * (index % 2)
        area = mix(background, 0xffffffff if shade >= 0 else 0xff000000, abs(shade))
        if index == 6:
            area = mix(background, accent, 0.35)
        if index == 7:
            area = mix(background, 0xff000000 if not light else 0xffffffff, 0.4)
        track_bg = mix(area, 0xff000000 if not light else 0xffffffff, 0.7)
        sets.append([
            area,
            text,
            accent,
            second,
            highlight,
            mix(second, 0xff808080, 0.6),
            track_bg,
            mix(background, 0xff000000, 0.8) if not light else 0xff101010,
            highlight,
            text,
            track_bg,
            accent,
            second,
            highlight,
        ])
    return sets


THEMES = {
    "DARK": dark(),
    "BLUES": derived(0xff1b2a3a, 0xffd8e6f3, 0xff5fb4ff, 0xff2f6fb0, 0xffffc857),
    "D-BLUA": derived(0xff10161f, 0xffb9d3ee, 0xff3aa0ff, 0xff1d5c99, 0xffff8c42),
    "D-BLUB": derived(0xff121a26, 0xffc8dcf0, 0xff54c6eb, 0xff2d7d9a, 0xfff25f5c),
    "D-BLUC": derived(0xff0d1420, 0xffe0ecf8, 0xff7aa2ff, 0xff3b4fa0, 0xffffd166),
    "D-BLUE": derived(0xff0a1a2f, 0xffd0e4ff, 0xff00b4d8, 0xff0077b6, 0xffffb703),
    "LIGHT1": derived(0xffe8e8e4, 0xff202020, 0xff0b6e99, 0xff5a9bb8, 0xffd1495b, light=True),
    "LIGHT2": derived(0xfff2efe6, 0xff2b2b2b, 0xffc0582b, 0xffe09f3e, 0xff3d5a80, light=True),
    "LIGHT3": derived(0xffe6eef2, 0xff1c2a33, 0xff2a9d8f, 0xff8ab17d, 0xffe76f51, light=True),
    "LIGHT4": derived(0xfff5f5f5, 0xff111111, 0xff6a4c93, 0xff8f7bb8, 0xffff595e, light=True),
    "LIGHT5": derived(0xffeae2d6, 0xff2e2a24, 0xff8c5e3c, 0xffc49a6c, 0xff3a7d44, light=True),
    "LIGHT6": derived(0xffdfe7dd, 0xff1f2b1f, 0xff4f772d, 0xff90a955, 0xffbc4749, light=True),
    "MATRIX": derived(0xff050a05, 0xff9cff9c, 0xff00ff41, 0xff008f11, 0xffd4ff00),
    "MILI": derived(0xff2b2f24, 0xffe3e0c8, 0xffb5a642, 0xff6b7f3a, 0xffd96c2c),
    "NIGHT": derived(0xff0b0b12, 0xffb8b8d0, 0xff8a7dff, 0xff4b4b8f, 0xffff6bcb),
    "RED": derived(0xff2a0d0d, 0xfff5dada, 0xffff4d4d, 0xffa82828, 0xffffb347),
    "YELO": derived(0xff26230f, 0xfffff6c8, 0xffffd60a, 0xffc9a227, 0xff4cc9f0),
}


def write_theme(folder, name, sets):
    attributes = []
    for index, colours in enumerate(sets):
        for slot, colour in zip(SLOTS, colours):
            attributes.append('%d_%s="%x"' % (index, slot, colour))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<THEME-1.0>", "  <COLOURS " + attributes[0]]
    lines += ["           " + attribute for attribute in attributes[1:]]
    lines[-1] += "/>"
    lines.append("</THEME-1.0>")
    with open(os.path.join(folder, name + ".vkcol"), "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "plugin", "resources", "factory", "themes", "Themes")
    os.makedirs(folder, exist_ok=True)
    for name, sets in THEMES.items():
        write_theme(folder, name, sets)
    print("wrote %d themes to %s" % (len(THEMES), folder))


if __name__ == "__main__":
    main()
