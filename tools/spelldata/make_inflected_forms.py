#!/usr/bin/env python3
"""Writes the built-in English inflected-form groups from an affix-compressed word list: for
each lower-case stem of three letters or more of the .dic file, the stem followed by the other
forms its affixes give (forms with an apostrophe left out), one group a line with the words
separated by commas.
Only stems with at least one further form make a group. Each word is front-coded: a word
starting with a byte 14 to 31 takes (byte - 13) characters of the word before it (the previous
word of the line, or for a line's first word the last word of the line before). Lines are
separated by carriage returns, in Windows-1252.

usage: make_inflected_forms.py OUTPUT WORDS.dic RULES.aff"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expand_affixes  # noqa: E402


def groups_of(dic_path, aff_path):
    encoding = expand_affixes.detect_encoding(aff_path)
    rules = expand_affixes.parse_aff(aff_path, encoding)
    lines = expand_affixes.read_lines(dic_path, encoding)
    seen = set()
    groups = []
    for line in lines[1:]:
        if not line.strip():
            continue
        word, flags = expand_affixes.parse_dic_line(line)
        if (not word or len(word) < 3 or word != word.lower() or not word.isalpha()
                or word in seen):
            continue
        out = set()
        expand_affixes.expand(word, rules.split_flags(flags), rules, out)
        forms = sorted(f for f in out if f != word and "'" not in f and f == f.lower())
        if not forms:
            continue
        seen.add(word)
        group = [word] + forms
        try:
            ",".join(group).encode("cp1252")
        except UnicodeEncodeError:
            continue
        groups.append(group)
    groups.sort(key=lambda g: g[0])
    return groups


def shared_prefix(a, b):
    n = 0
    while n < min(len(a), len(b), 18) and a[n] == b[n]:
        n += 1
    return n


def front_coded(groups):
    out = []
    prev = ""
    for group in groups:
        words = []
        for w in group:
            n = shared_prefix(prev, w)
            words.append((chr(13 + n) + w[n:]) if n > 0 else w)
            prev = w
        out.append(",".join(words))
    return "\r".join(out)


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    groups = groups_of(sys.argv[2], sys.argv[3])
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "wb") as f:
        f.write(front_coded(groups).encode("cp1252"))
    sys.stderr.write("%d inflected-form groups\n" % len(groups))
    return 0


if __name__ == "__main__":
    sys.exit(main())
