#!/usr/bin/env python3
"""Expands an affix-compressed word list (a .dic file with its .aff rules) into every word
form it stands for, one UTF-8 word per line on standard output.

Handled: the file encoding (SET), flag kinds (single characters, "long" pairs, "num" and
UTF-8), flag aliases (AF), prefixes and suffixes with strip, add and condition, suffixes on
suffixes (one level, as continuation flags), prefix and suffix cross products, and the
NEEDAFFIX, ONLYINCOMPOUND, FORBIDDENWORD and CIRCUMFIX flags. Compounds are not generated:
the lookup's own compound rules deal with them. A summary goes to standard error."""

import re
import sys


def read_lines(path, encoding):
    with open(path, "rb") as f:
        data = f.read()
    return data.decode(encoding, errors="replace").splitlines()


def detect_encoding(aff_path):
    with open(aff_path, "rb") as f:
        for raw in f:
            m = re.match(rb"^SET\s+(\S+)", raw)
            if m:
                name = m.group(1).decode("ascii", "replace")
                return {"microsoft-cp1251": "cp1251"}.get(name.lower(), name)
    return "iso-8859-1"


class Rules:
    def __init__(self):
        self.flag_kind = "char"
        self.aliases = []
        self.pfx = {}  # flag -> (cross, [(strip, add, contflags, cond_regex)])
        self.sfx = {}
        self.needaffix = None
        self.onlyincompound = None
        self.forbidden = None
        self.circumfix = None

    def split_flags(self, text):
        if not text:
            return []
        if self.aliases and text.isdigit():
            index = int(text)
            return self.split_flags(self.aliases[index - 1]) if 0 < index <= len(self.aliases) else []
        if self.flag_kind == "long":
            return [text[i:i + 2] for i in range(0, len(text) - 1, 2)]
        if self.flag_kind == "num":
            return [f for f in text.split(",") if f]
        return list(text)


def condition_regex(cond, suffix):
    if cond == "." or cond == "":
        return None
    pattern = cond.replace("\\", "\\\\")
    return re.compile(("(?:%s)$" if suffix else "^(?:%s)") % pattern)


def parse_aff(path, encoding):
    rules = Rules()
    lines = read_lines(path, encoding)
    aliases_flagged = False
    for line in lines:
        parts = line.split()
        if not parts or parts[0].startswith("#"):
            continue
        key = parts[0]
        if key == "FLAG" and len(parts) > 1:
            rules.flag_kind = {"long": "long", "num": "num"}.get(parts[1], "char")
        elif key == "AF" and len(parts) > 1:
            if not aliases_flagged:
                aliases_flagged = True  # the first AF line holds the count
                continue
            rules.aliases.append(parts[1])
    singles = {"NEEDAFFIX": "needaffix", "ONLYINCOMPOUND": "onlyincompound",
               "FORBIDDENWORD": "forbidden", "CIRCUMFIX": "circumfix"}
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        key = parts[0]
        if key in singles and len(parts) > 1:
            flags = rules.split_flags(parts[1])
            if flags:
                setattr(rules, singles[key], flags[0])
        elif key in ("PFX", "SFX") and len(parts) >= 4:
            table = rules.pfx if key == "PFX" else rules.sfx
            flag = parts[1]
            if flag not in table:
                if parts[2] in ("Y", "N") and parts[3].isdigit():
                    table[flag] = (parts[2] == "Y", [])
                continue
            if len(parts) < 5:
                continue
            strip = "" if parts[2] == "0" else parts[2]
            add, _, cont = parts[3].partition("/")
            add = "" if add == "0" else add
            cond = parts[4]
            try:
                regex = condition_regex(cond, key == "SFX")
            except re.error:
                continue
            table[flag][1].append((strip, add, rules.split_flags(cont), regex))
    return rules


def apply_suffix(word, rule):
    strip, add, _, regex = rule
    if regex is not None and not regex.search(word):
        return None
    if strip:
        if not word.endswith(strip) or len(strip) >= len(word) + (1 if add else 0):
            return None
        word = word[: len(word) - len(strip)]
    return word + add


def apply_prefix(word, rule):
    strip, add, _, regex = rule
    if regex is not None and not regex.search(word):
        return None
    if strip:
        if not word.startswith(strip):
            return None
        word = word[len(strip):]
    return add + word


def expand(word, flags, rules, out):
    flags = set(flags)
    special = {rules.needaffix, rules.onlyincompound, rules.forbidden}
    if rules.forbidden in flags or rules.onlyincompound in flags:
        return
    if rules.needaffix not in flags:
        out.add(word)

    def usable(cont, need_more):
        if rules.onlyincompound in cont or rules.forbidden in cont:
            return False
        return need_more or rules.needaffix not in cont

    suffixed = []  # (form, cross, circumfix)
    for flag in flags:
        if flag in special or flag not in rules.sfx:
            continue
        cross, entries = rules.sfx[flag]
        for rule in entries:
            form = apply_suffix(word, rule)
            if form is None:
                continue
            cont = set(rule[2])
            circ = rules.circumfix is not None and rules.circumfix in cont
            if usable(cont, False) and not circ:
                out.add(form)
            if cross:
                suffixed.append((form, circ, cont))
            # Suffixes on this suffix (one level).
            for flag2 in cont:
                if flag2 in special or flag2 not in rules.sfx:
                    continue
                for rule2 in rules.sfx[flag2][1]:
                    form2 = apply_suffix(form, rule2)
                    if form2 is not None and usable(set(rule2[2]), False):
                        out.add(form2)
    for flag in flags:
        if flag in special or flag not in rules.pfx:
            continue
        cross, entries = rules.pfx[flag]
        for rule in entries:
            cont = set(rule[2])
            circ = rules.circumfix is not None and rules.circumfix in cont
            form = apply_prefix(word, rule)
            if form is not None and usable(cont, False) and not circ:
                out.add(form)
            if not cross:
                continue
            for sform, scirc, scont in suffixed:
                if circ != scirc:
                    continue
                both = apply_prefix(sform, rule)
                if both is not None and usable(cont | scont, False):
                    out.add(both)


def parse_dic_line(line):
    # "word/flags<TAB or space>morphology"; a slash in a word is written "\/".
    line = line.split("\t", 1)[0]
    head = re.split(r"\s+(?=[a-z][a-z]:)", line, maxsplit=1)[0].strip()
    i = 0
    word = []
    while i < len(head):
        ch = head[i]
        if ch == "\\" and i + 1 < len(head) and head[i + 1] == "/":
            word.append("/")
            i += 2
            continue
        if ch == "/":
            return "".join(word), head[i + 1:].split()[0] if head[i + 1:].split() else ""
        word.append(ch)
        i += 1
    return "".join(word).strip(), ""


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: expand_affixes.py WORDS.dic RULES.aff\n")
        return 2
    dic_path, aff_path = sys.argv[1], sys.argv[2]
    encoding = detect_encoding(aff_path)
    rules = parse_aff(aff_path, encoding)
    lines = read_lines(dic_path, encoding)
    out = set()
    stems = 0
    for line in lines[1:]:
        if not line.strip():
            continue
        word, flags = parse_dic_line(line)
        if not word:
            continue
        stems += 1
        expand(word, rules.split_flags(flags), rules, out)
    words = sorted(out)
    sys.stdout.write("\n".join(words))
    sys.stdout.write("\n")
    sys.stderr.write("%s: %d stems, %d word forms\n" % (dic_path, stems, len(words)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
