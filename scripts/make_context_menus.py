#!/usr/bin/env python3
"""Writes the document window's context menus, the document bar's, the status bar's and the
document map's menus as menu descriptions (resources/_MENU/*.mnu).

Each menu is a list of (caption, command) items; an item may carry a list of sub-items as
third element. A caption "-" is a separator line."""
import os
import struct
import sys

SUB_SPELLOPTS = [("Spellcheck As-You-Type", 825), ("Underline Misspellings", 828), ("-", 0),
                 ("More Options...", 831)]
LANG = ("Language", 0, [("-", 820), ("More...", 12440)])
MSPLT_TAIL = [("Ignore All", 813), ("Clear Ignored Words", 814), ("Add to Dictionary", 816),
              ("Edit Dictionary", 817), ("-", 0)]
MENUS = {
    # The document bar's and the status bar's menus.
    "DOCBAR": [("&Top", 6121), ("&Bottom", 6122), ("&Left", 6123), ("&Right", 6124), ("-", 0),
               ("&Flat Buttons", 6130), ("File &Extensions", 6131), ("-", 0),
               ("&Save All", 220), ("&Close All", 160), ("-", 0), ("&Hide Document Bar", 6100)],
    "STATBAR": [("&Customize Status Bar...", 644), ("-", 0), ("&Hide Status Bar", 6140)],
    "STATBAR_SPLCHCK": [("&Spellcheck...", 800), ("Next &Misspelling", 845), ("-", 0),
                        ("Spellcheck &As-You-Type", 825), ("&Underline Misspellings", 828),
                        ("-", 0), ("More &Options...", 831)],
    "STATBAR_WRITINGDATA": [("&Reset Writing Data", 1400),
                            ("Reset Writing Data of &All Documents", 1401)],
    # The document map's menu on the control board.
    "DOCMAP": [("&Expand All", 6550), ("&Collapse All", 6551), ("-", 0),
               ("Se&nd Map to Clipboard", 6585), ("-", 0),
               ("Show &Levels", 0, [("&1 only", 6520), ("1 and &2", 6521), ("1 to &3", 6522),
                                    ("1 to &4", 6523), ("1 to &5", 6524), ("1 to &6", 6525),
                                    ("1 to &7", 6526), ("1 to &8", 6527), ("&All", 6528)]),
               ("Font Si&ze", 0, [("&Largest", 6560), ("L&arger", 6561), ("&Medium", 6562),
                                  ("&Smaller", 6563), ("Small&est", 6564)])],
    "RULER": [("&Paragraph...", 9000), ("&Tabs...", 9280), ("&Columns...", 15600), ("-", 0),
              ("Pa&ge Settings...", 260), ("-", 0), ("&Hide Ruler", 6060)],
    "VERRULER": [("Pa&ge Settings...", 260), ("-", 0), ("&Hide Ruler", 6065)],
    "HSCRLBAR": [("&Hide", 6080)],
    "VSCRLBAR": [("&Top", 6086), ("&Bottom", 6087), ("-", 150260), ("P&revious Bookmark", 4510),
                 ("&Next Bookmark", 4511), ("-", 0), ("&Hide", 6081)],
    "MSPLTWRD": [("-", 812)] + MSPLT_TAIL + [
        ("Add to AutoCorrect", 0, [("-", 818), ("More...", 819)]), LANG,
        ("Spellcheck Dialog...", 822), ("Spellcheck Options", 0, SUB_SPELLOPTS),
        ("-", 150330), ("Thesaurus...", 880)],
    "MSPLTWRD_NOSUGG": [("(no spelling suggestions)", 810), ("-", 0)] + MSPLT_TAIL + [
        ("Add to AutoCorrect...", 819), LANG,
        ("Spellcheck Dialog...", 822), ("Spellcheck Options", 0, SUB_SPELLOPTS),
        ("-", 150330), ("Thesaurus...", 880)],
    "DBLDWRD": [("Delete Doubled Word", 840), ("Ignore All", 813), ("Clear Ignored Words", 814),
                ("Add Double to Dictionary", 816), ("Edit Dictionary", 817), ("-", 0),
                ("Spellcheck Dialog...", 822), ("Spellcheck Options", 0, SUB_SPELLOPTS)],
    "NOSPELLCHECKER": [("< no spellchecker for %s >", 811), ("-", 0), LANG,
                       ("Spellcheck Options", 0, SUB_SPELLOPTS), ("-", 150330),
                       ("Thesaurus...", 880)],
    "CLIPBRD": [("C&ut", 3420), ("&Copy", 3340), ("&Paste", 3360),
                ("Paste As &Environment", 3380), ("&Delete", 3200), ("-", 0),
                ("Append to Didido &Vori", 3440), ("Add to Clip Library...", 5250),
                ("&Save Selection As...", 3680)],
    "TXTFMT": [("Sect&ion Break", 150310, [("&Continuous", 15650), ("&Next Page", 15651),
                                           ("&Even Page", 15652), ("&Odd Page", 15653)]),
               ("-", 150311), ("&Font...", 12000), ("Para&graph...", 9000), ("List...", 9315),
               ("-", 150330), ("Thesaurus...", 880)],
    "OBJ": [("&Object", 150200, [
        ("&Format...", 15000), ("&Save As...", 3700),
        ("&Reduce Quality", 150205, [("256 colors", 15057), ("128 colors", 15056),
                                     ("64 colors", 15055), ("32 colors", 15054),
                                     ("16 colors", 15053), ("8 colors", 15052),
                                     ("4 colors", 15051), ("2 colors", 15050)])])],
    "FIELD": [("Fi&eld", 150220, [("&Update", 4900), ("&Modify Properties", 4930),
                                   ("&Select", 4910), ("&Copy", 4915),
                                   ("Convert To &Text", 4920), ("&Delete", 4925)])],
    "HLINK": [("&Hyperlink", 150222, [("&Edit...", 4541), ("&Open", 4545), ("&Select", 4550),
                                       ("&Copy", 4555), ("De&activate", 4560),
                                       ("Convert To &URL", 4561), ("&Delete", 4565)])],
    "TOC": [("Tab&le Of Contents", 0, [("&Update Entire Table", 4620),
                                        ("Update Page &Numbers Only", 4630),
                                        ("&Modify Properties...", 4600), ("-", 0),
                                        ("&Select", 4640), ("&Copy", 4645),
                                        ("Convert To &Text", 4650), ("&Delete", 4655)])],
    "NOTEREF": [("&Note Reference", 150224, [("Go to &Footnote", 5055),
                                              ("Go to &Endnote", 5056),
                                              ("Note &Options...", 5050), ("Note", 5057),
                                              ("Note", 5058),
                                              ("&Swap Footnotes and Endnotes", 5059)])],
    "NOTE": [("&Note", 150225, [("Go to &Footnote Reference", 5060),
                                 ("Go to &Endnote Reference", 5061),
                                 ("Note &Options...", 5050), ("Note", 5057), ("Note", 5058),
                                 ("&Swap Footnotes and Endnotes", 5059), ("&Delete", 5062)])],
    "LIST": [("&List", 150210, [("Select &Whole List", 9360), ("List", 9361), ("-", 0),
                                 ("&Start New List", 9350), ("&Resume Previous List", 9351),
                                 ("-", 150215), ("&Promote List Item", 9340),
                                 ("&Demote List Item", 9341)])],
}


def encode(items):
    out = bytearray()
    for item in items:
        caption = item[0].encode("cp1252")
        out += bytes([len(caption)]) + caption + struct.pack("<i", item[1])
        if len(item) > 2:
            out += bytes([0xFE]) + encode(item[2])
    return out + bytes([0xFF])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "resources", "_MENU")
    for name, items in MENUS.items():
        with open(os.path.join(folder, name + ".mnu"), "wb") as f:
            f.write(encode(items))


main()
