#!/usr/bin/python3
"""Writes a CTest folder whose tests are those of several build trees, so that one
CTest run schedules them all together: a sanitized suite that computes fills a
core while end-to-end tests of the normal build wait on their programs, and the
locks and RUN_SERIAL of every tree hold across all of them.

    join_suites.py OUT --tree DIR [--prefix P] [--label L] [--skip-label L]
                           [--env NAME=VALUE]... [--tree DIR ...]

Each --tree is read with `ctest --show-only=json-v1` and its tests are written
to OUT/CTestTestfile.cmake with every property they have. The options after a
--tree apply to that tree: --prefix goes before each test's name (and the names
its tests depend on), so that the same suite of two trees has two names;
--label adds a label; --skip-label leaves out the tests that carry it; --env
adds to each test's environment. Locks (RESOURCE_LOCK) keep their names: a
server is one server whichever tree's suite uses it.
"""

import json
import os
import subprocess
import sys

# Properties that name other tests, and so take the tree's prefix too.
NAMED_TESTS = ("DEPENDS", "FIXTURES_SETUP", "FIXTURES_CLEANUP", "FIXTURES_REQUIRED")


def usage(message):
    sys.exit(f"{message}\nusage: {sys.argv[0]} OUT --tree DIR [--prefix P] [--label L] "
             "[--skip-label L] [--env NAME=VALUE]... [--tree DIR ...]")


def parse(args):
    if not args or args[0].startswith("--"):
        usage("no output folder")
    out, trees = args[0], []
    rest = args[1:]
    while rest:
        option = rest.pop(0)
        if not rest:
            usage(f"{option} wants a value")
        value = rest.pop(0)
        if option == "--tree":
            trees.append({"dir": value, "prefix": "", "labels": [], "skip": [], "env": []})
        elif not trees:
            usage(f"{option} before any --tree")
        elif option == "--prefix":
            trees[-1]["prefix"] = value
        elif option == "--label":
            trees[-1]["labels"].append(value)
        elif option == "--skip-label":
            trees[-1]["skip"].append(value)
        elif option == "--env":
            trees[-1]["env"].append(value)
        else:
            usage(f"unknown option {option}")
    if not trees:
        usage("no --tree")
    return out, trees


def bracket(text):
    """TEXT as a CMake bracket argument, which takes every character as it is."""
    text = str(text)
    level = 0
    while f"]{'=' * level}]" in text:
        level += 1
    return f"[{'=' * level}[{text}]{'=' * level}]"


def value_text(value):
    if isinstance(value, bool):
        return "ON" if value else "OFF"
    if isinstance(value, list):
        return ";".join(str(item) for item in value)
    return str(value)


def tests_of(tree):
    listing = subprocess.run(["ctest", "--test-dir", tree["dir"], "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    return json.loads(listing)["tests"]


def lines_for(tree):
    lines = []
    for test in tests_of(tree):
        properties = {p["name"]: p["value"] for p in test.get("properties", [])
                      if not p["name"].startswith("_")}
        labels = list(properties.get("LABELS", []))
        if any(label in labels for label in tree["skip"]):
            continue
        if "command" not in test:
            usage(f"{test['name']} in {tree['dir']} has no command (not built?)")
        name = tree["prefix"] + test["name"]
        properties["LABELS"] = labels + tree["labels"]
        if tree["env"]:
            properties["ENVIRONMENT"] = list(properties.get("ENVIRONMENT", [])) + tree["env"]
        for key in NAMED_TESTS:
            if key in properties:
                properties[key] = [tree["prefix"] + other for other in properties[key]]
        if "WORKING_DIRECTORY" not in properties:
            properties["WORKING_DIRECTORY"] = os.path.abspath(tree["dir"])
        lines.append("add_test(" + " ".join(bracket(part) for part in [name] + test["command"])
                     + ")")
        settings = " ".join(f"{key} {bracket(value_text(value))}"
                            for key, value in sorted(properties.items())
                            if value_text(value) != "")
        if settings:
            lines.append(f"set_tests_properties({bracket(name)} PROPERTIES {settings})")
    return lines


def main():
    out, trees = parse(sys.argv[1:])
    lines = ["# Written by tests/sanitizers/join_suites.py: the tests of "
             + ", ".join(tree["dir"] for tree in trees) + "."]
    for tree in trees:
        lines.extend(lines_for(tree))
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "CTestTestfile.cmake")
    with open(path + ".new", "w") as written:
        written.write("\n".join(lines) + "\n")
    os.replace(path + ".new", path)


if __name__ == "__main__":
    main()
