#!/usr/bin/env python3
"""Writes the built-in list of priority words (the commonest words of a language, which rank
higher among spelling suggestions) from word lists: words with an apostrophe are left out,
the rest sorted, front-coded (a line starting with a byte 14 to 31 takes its first byte
minus 13 characters from the line before) and separated by carriage returns, in
Windows-1252.

usage: make_priority_words.py OUTPUT WORDLIST..."""

import os
import sys


def front_coded(words):
    out = []
    prev = ""
    for w in words:
        shared = 0
        while shared < min(len(prev), len(w), 18) and prev[shared] == w[shared]:
            shared += 1
        out.append((chr(13 + shared) + w[shared:]) if shared > 0 else w)
        prev = w
    return "\r".join(out)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    words = set()
    for name in sys.argv[2:]:
        with open(name, encoding="utf-8", errors="replace") as f:
            for line in f:
                w = line.strip()
                if not w or "'" in w:
                    continue
                try:
                    w.encode("cp1252")
                except UnicodeEncodeError:
                    continue
                words.add(w)
    data = front_coded(sorted(words)).encode("cp1252")
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    tmp = sys.argv[1] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, sys.argv[1])
    sys.stderr.write("%s: %d words\n" % (sys.argv[1], len(words)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
