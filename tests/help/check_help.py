#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the help pages under resources/help: every help topic the windows
use has a page, every page is a complete help page, every relative link and
keyword resolves, and the code asks for no topic without a page.

usage: check_help.py SOURCE_DIR
"""
import os
import re
import sys
from html.parser import HTMLParser
from urllib.parse import urlsplit, unquote

# The help topic numbers of the configuration windows: the window's own topic
# first, then its tab and control topics.
WINDOW_TOPICS = {
    "settings dialog": [2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009,
                        1001, 1002, 1003, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
                        1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 5005],
    "Collection Editor": [1026, 1027, 1028, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037],
    "marquee editor": [1038, 1039],
    "Background Browser": [1040, 1041, 1043, 1044, 1045, 1046, 1047, 1048],
    "image file chooser": [1059, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1057, 1058],
    "Timeline Editor": [1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083],
    "Playlist Editor": [1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1069, 1070, 1071, 1072,
                        1073, 1074],
}
# Task pages ("How do I ...") live in their own range; the keyword "How Do I"
# lists them.
HOWTO_RANGE = range(3000, 3100)
HOWTO_KEYWORD = "How Do I"

# A number the code hands to the help viewer: on a line that talks about help
# topics, a whole number in the ranges the topics use; or the number of a
# {control, topic} pair of a topic table.
CODE_TOPIC_LINE = re.compile(r"topic|whatsthis|helpcontext|showtopic", re.IGNORECASE)
CODE_TOPIC_NUMBER = re.compile(r"(?<![\w.])(10\d\d|20\d\d|30\d\d|50\d\d)(?![\w.])")
CODE_TOPIC_PAIR = re.compile(r"\{\s*[A-Za-z_][\w\[\]().>-]*\s*,\s*(10\d\d|20\d\d|30\d\d|50\d\d)\s*\}")

errors = []


def fail(msg):
    errors.append(msg)


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []      # (attribute, value)
        self.ids = set()
        self.tags = {}
        self.title = ""
        self._in_title = False
        self.h1 = ""
        self._in_h1 = False
        self.text = ""

    def handle_starttag(self, tag, attrs):
        self.tags[tag] = self.tags.get(tag, 0) + 1
        a = dict(attrs)
        for key in ("href", "src"):
            if a.get(key) is not None:
                self.links.append((tag, a[key]))
        for key in ("id", "name"):
            if a.get(key):
                self.ids.add(a[key])
        self._in_title |= tag == "title"
        self._in_h1 |= tag == "h1"

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if tag == "h1":
            self._in_h1 = False

    def handle_data(self, data):
        self.text += data
        if self._in_title:
            self.title += data
        if self._in_h1:
            self.h1 += data


_parsed = {}


def parse(path):
    if path not in _parsed:
        p = Page()
        with open(path, encoding="utf-8") as f:
            p.feed(f.read())
        p.close()
        _parsed[path] = p
    return _parsed[path]


def check_links(path, page):
    """Every link of a page is relative and names a file that exists (and an
    anchor that exists, when it names one)."""
    for tag, value in page.links:
        parts = urlsplit(value)
        if parts.scheme or parts.netloc or value.startswith("/"):
            fail(f"{path}: <{tag}> points outside the help: {value}")
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(path), unquote(parts.path))) if parts.path else path
        if not os.path.isfile(target):
            fail(f"{path}: broken link {value}")
            continue
        if parts.fragment and target.endswith(".html") and parts.fragment not in parse(target).ids:
            fail(f"{path}: no anchor #{parts.fragment} in {value}")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = sys.argv[1]
    root = os.path.join(source, "resources", "help")
    topics_dir = os.path.join(root, "topics")
    contents = os.path.join(root, "contents.html")
    keywords = os.path.join(root, "keywords.txt")
    css = os.path.join(root, "help.css")
    for f in (contents, keywords, css):
        if not os.path.isfile(f):
            fail(f"missing {f}")
    if errors:
        return report()

    table = sorted({n for nums in WINDOW_TOPICS.values() for n in nums})
    pages = {}
    for name in os.listdir(topics_dir):
        m = re.fullmatch(r"(\d+)\.html", name)
        if not m:
            fail(f"{topics_dir}/{name}: not a topic page name")
            continue
        pages[int(m.group(1))] = os.path.join(topics_dir, name)

    for window, nums in WINDOW_TOPICS.items():
        for n in nums:
            if n not in pages:
                fail(f"topic {n} of the {window} has no page")
    for n in pages:
        if n not in table and n not in HOWTO_RANGE:
            fail(f"page {n}.html belongs to no window and is no task page")

    # Every page is a whole help page.
    for n, path in sorted(pages.items()):
        p = parse(path)
        if not p.title.strip():
            fail(f"{path}: no <title>")
        if p.tags.get("h1") != 1 or not p.h1.strip():
            fail(f"{path}: needs exactly one <h1> with text")
        hrefs = [v for t, v in p.links]
        if "../help.css" not in hrefs:
            fail(f"{path}: does not use the shared stylesheet")
        if "../contents.html" not in hrefs:
            fail(f"{path}: no link back to the contents")
        if p.tags.get("p", 0) < 2:
            fail(f"{path}: says too little")
        if "**" in p.text:
            fail(f"{path}: shows '**' (bold is <b>, not a text marker)")
        check_links(path, p)

    # The contents reaches every page.
    c = parse(contents)
    check_links(contents, c)
    linked = {os.path.normpath(os.path.join(root, v)) for t, v in c.links if t == "a"}
    for n, path in sorted(pages.items()):
        if os.path.normpath(path) not in linked:
            fail(f"contents.html does not list topic {n}")

    # Keywords: "keyword<TAB>topic[,topic...]", every topic with a page.
    seen = set()
    with open(keywords, encoding="utf-8") as f:
        for i, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            fields = line.split("\t")
            if len(fields) != 2 or not fields[0].strip() or not re.fullmatch(r"\d+(,\d+)*", fields[1]):
                fail(f"keywords.txt:{i}: not 'keyword<TAB>topic[,topic...]': {line!r}")
                continue
            key = fields[0].strip()
            if key.lower() in seen:
                fail(f"keywords.txt:{i}: keyword {key!r} twice")
            seen.add(key.lower())
            nums = [int(x) for x in fields[1].split(",")]
            for n in nums:
                if n not in pages:
                    fail(f"keywords.txt:{i}: {key!r} names topic {n}, which has no page")
            if key == HOWTO_KEYWORD:
                howtos = sorted(n for n in pages if n in HOWTO_RANGE)
                if not howtos or sorted(nums) != howtos:
                    fail(f"keywords.txt:{i}: {HOWTO_KEYWORD!r} must list the task pages {howtos}, lists {nums}")
    if HOWTO_KEYWORD.lower() not in seen:
        fail(f"keywords.txt: no {HOWTO_KEYWORD!r} keyword")

    # Topic numbers the program's code asks for.
    src = os.path.join(source, "src")
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for i, line in enumerate(f, 1):
                    found = CODE_TOPIC_NUMBER.finditer(line) if CODE_TOPIC_LINE.search(line) \
                        else CODE_TOPIC_PAIR.finditer(line)
                    for m in found:
                        if int(m.group(1)) not in pages:
                            fail(f"{path}:{i}: help topic {m.group(1)} has no page")

    if not errors:
        print(f"help ok: {len(pages)} pages ({len(table)} window topics), "
              f"{len(seen)} keywords, contents and links resolve")
    return report()


def report():
    for e in errors:
        print("FAIL:", e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
