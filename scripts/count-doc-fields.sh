#!/usr/bin/env bash
# Counts TDoc's public data members and the places in the program outside document/ that read
# or write one of them, per top folder.
#
# How: every public data member of TDoc gets [[deprecated]] in a copy of document/Doc.h that
# shadows the real one (an -I in front); each translation unit of the program (the libraries,
# app/ and tools/, as the build's compile_commands.json lists them; tests and benchmarks are
# left out) is checked with -fsyntax-only, and every deprecation warning is one access
# (file:line:column, counted once however many units include it). Uses inside document/ are
# the model's own and are not counted.
#
# Usage: scripts/count-doc-fields.sh [build-dir]   (default build/release, configured first)
#        --members   prints the public data members' names too
#        BY_MEMBER=1 in the environment: each member's accesses per folder
set -euo pipefail
cd "$(dirname "$0")/.."
Build=build/release
ListMembers=0
for A in "$@"; do
  case "$A" in
    --members) ListMembers=1 ;;
    *) Build=$A ;;
  esac
done
[ -f "$Build/compile_commands.json" ] || { echo "no $Build/compile_commands.json: configure first" >&2; exit 2; }
Work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$Work"' EXIT
mkdir -p "$Work/shadow/document"

python3 - "$Work" "$ListMembers" <<'PY'
import re, sys
work, list_members = sys.argv[1], sys.argv[2] == "1"
src = open("document/Doc.h").read()

# Comments and string literals blanked out (same length), so positions stay valid.
def blank(m):
    return re.sub(r"[^\n]", " ", m.group(0))
clean = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', blank, src, flags=re.S)

start = re.search(r"\bclass TDoc\s*(?::[^{]*)?\{", clean).end()
depth, i, access, brace_at = 0, start, "private", start
stmt_start = start
members = []  # (name, position just after the name)
def declarators(text, offset):
    # Splits a member declaration at its top-level commas; yields each declarator's name.
    level, begin = 0, 0
    parts = []
    for k, c in enumerate(text):
        if c in "<({[": level += 1
        elif c in ">)}]": level -= 1
        elif c == "," and level == 0:
            parts.append((begin, k)); begin = k + 1
    parts.append((begin, len(text)))
    for b, e in parts:
        piece = text[b:e]
        cut = len(piece)
        for mark in ("=", "{", "["):
            p = piece.find(mark)
            if p >= 0: cut = min(cut, p)
        names = list(re.finditer(r"[A-Za-z_]\w*", piece[:cut]))
        if names:
            n = names[-1]
            yield n.group(0), offset + b + n.end()
while i < len(clean):
    c = clean[i]
    if c == "{":
        if depth == 0:
            brace_at = i
        depth += 1
    elif c == "}":
        depth -= 1
        if depth < 0:
            break  # the end of the class
        if depth == 0:
            head = clean[stmt_start:brace_at]
            m = re.match(r"\s*([A-Za-z_]\w*)\s*;", clean[i + 1:])
            if re.match(r"\s*(struct|class|union|enum)\b", head):
                # A nested type: a member when a name and ';' follow.
                if m and access == "public" and not head.lstrip().startswith("enum"):
                    members.append((m.group(1), i + 1 + m.end(1)))
                if m: i += m.end()
                stmt_start = i + 1
            elif head.count("(") > 0 and head.count("(") == head.count(")"):
                stmt_start = i + 1  # a function's body
            # else: a brace initializer or default argument inside the declaration goes on
    elif depth == 0 and c == ":" and re.search(r"\b(public|private|protected)\s*$", clean[stmt_start:i]):
        access = re.search(r"(public|private|protected)\s*$", clean[stmt_start:i]).group(1)
        stmt_start = i + 1
    elif depth == 0 and c == ";":
        text = clean[stmt_start:i]
        s = text.strip()
        if access == "public" and s and not re.match(
                r"(using|friend|static|typedef|template|enum|struct|class|union|virtual|explicit|constexpr|inline|~)\b", s):
            head = s
            for mark in ("=", "{"):
                p = head.find(mark)
                if p >= 0: head = head[:p]
            if "(" not in head and "operator" not in head:
                members.extend(declarators(text, stmt_start))
        stmt_start = i + 1
    i += 1

out = src
for name, pos in sorted(members, key=lambda m: -m[1]):
    out = out[:pos] + " [[deprecated]]" + out[pos:]
open(f"{work}/shadow/document/Doc.h", "w").write(out)
open(f"{work}/members", "w").write("\n".join(n for n, _ in members) + "\n")
print(f"TDoc public data members: {len(members)}")
if list_members:
    print("  " + " ".join(sorted(n for n, _ in members)))
PY

python3 - "$Build" "$Work" <<'PY' > "$Work/commands"
import json, sys, shlex
build, work = sys.argv[1], sys.argv[2]
for e in json.load(open(f"{build}/compile_commands.json")):
    f = e["file"]
    if "/tests/" in f or "/bench/" in f or "/fuzz/" in f or "_autogen/" in f:
        continue
    args = shlex.split(e["command"])
    if "-o" in args:
        k = args.index("-o"); del args[k:k + 2]
    args = [a for a in args if a != "-c"]
    args[1:1] = [f"-I{work}/shadow"]
    args += ["-fsyntax-only", "-Wdeprecated-declarations", "-fdiagnostics-color=never"]
    print(e["directory"] + "\t" + shlex.join(args))
PY

Jobs=${COUNT_JOBS:-4}
while IFS=$'\t' read -r Dir Cmd; do printf '%s\n' "cd $(printf %q "$Dir") && $Cmd 2>&1 || true"; done <"$Work/commands" |
  LC_ALL=C xargs -d '\n' -P "$Jobs" -I{} bash -c '{}' >"$Work/warnings" 2>&1 || true

Root=$(pwd -P)
python3 - "$Work/warnings" "$Root" <<'PY'
import re, sys, collections, os
warn, root = sys.argv[1], sys.argv[2]
seen = set()
by_folder = collections.Counter()
by_member = collections.Counter()
by_pair = collections.Counter()
pat = re.compile(r"^(\S+?):(\d+):(\d+): warning: [\x27\u2018](?:mv::)?TDoc::(\w+)[\x27\u2019] is deprecated")
for line in open(warn, errors="replace"):
    m = pat.match(line)
    if not m:
        continue
    path = os.path.normpath(m.group(1))
    for prefix in (root + "/", "/work/main/"):
        if path.startswith(prefix): path = path[len(prefix):]
    if path.startswith("document/") or "/shadow/" in path:
        continue
    key = (path, m.group(2), m.group(3))
    if key in seen:
        continue
    seen.add(key)
    by_folder[path.split("/")[0]] += 1
    by_member[m.group(4)] += 1
    by_pair[(m.group(4), path.split("/")[0])] += 1
print(f"accesses outside document/: {sum(by_folder.values())}")
for folder, n in by_folder.most_common():
    print(f"  {folder:12} {n}")
print("most used members: " + ", ".join(f"{k} {v}" for k, v in by_member.most_common(12)))
if os.environ.get("BY_MEMBER"):
    for name, n in sorted(by_member.items(), key=lambda kv: kv[1]):
        print(f"  {name} {n}: " + ", ".join(f"{f} {c}" for (m, f), c in by_pair.most_common() if m == name))
PY
