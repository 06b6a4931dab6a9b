#!/usr/bin/env python3
"""Fails when an include of ours runs against the layers or past the links of its target.

The build writes include_map.tsv (cmake/DurvHelpers.cmake): the source root, every target of
ours with its folder, its sources, its include scope (prefix=folder) and its direct links, and
the include folders of the outside libraries that are linked. Three rules, checked for every
source file of every target:

1. Direction. A core folder of src/ (the subsystems, the toolkit, the run state, the GIS
   interfaces, the services) never includes a header of src/platform/ or apps/; a platform
   library never includes apps/, nor another platform library except by one of the edges named
   in PLATFORM_EDGES. This holds even when the target links the library: a link says what is
   built together, not which way the layers point.
2. Scope. A quoted include is resolved as the compiler would, first beside the including file,
   then under every scope; the header belongs to the target that lists it among its sources,
   else to the target whose scope folder holds it. That target must be the including file's
   own or one it links itself: a library reached only through another one's links is a
   dependency nobody declared.
3. Outside libraries. An angle-bracket include of SQLite, libpq, GDAL/OGR, nlohmann/json,
   simdjson, GoogleTest, Google Benchmark or Qt needs that library among the target's own
   links (for Qt: a module whose include folders hold the header's module).
4. Database clients. The desktop (apps/durv-desktop/) never includes SQLite's or libpq's
   headers, linked or not: it reads tables through the platform's interfaces (APPS_WITHOUT).

Run with the map: check_includes.py build/include_map.tsv
"""
import collections
import os
import re
import sys

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')

# The folders of src/ below the platform: they see it only through the interfaces in src/gis/
# and src/toolkit/.
CORE_FOLDERS = ("gis", "toolkit", "runstate", "command", "retrieval", "services", "dialogs", "timeseries")

# Which platform library may include which other one: (including, included), by folder name.
PLATFORM_EDGES = {
    ("gdal", "files"),          # the GDAL host installs the local file system
    ("gdal", "geopackage"),     # and the personal geodatabase's factory; the map opens its tables
    ("geopackage", "files"),    # file identity, sibling temporary files
    ("geopackage", "sqlite"),   # the geodatabase is an SQLite file
    ("qtwidgets", "scripted"),  # the Qt toolkit answers from form scripts in tests
}

# The database client libraries the programs' folders under apps/ never include, even when
# linked: they read and write tables through the platform's interfaces (the desktop's fast
# reads of a table are ITable::readSeries and ITable::keyedRows).
APPS_WITHOUT = {
    "durv-desktop": ("SQLite::SQLite3", "PkgConfig::LIBPQ"),
}

# Outside libraries by their headers: (pattern of the included name, the link it needs).
LIBRARY_HEADERS = [
    (re.compile(r"^sqlite3(ext)?\.h$"), "SQLite::SQLite3"),
    (re.compile(r"^(libpq-fe\.h|libpq-events\.h|libpq/.*|pg_config.*\.h|postgres_ext\.h)$"), "PkgConfig::LIBPQ"),
    (re.compile(r"^(gdal|ogr|cpl|ogrsf|vrt|gnm)[A-Za-z0-9_]*\.h$"), "GDAL::GDAL"),
    (re.compile(r"^nlohmann/"), "nlohmann_json::nlohmann_json"),
    (re.compile(r"^simdjson\.h$"), "simdjson::simdjson"),
    (re.compile(r"^gtest/"), "GTest::gtest"),
    (re.compile(r"^gmock/"), "GTest::gmock"),
    (re.compile(r"^benchmark/"), "benchmark::benchmark"),
]
# Links that stand for another one in LIBRARY_HEADERS (the same library, another target name).
SAME_LIBRARY = {
    "GTest::gtest_main": "GTest::gtest",
    "GTest::gmock_main": "GTest::gmock",
    "benchmark::benchmark_main": "benchmark::benchmark",
    "simdjson": "simdjson::simdjson",
}
QT_CLASS = re.compile(r"^(Q[A-Za-z0-9]+|Qt[A-Za-z]+/[A-Za-z0-9_.]+)$")


def load(path):
    root = None
    targets = {}
    sources = collections.defaultdict(list)
    links = collections.defaultdict(set)
    library_links = {}  # outside library -> (its include folders, its own links)
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "root":
                root = os.path.normpath(parts[1])
            elif parts[0] == "target":
                name, folder, scope = parts[1], parts[2], parts[3]
                prefix, _, scope_folder = scope.partition("=")
                targets[name] = (folder, (prefix, scope_folder) if scope else None)
            elif parts[0] == "source":
                sources[parts[1]].append(parts[2])
            elif parts[0] == "link":
                links[parts[1]].add(parts[2])
            elif parts[0] == "library":
                dirs = [os.path.normpath(d) for d in parts[2].split(";") if d and "$<" not in d]
                library_links[parts[1]] = (dirs, [l for l in parts[3].split(",") if l] if len(parts) > 3 else [])
    return root, targets, sources, links, library_links


def layer_of(path, root):
    """("core", name), ("platform", name), ("apps", name) or None for a file of the tree."""
    if root is None:
        return None
    rel = os.path.relpath(path, root).split(os.sep)
    if len(rel) >= 3 and rel[0] == "src" and rel[1] == "platform":
        return ("platform", rel[2])
    if len(rel) >= 2 and rel[0] == "src" and rel[1] in CORE_FOLDERS:
        return ("core", rel[1])
    if len(rel) >= 2 and rel[0] == "apps":
        return ("apps", rel[1])
    return None


def direction_problem(including, included):
    """Why an include from one layer to another runs the wrong way, or None."""
    if including is None or included is None or including == included:
        return None
    kind, name = including
    if kind == "core" and included[0] in ("platform", "apps"):
        return f"the core folder src/{name}/ never includes {included[0]}/ (it sees the platform through src/gis/ and src/toolkit/)"
    if kind == "platform" and included[0] == "apps":
        return f"src/platform/{name}/ never includes apps/"
    if kind == "platform" and included[0] == "platform" and (name, included[1]) not in PLATFORM_EDGES:
        return (f"src/platform/{name}/ may not include src/platform/{included[1]}/ "
                f"(name the edge in PLATFORM_EDGES of scripts/check_includes.py if it is meant)")
    return None


class QtModules:
    """Which Qt module a header belongs to, and which modules a target's Qt links make visible."""

    def __init__(self, libraries):
        self.libraries = libraries
        self.roots = set()
        for name, (dirs, _) in libraries.items():
            if name.startswith("Qt6::"):
                module = "Qt" + name[len("Qt6::"):]
                self.roots |= {os.path.dirname(d) for d in dirs if os.path.basename(d) == module}

        self.header_module = {}  # "QFile" -> "QtCore"
        for root in sorted(self.roots):
            for module in sorted(os.listdir(root)):
                folder = os.path.join(root, module)
                if module.startswith("Qt") and os.path.isdir(folder):
                    for header in os.listdir(folder):
                        self.header_module.setdefault(header, module)

    def module_of(self, included):
        if "/" in included:
            return included.split("/", 1)[0]
        return self.header_module.get(included)

    def visible_to(self, links):
        """The Qt modules ("QtCore", ...) of the Qt links and of the Qt modules they link."""
        out, todo = set(), list(links)
        while todo:
            link = todo.pop().replace("Qt::", "Qt6::", 1)  # Qt's own links name the modules so
            if not link.startswith("Qt6::") or "Qt" + link[len("Qt6::"):] in out:
                continue
            out.add("Qt" + link[len("Qt6::"):])
            todo.extend(self.libraries.get(link, ([], []))[1])
        return out


def main():
    root, targets, sources, links, libraries = load(sys.argv[1])
    qt = QtModules(libraries)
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

    def resolve(path, included):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
        if os.path.isfile(beside):
            return beside
        for prefix, scope_folder, _ in scopes:
            if included.startswith(prefix + "/"):
                candidate = os.path.normpath(os.path.join(scope_folder, included[len(prefix) + 1:]))
                if os.path.isfile(candidate):
                    return candidate
        return None

    problems = []
    for name, (folder, _) in sorted(targets.items()):
        allowed = {name} | links[name]
        linked_libraries = {SAME_LIBRARY.get(l, l) for l in links[name]}
        qt_visible = qt.visible_to(links[name])
        for s in sources[name]:
            path = os.path.normpath(os.path.join(folder, s))
            if not os.path.isfile(path) or not path.endswith((".h", ".cpp")):
                continue
            layer = layer_of(path, root)
            with open(path, encoding="utf-8") as f:
                for number, text in enumerate(f, 1):
                    where = f"{path}:{number}"
                    m = QUOTED.match(text)
                    if m:
                        included = m.group(1)
                        found = resolve(path, included)
                        if found is None:
                            continue  # not one of ours
                        why = direction_problem(layer, layer_of(found, root))
                        if why:
                            problems.append(f"{where}: includes \"{included}\": {why}")
                        lib = header_owner(found)
                        if lib is not None and lib not in allowed:
                            problems.append(f"{where}: includes \"{included}\" of {lib}, which {name} does not link")
                        continue
                    m = ANGLE.match(text)
                    if not m:
                        continue
                    included = m.group(1)
                    for pattern, library in LIBRARY_HEADERS:
                        if pattern.match(included):
                            if layer and layer[0] == "apps" and library in APPS_WITHOUT.get(layer[1], ()):
                                problems.append(f"{where}: includes <{included}>: apps/{layer[1]}/ reads tables "
                                                f"through the platform's interfaces, never {library} itself")
                            elif library not in linked_libraries:
                                problems.append(f"{where}: includes <{included}> of {library}, which {name} does not link")
                            break
                    else:
                        if QT_CLASS.match(included):
                            module = qt.module_of(included)
                            if module and module not in qt_visible:
                                problems.append(f"{where}: includes <{included}> of Qt6::{module[2:]}, "
                                                f"which {name} does not link")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers or of libraries not linked: include through the "
              "layer's interfaces, or add the library to the target's DEPS")
        return 1
    print(f"includes checked: {len(targets)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
