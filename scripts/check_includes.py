#!/usr/bin/env python3
"""Fails when a file of ours includes a header of a library that its target does not link.

The build writes include_map.tsv (cmake/DurvHelpers.cmake): every target of ours with its
folder, its sources, its include scope (prefix=folder) and its direct links. A quoted include
is resolved as the compiler would, first beside the including file, then under every scope;
the header belongs to the target that lists it among its sources, else to the target whose
scope folder holds it. That target must be the including file's own or one it links itself:
a library reached only through another one's links is a dependency nobody declared.
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def load(path):
    targets = {}
    sources = collections.defaultdict(list)
    links = collections.defaultdict(set)
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "target":
                name, folder, scope = parts[1], parts[2], parts[3]
                prefix, _, scope_folder = scope.partition("=")
                targets[name] = (folder, (prefix, scope_folder) if scope else None)
            elif parts[0] == "source":
                sources[parts[1]].append(parts[2])
            elif parts[0] == "link":
                links[parts[1]].add(parts[2])
    return targets, sources, links


def main():
    targets, sources, links = load(sys.argv[1])
    owner = {}  # absolute header path -> target
    for name, (folder, _) in targets.items():
        for s in sources[name]:
            owner.setdefault(os.path.normpath(os.path.join(folder, s)), name)
    scopes = [(prefix, os.path.normpath(f), name) for name, (_, sc) in targets.items() if sc for prefix, f in [sc]]

    def header_owner(path):
        if path in owner:
            return owner[path]
        for _, folder, name in scopes:
            if path.startswith(folder + os.sep):
                return name
        return None

    problems = []
    for name, (folder, _) in sorted(targets.items()):
        allowed = {name} | links[name]
        for s in sources[name]:
            path = os.path.normpath(os.path.join(folder, s))
            if not os.path.isfile(path) or not path.endswith((".h", ".cpp")):
                continue
            with open(path, encoding="utf-8") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    included = m.group(1)
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
                    if os.path.isfile(beside):
                        found = beside
                    else:
                        found = None
                        for prefix, scope_folder, _ in scopes:
                            if included.startswith(prefix + "/"):
                                candidate = os.path.normpath(os.path.join(scope_folder, included[len(prefix) + 1:]))
                                if os.path.isfile(candidate):
                                    found = candidate
                                    break
                    if found is None:
                        continue  # not one of ours
                    lib = header_owner(found)
                    if lib is not None and lib not in allowed:
                        problems.append(f"{path}:{number}: includes \"{included}\" of {lib}, "
                                        f"which {name} does not link")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) of libraries not linked; add the library to the target's DEPS")
        return 1
    print(f"includes checked: {len(targets)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
