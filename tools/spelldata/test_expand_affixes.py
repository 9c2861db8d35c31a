#!/usr/bin/env python3
"""Checks the affix expander on small rule files: flag kinds, aliases, conditions with
strip, suffixes on suffixes, prefix and suffix cross products, and the flags that keep a
form out of the list."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def expand(aff, dic):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "t.aff"), "w", encoding="utf-8") as f:
            f.write(aff)
        with open(os.path.join(d, "t.dic"), "w", encoding="utf-8") as f:
            f.write(dic)
        out = subprocess.run([sys.executable, os.path.join(HERE, "expand_affixes.py"),
                              os.path.join(d, "t.dic"), os.path.join(d, "t.aff")],
                             check=True, capture_output=True, text=True).stdout
    return set(out.split())


class ExpandTest(unittest.TestCase):
    def test_single_character_flags(self):
        aff = """SET UTF-8
NEEDAFFIX n
ONLYINCOMPOUND c
FORBIDDENWORD f
PFX U Y 1
PFX U 0 un .
SFX S Y 2
SFX S y ies [^aeiou]y
SFX S 0 s [aeiou]y
SFX D N 1
SFX D 0 ed/L .
SFX L N 1
SFX L 0 ly .
SFX X N 1
SFX X 0 s .
"""
        dic = "6\nhappy/US\nboy/S\nwalk/D\nstem/nX\npart/c\nbad/f\n"
        self.assertEqual(expand(aff, dic), {
            "happy", "happies", "unhappy", "unhappies",  # prefix, suffix, cross product
            "boy", "boys",                               # the condition picks the rule
            "walk", "walked", "walkedly",                 # a suffix on a suffix
            "stems",                                     # the stem needs an affix
        })

    def test_long_flags_aliases_and_circumfix(self):
        aff = """SET UTF-8
FLAG long
AF 2
AF AaBb
AF Cc
CIRCUMFIX Xx
PFX Aa Y 1
PFX Aa 0 re .
SFX Bb Y 1
SFX Bb 0 ing .
SFX Cc Y 1
SFX Cc 0 en/Xx .
PFX Dd Y 1
PFX Dd 0 ge/Xx .
"""
        dic = "3\nwork/1\nmach/2\nsag/CcDd\n"
        self.assertEqual(expand(aff, dic), {
            "work", "rework", "working", "reworking",
            "mach",
            "sag", "gesagen",  # a circumfix takes both halves or neither
        })


if __name__ == "__main__":
    unittest.main()
