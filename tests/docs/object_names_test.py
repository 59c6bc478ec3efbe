#!/usr/bin/env python3
"""Every object a text creates is one the platform would create.

Finds each `Новый("AddIn.…")` in README.md, README.ru.md, docs/ and
examples/ and resolves its type through addin-host, which names objects as
the platform does: `AddIn.<the name the component was attached under>.<the
name the component registers>`. The names a file attaches the component
under are those its ПодключитьВнешнююКомпоненту(Асинх) and
НачатьПодключениеВнешнейКомпоненты calls pass; a file
that creates an object without attaching the component fails.

usage: object_names_test.py --root DIR --host ADDIN_HOST --lib LIBRARY
"""
import argparse
import os
import re
import subprocess
import sys

TEXTS = ("README.md", "README.ru.md", "docs", "examples")
NEW = re.compile(r'Новый\("(AddIn\.[^"]*)"\)')
ATTACH = re.compile(r'ПодключитьВнешнююКомпоненту(?:Асинх)?\((?:"[^"]*"|[^,"]*),\s*"([^"]+)"')
# The callback form names the template and then the name, over several lines.
BEGIN_ATTACH = re.compile(r'НачатьПодключениеВнешнейКомпоненты\(.*?"[^"]*",\s*"([^"]+)"', re.S)


def files(root):
    for entry in TEXTS:
        path = os.path.join(root, entry)
        if os.path.isfile(path):
            yield path
        for folder, _, names in os.walk(path):
            for name in sorted(names):
                if name.endswith((".md", ".bsl", ".txt")):
                    yield os.path.join(folder, name)


def check(path, root, host, lib):
    """The failures of one file, as lines to print."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    text = "\n".join(lines)
    created = [(n + 1, m.group(1)) for n, line in enumerate(lines) for m in NEW.finditer(line)]
    if not created:
        return []
    where = os.path.relpath(path, root)
    attached = list(dict.fromkeys(ATTACH.findall(text) + BEGIN_ATTACH.findall(text)))
    if not attached:
        return ["%s: creates %s but attaches no component" % (where, created[0][1])]
    scenario = ["attach %s" % name for name in attached] + ["new %s" % t for _, t in created]
    run = subprocess.run([host, "--lib", lib, "run", "-"], input="\n".join(scenario) + "\n",
                         capture_output=True, text=True)
    failures = []
    for (line, t) in created:
        if not re.search(r"\] ok   new %s:" % re.escape(t), run.stdout):
            failures.append("%s:%d: %s does not resolve (attached as %s)" % (where, line, t, ", ".join(attached)))
    if run.returncode != 0 and not failures:
        failures.append("%s: addin-host failed: %s" % (where, run.stdout + run.stderr))
    return failures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--host", required=True)
    p.add_argument("--lib", required=True)
    args = p.parse_args()
    failures, checked = [], 0
    for path in files(args.root):
        result = check(path, args.root, args.host, args.lib)
        failures += result
        checked += 1
    for f in failures:
        print("FAIL " + f)
    print("%d files read, %d failures" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
