#!/usr/bin/env python3
"""Writes the man page kerbloom.6 from the executable's own --help text and the hand-written
parts in kerbloom.6.in, so the page and `kerbloom --help` cannot disagree. Run by the build.

Usage: make_manpage.py EXE TEMPLATE OUT VERSION DATE

The help text is read as it is printed: "usage:" lines (and the lines under them) become the
SYNOPSIS; an option line ("  --frames N   quit after N frames") becomes a tagged paragraph, with
any deeper-indented lines under it joined to its description; an unindented line ending in ":"
becomes a subsection; an indented line with columns lined up by spaces is kept as it stands;
the rest is running text.
Each tool named in the synopsis ("kerbloom prefs ...") that answers `kerbloom TOOL --help` with
exit status 0 gets its own subsection, read the same way.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"^( {1,6})(-{1,2}[^ ].*?)(?: {2,}|\t+)(\S.*)$")
OPTION_ALONE = re.compile(r"^( {1,6})(-{1,2}[^ ]\S*(?: [^ -]\S*)?)$")


def roff(text):
    """Escapes running text: backslashes, option dashes, and a leading control character."""
    text = text.replace("\\", "\\e")
    # The dashes of an option are minus signs (so the page can be searched and pasted from); a
    # hyphen inside a word stays one.
    text = re.sub(r"(?<![A-Za-z0-9])-[-A-Za-z0-9]*", lambda m: m.group(0).replace("-", "\\-"), text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def run_help(exe, args):
    done = subprocess.run([exe, *args, "--help"], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout


def split_usage(lines):
    """The synopsis lines (without "usage:") and the lines after them."""
    synopsis, rest, i = [], [], 0
    while i < len(lines):
        line = lines[i]
        if line.lower().startswith("usage:"):
            after = line[len("usage:"):]
            column = len(line) - len(after.lstrip())
            synopsis.append(after.strip())
            i += 1
            # Lines under the usage line, indented as far as the text after "usage:", are further
            # synopses or their continuations.
            while i < len(lines) and lines[i].strip() and len(lines[i]) - len(lines[i].lstrip()) >= column:
                body = lines[i].strip()
                if body.startswith("kerbloom"):
                    synopsis.append(body)
                else:
                    synopsis[-1] += " " + body
                i += 1
            continue
        rest.append(line)
        i += 1
    return synopsis, rest


def synopsis_roff(synopsis):
    out = []
    for s in synopsis:
        words = s.split(" ", 1)
        out.append(".HP")
        out.append("\\fB%s\\fR %s" % (roff(words[0]), roff(words[1]) if len(words) > 1 else ""))
    return out


def body_roff(lines):
    """Everything of a help text but its usage lines."""
    out, verbatim, text, option_indent = [], [], [], None

    def flush():
        nonlocal verbatim, text
        if text:
            out.extend([".PP", roff(" ".join(text))])
            text = []
        if verbatim:
            out.extend([".PP", ".RS", ".nf"] + [roff(v) for v in verbatim] + [".fi", ".RE"])
            verbatim = []

    for line in lines:
        line = line.rstrip()
        if not line.strip():
            flush()
            option_indent = None
            continue
        m = OPTION.match(line) or OPTION_ALONE.match(line)
        if m:
            flush()
            option_indent = len(m.group(1))
            out.extend([".TP", "\\fB%s\\fR" % roff(m.group(2))])
            if m.lastindex == 3:
                out.append(roff(m.group(3)))
            continue
        indent = len(line) - len(line.lstrip())
        if option_indent is not None and indent > option_indent:
            out.append(roff(line.strip()))
            continue
        option_indent = None
        if indent == 0 and line.endswith(":"):
            flush()
            out.extend([".SS", roff(line[:-1])])
        elif indent > 0 and "  " in line.strip():
            # Columns lined up with spaces (examples with comments, tables) keep their layout.
            if text:
                flush()
            verbatim.append(line[min(indent, 2):])
        else:
            if verbatim:
                flush()
            text.append(line.strip())
    flush()
    return out


def section(title, lines):
    """A section with its heading, or nothing when it has no lines."""
    return "\n".join([".SH " + title] + lines) if lines else ""


def tools_of(synopsis):
    tools = []
    for s in synopsis:
        words = s.split()
        if len(words) > 1 and words[0] == "kerbloom" and re.fullmatch(r"[a-z]+", words[1]):
            if words[1] not in tools:
                tools.append(words[1])
    return tools


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: make_manpage.py EXE TEMPLATE OUT VERSION DATE")
    exe, template, out_path, version, date = sys.argv[1:]
    status, help_text = run_help(exe, [])
    if status != 0 or not help_text.strip():
        sys.exit("make_manpage.py: %s --help gave status %d and %d bytes" % (exe, status, len(help_text)))
    synopsis, rest = split_usage(help_text.splitlines())
    if not synopsis:
        sys.exit("make_manpage.py: %s --help has no usage line" % exe)

    commands = []
    for tool in tools_of(synopsis):
        status, text = run_help(exe, [tool])
        if status != 0 or not text.strip() or text == help_text:
            continue
        tool_synopsis, tool_rest = split_usage(text.splitlines())
        commands.extend([".SS", "\\fBkerbloom %s\\fR" % roff(tool)])
        commands.extend(synopsis_roff(tool_synopsis) + body_roff(tool_rest))

    with open(template, encoding="utf-8") as f:
        page = f.read()
    fill = {
        "@VERSION@": roff(version),
        "@DATE@": roff(date),
        "@SYNOPSIS@": "\n".join(synopsis_roff(synopsis)),
        "@OPTIONS@": section("OPTIONS", body_roff(rest)),
        "@COMMANDS@": section("TOOLS", commands),
    }
    for key, value in fill.items():
        page = page.replace(key, value)
    # A placeholder that filled with nothing leaves no empty line behind (roff reads it as a break).
    page = re.sub(r"\n{2,}", "\n", page)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
