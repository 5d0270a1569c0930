#!/usr/bin/env python3
"""Checks that every icon literal in the guest sources has its picture.

Usage: check_icon_literals.py PICTURES_DIR [--stamp FILE] [--exclude DIR]... SOURCE_DIR...
       check_icon_literals.py PICTURES_DIR --self-test

An icon literal is a string literal of a .vesk file that begins with "mdi2":
"mdi2" and the first letter of the icon's name, "-", the name
("mdi2r-refresh"). Its picture is NAME.svg in PICTURES_DIR. A literal whose
picture is missing, or that does not have that form, is printed with its file
and line and the exit status is 1; otherwise the stamp file, when given, is
written. Folders named with --exclude are skipped.

With --self-test the check runs on two pages of its own, one naming known
icons and one naming a missing icon, and fails unless it accepts the first
and refuses the second.
"""

import argparse
import os
import re
import sys
import tempfile

LITERAL = re.compile(r'"(mdi2[^"\\]*)"')
FORM = re.compile(r"^mdi2([a-z0-9])-([a-z0-9][a-z0-9-]*)$")


def literals(directory, excluded):
    for root, dirs, files in os.walk(directory):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build")
                         and os.path.realpath(os.path.join(root, d)) not in excluded)
        for name in sorted(files):
            if not name.endswith(".vesk"):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    for match in LITERAL.finditer(line):
                        yield path, number, match.group(1)


def picture_of(literal):
    form = FORM.match(literal)
    if not form or form.group(1) != form.group(2)[0]:
        return None
    return form.group(2) + ".svg"


def missing_literals(pictures, sources, excluded):
    missing = 0
    for directory in sources:
        for path, number, literal in literals(directory, excluded):
            picture = picture_of(literal)
            if picture is None:
                print(f"{path}:{number}: malformed icon literal \"{literal}\"", file=sys.stderr)
                missing += 1
            elif not os.path.isfile(os.path.join(pictures, picture)):
                print(f"{path}:{number}: icon literal \"{literal}\" has no picture {picture} in {pictures}",
                      file=sys.stderr)
                missing += 1
    return missing


def self_test(pictures):
    with tempfile.TemporaryDirectory() as folder:
        pages = {"known": ["mdi2r-refresh", "mdi2c-content-copy"], "unknown": ["mdi2r-refresh", "mdi2z-zebra"],
                 "malformed": ["mdi2x-refresh"]}
        for name, icons in pages.items():
            os.makedirs(os.path.join(folder, name))
            with open(os.path.join(folder, name, "page.vesk"), "w", encoding="utf-8") as page:
                page.write("fun icons(): List<String> = [" + ", ".join(f'"{icon}"' for icon in icons) + "]\n")
        results = {name: missing_literals(pictures, [os.path.join(folder, name)], set()) for name in pages}
    expected = {"known": 0, "unknown": 1, "malformed": 1}
    if results != expected:
        print(f"self-test: found {results}, expected {expected}", file=sys.stderr)
        return 1
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the icon literals of the guest sources.")
    parser.add_argument("pictures")
    parser.add_argument("sources", nargs="*")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--stamp")
    parser.add_argument("--exclude", action="append", default=[])
    options = parser.parse_intermixed_args(argv[1:])
    stamp = options.stamp
    excluded = {os.path.realpath(path) for path in options.exclude}
    if options.self_test:
        return self_test(options.pictures)
    if not options.sources:
        parser.error("no source folder")
    if missing_literals(options.pictures, options.sources, excluded):
        return 1
    if stamp:
        with open(stamp, "w", encoding="utf-8") as out:
            out.write("icon literals checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
