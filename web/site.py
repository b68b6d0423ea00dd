#!/usr/bin/env python3
"""The browser build's site files: what a phone downloads, made small, and what keeps it offline.

  site.py content SRC OUT        the content folder as the page preloads it: scene and prefab JSON
                                 without the whitespace between tokens (strings and numbers are left
                                 exactly as written), the notes for map editors (README.md) left out
  site.py fonts RANGES OUT FONT...  each TrueType font cut to the Unicode ranges listed in RANGES
                                 (web/font-ranges.txt), without hinting, which the text renderer
                                 does not use; needs fontTools (Debian: python3-fonttools)
  site.py offline TEMPLATE SITE  writes SITE/kerbloom-sw.js from TEMPLATE (web/service-worker.js):
                                 the list of every file of the site with its SHA-256, and a build
                                 name made from all of them, so a new build is a new cache

Run by web/CMakeLists.txt; the browser tests run `offline` on a copied site to make a new build.
"""
import hashlib
import json
import os
import shutil
import sys

SW_NAME = "kerbloom-sw.js"


def strip_json_space(text):
    """The JSON text with every whitespace character outside strings removed: the same document
    token for token, so nothing the loader reads (duplicate keys, number spellings) changes."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c in " \t\r\n":
            i += 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def content(src, out):
    if os.path.isdir(out):
        shutil.rmtree(out)
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        os.makedirs(os.path.join(out, rel), exist_ok=True)
        for name in sorted(files):
            if name == "README.md":
                continue
            source, target = os.path.join(root, name), os.path.join(out, rel, name)
            if name.endswith(".json"):
                with open(source, encoding="utf-8") as f:
                    text = f.read()
                with open(target, "w", encoding="utf-8", newline="") as f:
                    f.write(strip_json_space(text))
            else:
                shutil.copyfile(source, target)
    return 0


def read_ranges(path):
    ranges = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                ranges.append(line)
    return ranges


def fonts(ranges_file, out, sources):
    try:
        from fontTools import subset
    except ImportError:
        print("site.py: fontTools is missing (Debian: python3-fonttools); cannot cut the fonts", file=sys.stderr)
        return 1
    unicodes = ",".join(read_ranges(ranges_file))
    os.makedirs(out, exist_ok=True)
    for source in sources:
        target = os.path.join(out, os.path.basename(source))
        subset.main([source, f"--unicodes={unicodes}", "--no-hinting", "--layout-features=kern",
                     "--name-IDs=*", f"--output-file={target}", "--ignore-missing-unicodes"])
    return 0


def site_files(site):
    """Every file of the site but the service worker itself, as paths relative to the site."""
    files = []
    for root, dirs, names in os.walk(site):
        dirs.sort()
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(root, name), site).replace(os.sep, "/")
            if rel != SW_NAME:
                files.append(rel)
    return files


def offline(template, site):
    hashes = {}
    whole = hashlib.sha256()
    for rel in site_files(site):
        with open(os.path.join(site, rel), "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        hashes[rel] = digest
        whole.update(f"{rel} {digest}\n".encode())
    build = whole.hexdigest()[:16]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for key, value in (("@BUILD@", build), ("@FILES@", json.dumps(hashes, indent=2, sort_keys=True))):
        if key not in text:
            print(f"site.py: {template} has no {key}", file=sys.stderr)
            return 1
        text = text.replace(key, value)
    target = os.path.join(site, SW_NAME)
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(target + ".tmp", target)
    print(f"site.py: {target}: build {build}, {len(hashes)} files")
    return 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "content" and len(argv) == 3:
        return content(argv[1], argv[2])
    if len(argv) >= 4 and argv[0] == "fonts":
        return fonts(argv[1], argv[2], argv[3:])
    if len(argv) == 3 and argv[0] == "offline":
        return offline(argv[1], argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
