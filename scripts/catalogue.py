#!/usr/bin/env python3
"""Adds entries to the translation catalogues lang/en.ini and lang/de.ini.

    scripts/catalogue.py add SERBIAN ENGLISH GERMAN [--force]
    scripts/catalogue.py missing            # t("…") texts of src/ without an entry

Texts are given as they are (real tab and line-break characters; in a shell use
$'…' for them). The script writes them with the catalogue escaping (backslash,
line break, "=" in keys as U+E000), refuses a key that is already there, and
holds a lock on the file while it writes, so several writers never clash.
"""
import fcntl
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQ = "\ue000"


def escape(text, key):
    out = text.replace("\\", "\\\\").replace("\n", "\\n")
    return out.replace("=", EQ) if key else out


def unescape(text):
    text = text.replace(EQ, "=")
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in "n\\":
            out.append("\n" if text[i + 1] == "n" else "\\")
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def keys_of(path):
    keys = set()
    with open(path, encoding="utf-8") as f:
        section = None
        for line in f:
            s = line.strip()
            if s.startswith("[") and s.endswith("]"):
                section = s[1:-1]
            elif section == "strings" and "=" in s and not s.startswith(("#", ";")):
                keys.add(unescape(s.split("=", 1)[0].strip()))
    return keys


def add(sr, en, de, force=False):
    for code, value in (("en", en), ("de", de)):
        path = os.path.join(ROOT, "lang", code + ".ini")
        with open(path, "a+", encoding="utf-8") as f:
            fcntl.flock(f, fcntl.LOCK_EX)
            if sr in keys_of(path):
                if not force:
                    print(f"{code}: already present: {sr!r}")
                continue
            f.seek(0, os.SEEK_END)
            f.write(f"{escape(sr, True)} = {escape(value, False)}\n")
            fcntl.flock(f, fcntl.LOCK_UN)


C_ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}


def c_unescape(s):
    return re.sub(r"\\(.)", lambda m: C_ESCAPES.get(m.group(1), m.group(0)), s)


def literals():
    pat = re.compile(r'(?<![A-Za-z0-9_])t\("((?:[^"\\]|\\.)*)"\)')
    found = set()
    for d, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in files:
            if name.endswith((".cpp", ".hpp")):
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    found.update(c_unescape(m) for m in pat.findall(f.read()))
    return found


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "add":
        add(sys.argv[2], sys.argv[3], sys.argv[4], "--force" in sys.argv)
    elif len(sys.argv) == 2 and sys.argv[1] == "missing":
        lits = literals()
        for code in ("en", "de"):
            for k in sorted(lits - keys_of(os.path.join(ROOT, "lang", code + ".ini"))):
                print(f"{code}: {k!r}")
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
