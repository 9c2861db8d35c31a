#!/usr/bin/env python3
"""Writes the main menu, the toolbars' menu and the toolbar buttons' drop-down menus as menu
descriptions (resources/_MENU/MAIN.mnu, TLBAR.mnu and the names of DROPDOWNS).

An entry is a command identifier (its caption comes from the caption table MENUCOMMANDS.idt,
else from the hint table), "-" for a separator line, or a tuple (caption, command[, items]) for
an item with its own caption, optionally with a submenu."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(__file__), "..")


def read_table(name):
    table = {}
    with open(os.path.join(ROOT, "resources", "COMMANDHINTS", name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or "\t" not in line:
                continue
            ident, text = line.split("\t", 1)
            table[int(ident)] = text.replace("\\t", "\t").replace("\\\\", "\\")
    return table


CAPTIONS = read_table("MENUCOMMANDS.idt")
HINTS = read_table("COMMANDHINTS.idt")

FILE = [
    100,
    ("New Document of &Format", 0, [1000, 1001, 1002, 1004, 1006]),
    105, 120,
    ("Fa&vorites", 1245, [1260, 1270, ("F&avorites", 1250)]),
    ("R&ecent Documents", 0, [122, 123, ("&Recent Documents", 1300)]),
    "-", 1310, 140, 160, "-",
    180, 200, 220, 203, 205, 235,
    ("Save Spec&ial", 0, [202, 225, "-", 230, 231, 233]),
    "-", 240, 125, 643, "-",
    260, 265, 290, 280, "-",
    ("Sen&d", 0, [300, 305, 320, 325]),
    "-", 360,
]
EDIT = [
    3840, 3860, 3880, 3900, "-",
    3420, 3340, ("Cop&y as HTML", 3345), 3360, 3380, 3400,
    ("Didido &Vori", 0, [3440, 3445, 3480, 3460, "-", 3485]),
    "-",
    3200,
    ("Delete Special", 0, [3220, 3240, 3260, 3280, 3300, 3320]),
    3500, 3510, 3511, "-",
    ("Se&lect", 0, [3740, 3760, 3780, 3785, 3800, 3805, 3810]),
    "-",
    3640, 3641, 3645, 3646, 3648, 3647, "-",
    4500, 4510, 4511, 3820, 4225, 4226, "-",
    ("Paragrap&hs", 0, [3920, 3925, "-", 3930, 3931]),
    ("&Keyboard Layouts", 0, [3940, 3960]),
    3720,
]
VIEW = [
    6000, 8100, 8101, 6020, "-",
    6060, 6065, 6080, 6081, "-",
    6030, 6100, 6140, 6500, ("Didido Vori", 6400), "-",
    ("&Zoom", 0, [6170, 6171, 6172, 6173, 6174, "-", 6195, 6196]),
    4220, 7000, "-",
    ("Mo&use Tools", 0, [700, 701, 702, 703, 704, 705, 706, "-", 750]),
    "-",
    7200,
    ("Header && Footer T&ools", 0, [7300, 7340, 7350, 7400, 7401]),
]
INSERT = [
    3580,
    ("Special &Characters", 0, [3000, 3001, 3002, 3022, 3003, "-", 3007, 3008, 3009, "-",
                                3010, 3011, 3012, "-", 3014, 3015, 3016, 3017, 3018, 3019,
                                3020, 3021]),
    ("Section &Break", 0, [3080, 3081, 3082, 3083]),
    "-",
    3540, 3560, ("D&ate && Time...", 3520), 3570, 3571, 3630, 5000, "-",
    3600, 3620, "-",
    4540, 4600, 5050, "-",
    15750, 15700, "-",
    5100, 5105, 5250,
]
FORMAT = [
    12000, 9000, 9280, 9300, 9310, 9315, 15600, "-",
    ("&Character", 0, [12120, 12140, 12160,
                       ("Underline &Kind", 0, [12161, 12162, 12163, 12164, 12165, 12166, 12167,
                                               12168]),
                       12150, 12170, 12171, 12180, 12200, 12210, 12215, 12285, "-", 12100]),
    ("Font Si&ze", 0, [12220, 12240, 12260, 12280, 12300, "-", 12340, 12360, 12380, 12400]),
    ("&Alignment", 0, [9080, 9081, 9082, 9083]),
    ("&Indent", 0, [9100, 9120, 9140, 9160, 9170]),
    ("Li&ne Spacing", 0, [9180, 9200, 9220]),
    ("Paragraph Spacing", 0, [9240, 9243, 9246, "-", 9250, 9251, 9255, 9256]),
    ("Te&xt Flow", 0, [9270, 9271, 9272]),
    "-",
    ("C&hange Case", 0, [3980, 4000, 4020, 4025, 4030]),
    ("Lan&guage", 0, [12440, 12445, "-", 12600]),
    "-",
    12020, 12040, 9020, 9040, 12320, 9260, "-",
    15500,
]
TOOLS = [
    800, 850, 860, 863, 870, 890, 880, "-",
    600, 4120, 12310, "-",
    1200, "-",
    635, 6220, 642, 644, 641, "-",
    650, 660, "-",
    640,
]
WINDOW = [90000, 90020, 90040, 90400, 90060, 90080, ("&Document Windows", 90300)]
HELP = [100000, 100020, 100060, 100070, "-", 101100, 100090, 101120, 101210, "-", 101220]

MAIN = [("&File", 0, FILE), ("&Edit", 0, EDIT), ("&View", 0, VIEW), ("&Insert", 0, INSERT),
        ("F&ormat", 0, FORMAT), ("&Tools", 0, TOOLS), ("&Window", 0, WINDOW),
        ("&Help", 0, HELP)]

TLBAR = [("&Standard", 6040), ("&Formatting", 6041), ("&Extended", 6042), "-",
         ("&Large Buttons", 6250), ("&Drop Down Menus", 6270), ("&Combo Box Hints", 6280),
         ("-", 150325), 6220]

# The drop-down menus of toolbar buttons, by the name the button's command loads.
DROPDOWNS = {
    "NEW": [1000, 1001, 1002, 1004, 1006, "-", 105],
    "OPEN": [120, 1312, "-", 122, ("&Recent Documents", 1300)],
    "SAVEDOCAS": [200, 203, 205, "-", 202, 230, 231],
    "EMAIL": [300, 305, 320, 325],
    "FAVORITES": [1260, 1270, ("F&avorites", 1250)],
    "DIDIDOVORICOLLECTSDATA": [3485, ("Collect &Plain Text", 3486)],
    "SYMBOL": [3580],
    "INSPIC": [3600, ("&Clip Library", 3605), "-", ("Remove &Obsolete", 349),
               ("Remove &All", 350)],
    "INSFILE": [3620, "-", ("Remove &Obsolete", 345), ("Remove &All", 346)],
    "CASE": [3980, 4000, 4020, 4025, 4030],
    "INSSECTBREAK": [("&Continuous", 15650), ("&Next Page", 15651), ("&Even Page", 15652),
                     ("&Odd Page", 15653)],
    "FMTPALEDIT": [("&Add Format", 15800), ("&Edit Format", 15810), ("&Font...", 15811),
                   ("&Paragraph...", 15812), ("&Name...", 15813), ("&Hot Key...", 15814), "-",
                   ("&Delete Format", 15820), ("&Restore Default Palette", 15825)],
}


def entry(item):
    if item == "-":
        return ("-", 0, None)
    if isinstance(item, int):
        text = CAPTIONS.get(item) or HINTS.get(item)
        if not text:
            sys.exit("no text for command %d" % item)
        return (text, item, None)
    return (item[0], item[1], item[2] if len(item) > 2 else None)


def encode(items):
    out = bytearray()
    for item in items:
        caption, command, children = entry(item)
        raw = caption.encode("cp1252")
        assert len(raw) <= 253
        out += bytes([len(raw)]) + raw + struct.pack("<i", command)
        if children is not None:
            out += bytes([0xFE]) + encode(children)
    return out + bytes([0xFF])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "_MENU")
    with open(os.path.join(folder, "MAIN.mnu"), "wb") as f:
        f.write(encode(MAIN))
    with open(os.path.join(folder, "TLBAR.mnu"), "wb") as f:
        f.write(encode(TLBAR))
    for name, items in DROPDOWNS.items():
        with open(os.path.join(folder, name + ".mnu"), "wb") as f:
            f.write(encode(items))


main()
