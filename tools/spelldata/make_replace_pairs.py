#!/usr/bin/env python3
"""Writes the built-in English autocorrect replace pairs: the symbol pairs every language
list begins with, then the common misspellings of a misspelling list ("wrong->right" lines)
whose correction the English word lists know and whose misspelling they do not. Lines are a
key, a TAB and a value, sorted, front-coded part by part (a part starting with a byte 14 to
31 takes that byte minus 13 characters of the same part of the line before) and separated by
carriage returns, in Windows-1252.

usage: make_replace_pairs.py OUTPUT MISSPELLINGS WORDLIST... [--affixed=DIC,AFF]"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expand_affixes  # noqa: E402

# The pairs of every language (the default list) and the further symbol pairs.
SYMBOL_PAIRS = [
    ("(c)", "\u00a9"), ("(r)", "\u00ae"), ("(tm)", "\u2122"), ("- ", "\u2013 "),
    ("--", "\u2013"), ("...", "\u2026"), ("<<", "\u00ab"), (">>", "\u00bb"),
    ("%%", "\u2030"), ("+-", "\u00b1"), (":-", "\u00f7"), ("E=", "\u20ac"),
]


def front_code_part(part, prev):
    shared = 0
    while shared < min(len(prev), len(part), 18) and prev[shared] == part[shared]:
        shared += 1
    return (chr(13 + shared) + part[shared:]) if shared > 0 else part


def known_words(lists, affixed):
    words = set()
    for name in lists:
        with open(name, encoding="utf-8", errors="replace") as f:
            words.update(line.strip() for line in f if line.strip())
    for dic, aff in affixed:
        encoding = expand_affixes.detect_encoding(aff)
        rules = expand_affixes.parse_aff(aff, encoding)
        for line in expand_affixes.read_lines(dic, encoding)[1:]:
            word, flags = expand_affixes.parse_dic_line(line)
            if word:
                expand_affixes.expand(word, rules.split_flags(flags), rules, words)
    return words


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--affixed=")]
    affixed = [tuple(a[len("--affixed="):].split(",", 1)) for a in sys.argv[1:]
               if a.startswith("--affixed=")]
    if len(args) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_path, misspellings, lists = args[0], args[1], args[2:]
    words = known_words(lists, affixed)
    lower = {w.lower() for w in words}
    pairs = {}
    with open(misspellings, encoding="utf-8", errors="replace") as f:
        for line in f:
            wrong, sep, right = line.strip().partition("->")
            # Only pairs with one correction (several, or a reason after a comma, need a
            # reader's choice).
            if not sep or not wrong or not right or "," in right or " " in wrong:
                continue
            if wrong.lower() in lower or right not in words:
                continue
            try:
                (wrong + right).encode("cp1252")
            except UnicodeEncodeError:
                continue
            pairs[wrong] = right
    lines = []
    prev_key, prev_value = "", ""
    ordered = SYMBOL_PAIRS + sorted(pairs.items())
    for i, (key, value) in enumerate(ordered):
        if i == 0:
            lines.append(key + "\t" + value)
        else:
            lines.append(front_code_part(key, prev_key) + "\t" + front_code_part(value, prev_value))
        prev_key, prev_value = key, value
    data = "\r".join(lines).encode("cp1252")
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, out_path)
    sys.stderr.write("%s: %d pairs\n" % (out_path, len(ordered)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
