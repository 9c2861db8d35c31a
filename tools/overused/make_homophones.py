#!/usr/bin/env python3
"""Makes the built-in English homophone groups (resources/TXT/HOMOPHONES_9.lines) from the
judged candidate groups beside this script: a word stays when the common-word lists know it
(or it is "I" or a contraction of the list); a group needs two words left. Run once, by hand,
when the candidates change; the result is kept in the source tree.

usage: make_homophones.py OUTPUT WORDLIST..."""

import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    known = set()
    for path in sys.argv[2:]:
        with open(path, encoding="latin-1") as f:
            known.update(line.strip() for line in f if line.strip())
    here = os.path.dirname(os.path.abspath(__file__))
    groups = []
    with open(os.path.join(here, "homophone_candidates.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            words = [w for w in line.split(",") if w in known or w == "I"]
            if len(words) >= 2:
                groups.append(",".join(words))
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(groups) + "\n")
    sys.stderr.write("%d homophone groups\n" % len(groups))
    return 0


if __name__ == "__main__":
    sys.exit(main())
