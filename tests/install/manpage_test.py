#!/usr/bin/env python3
"""The man page generator reads any reasonable help text: a table of help texts, each printed by a
stand-in executable, and the blocks of roff lines the page must then hold (each block's lines one
after the other, the blocks in order), or must not hold.

Usage: manpage_test.py MAKE_MANPAGE TEMPLATE
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    {
        "what": "usage lines and their continuations become the synopsis; tools without help add nothing",
        "help": "usage: kerbloom [--headless] [--frames N]\n"
                "                [--log FILE]\n"
                "       kerbloom prefs list [--data-dir DIR]\n",
        "tools": {},
        "holds": [[".SH SYNOPSIS", ".nh", ".HP", r"\fBkerbloom\fR [\-\-headless] [\-\-frames N] [\-\-log FILE]", ".HP",
                   r"\fBkerbloom\fR prefs list [\-\-data\-dir DIR]", ".hy"]],
        "lacks": [".SH OPTIONS", ".SH TOOLS"],
    },
    {
        "what": "option lines become tagged paragraphs, deeper lines join the description, headings subsections",
        "help": "usage: kerbloom [options]\n"
                "\n"
                "Options:\n"
                "  --headless          no window and no sound\n"
                "  --frames N          quit after N frames;\n"
                "                      0 quits at once\n"
                "  -h, --help          this text\n"
                "\n"
                "The game's data lives in the data dir.\n",
        "tools": {},
        "holds": [[".SH OPTIONS", ".SS", "Options", ".TP", r"\fB\-\-headless\fR", "no window and no sound", ".TP",
                   r"\fB\-\-frames N\fR", "quit after N frames;", "0 quits at once", ".TP", r"\fB\-h, \-\-help\fR",
                   "this text", ".PP", "The game's data lives in the data dir."]],
        "lacks": [],
    },
    {
        "what": "a tool answering --help gets its own subsection; lined-up examples keep their layout",
        "help": "usage: kerbloom [--headless]\n"
                "       kerbloom prefs list|get KEY\n",
        "tools": {"prefs": "usage: kerbloom prefs list|get KEY [--data-dir DIR]\n"
                           "\n"
                           "  kerbloom prefs list      key=value lines\n"
                           "  --data-dir DIR           the store's folder\n"},
        "holds": [[".SH TOOLS", ".SS", r"\fBkerbloom prefs\fR", ".HP",
                   r"\fBkerbloom\fR prefs list|get KEY [\-\-data\-dir DIR]", ".PP", ".RS", ".nf",
                   "kerbloom prefs list      key=value lines", ".fi", ".RE", ".TP", r"\fB\-\-data\-dir DIR\fR",
                   "the store's folder"]],
        "lacks": [],
    },
    {
        "what": "roff's own characters in the help are escaped; the hand-written parts stay",
        "help": "usage: kerbloom [--ads a|b]\n"
                "\n"
                ".dot starts this line, a \\ backslash is in it\n",
        "tools": {},
        "holds": [['.TH KERBLOOM 6 "2026-01-02" "Kerbloom 1.2.3" "Games"'], [".SH DESCRIPTION"],
                  [".PP", r"\&.dot starts this line, a \e backslash is in it"], [".SH FILES"]],
        "lacks": [],
    },
]


def stand_in(folder, case):
    """An executable that prints the case's help for --help and each tool's for TOOL --help."""
    path = os.path.join(folder, "kerbloom")
    lines = ["#!/usr/bin/env python3", "import sys", "texts = %r" % {"": case["help"], **case["tools"]},
             "tool = sys.argv[1] if len(sys.argv) == 3 else ''",
             "if sys.argv[-1] != '--help' or tool not in texts: sys.exit(2)",
             "sys.stdout.write(texts[tool])"]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o755)
    return path


def holds_in_order(page, blocks):
    """The first block that is not in the page as consecutive lines after the blocks before it."""
    lines, at = page.splitlines(), 0
    for block in blocks:
        while at <= len(lines) - len(block) and lines[at:at + len(block)] != block:
            at += 1
        if at > len(lines) - len(block):
            return block
        at += len(block)
    return None


def main():
    generator, template = sys.argv[1:3]
    failures = 0
    for case in CASES:
        with tempfile.TemporaryDirectory() as folder:
            exe = stand_in(folder, case)
            out = os.path.join(folder, "kerbloom.6")
            done = subprocess.run([sys.executable, generator, exe, template, out, "1.2.3", "2026-01-02"],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print("FAIL: %s: the generator failed: %s" % (case["what"], done.stderr))
                failures += 1
                continue
            page = open(out, encoding="utf-8").read()
            missing = holds_in_order(page, case["holds"])
            if missing is not None:
                print("FAIL: %s: no lines %r (in order) in\n%s" % (case["what"], missing, page))
                failures += 1
            for line in case["lacks"]:
                if line in page.splitlines():
                    print("FAIL: %s: the page has %r" % (case["what"], line))
                    failures += 1
            rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", out], capture_output=True, text=True,
                                      env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
            if rendered.returncode != 0 or rendered.stderr.strip():
                print("FAIL: %s: man warns: %s" % (case["what"], rendered.stderr))
                failures += 1
    # A help text without a usage line is refused: the page would have no synopsis.
    with tempfile.TemporaryDirectory() as folder:
        exe = stand_in(folder, {"help": "no usage here\n", "tools": {}})
        done = subprocess.run([sys.executable, generator, exe, template, os.path.join(folder, "p.6"), "1", "2026-01-02"],
                              capture_output=True, text=True)
        if done.returncode == 0 or "no usage line" not in done.stderr:
            print("FAIL: a help text without a usage line was accepted: %r" % done.stderr)
            failures += 1
    print("%d cases, %d failures" % (len(CASES) + 1, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
