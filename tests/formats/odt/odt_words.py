#!/usr/bin/env python3
"""Compares the words of an OpenDocument text package's body (content.xml, as the standard
library's XML parser reads it) with the words of a UTF-8 text file: prints the words only one
side has and exits 1 when they differ.

Usage: odt_words.py PACKAGE.odt TEXT.txt [PACKAGE.odt TEXT.txt ...]"""
import collections
import sys
import xml.etree.ElementTree as ET
import zipfile

TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
# Content a reader leaves out or shows otherwise: comments, tracked changes, declarations,
# and the citation of a note (an automatic number).
DROPPED = {f"{{{OFFICE}}}annotation", f"{{{TEXT}}}tracked-changes",
           f"{{{TEXT}}}sequence-decls", f"{{{TEXT}}}variable-decls",
           f"{{{TEXT}}}user-field-decls", f"{{{TEXT}}}note-citation",
           f"{{{OFFICE}}}forms"}


def words_of(element, out):
    if element.tag in DROPPED:
        return
    if element.tag == f"{{{TEXT}}}s":
        out.append(" ")
    elif element.tag in (f"{{{TEXT}}}tab", f"{{{TEXT}}}line-break"):
        out.append(" ")
    if element.text:
        out.append(element.text)
    for child in element:
        words_of(child, out)
        if child.tail:
            out.append(child.tail)
    if element.tag in (f"{{{TEXT}}}p", f"{{{TEXT}}}h"):
        out.append("\n")


def compare(odt, txt):
    with zipfile.ZipFile(odt) as package:
        root = ET.fromstring(package.read("content.xml"))
    body = root.find(f"{{{OFFICE}}}body")
    parts = []
    if body is not None:
        words_of(body, parts)
    expected = collections.Counter("".join(parts).split())
    with open(txt, encoding="utf-8") as f:
        got = collections.Counter(f.read().split())
    missing, extra = expected - got, got - expected
    if missing or extra:
        print(f"== {odt}")
    for word, n in sorted(missing.items()):
        print(f"missing {word!r} x{n}")
    for word, n in sorted(extra.items()):
        print(f"extra {word!r} x{n}")
    return not missing and not extra


def main():
    args = sys.argv[1:]
    ok = all([compare(args[i], args[i + 1]) for i in range(0, len(args) - 1, 2)])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
