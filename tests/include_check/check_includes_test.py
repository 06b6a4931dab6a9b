#!/usr/bin/env python3
"""The include check on small made-up trees: each case is one include in one file, and whether
the check lets it through."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_includes.py")

# Our libraries in the made-up tree: name -> (folder under the root, include prefix).
LIBRARIES = {
    "durv_gis": ("src/gis", "gis"),
    "durv_command": ("src/command", "command"),
    "durv_platform_sqlite": ("src/platform/sqlite", "platform/sqlite"),
    "durv_platform_gdal": ("src/platform/gdal", "platform/gdal"),
    "durv_platform_geopackage": ("src/platform/geopackage", "platform/geopackage"),
    "durv_platform_postgres": ("src/platform/postgres", "platform/postgres"),
    "durv_cli": ("apps/durv/cli", "cli"),
    "durv_desktop": ("apps/durv-desktop/desktop", "desktop"),
}


def run_check(including_target, include_line, links):
    """The check's exit status and output for a tree where `including_target`'s file holds
    `include_line` and the target links `links`."""
    with tempfile.TemporaryDirectory() as root:
        lines = [f"root\t{root}"]
        qt = os.path.join(root, "qt6")
        for module, header in (("QtCore", "QString"), ("QtGui", "QColor"), ("QtWidgets", "QWidget")):
            os.makedirs(os.path.join(qt, module))
            open(os.path.join(qt, module, header), "w").close()
        lines += [f"library\tQt6::Core\t{qt}/QtCore;{qt}\t",
                  f"library\tQt6::Gui\t{qt}/QtGui;{qt}\tQt6::Core",
                  f"library\tQt6::Widgets\t{qt}/QtWidgets;{qt}\tQt6::Core,Qt6::Gui",
                  "library\tSQLite::SQLite3\t/usr/include\t"]
        for name, (folder, prefix) in LIBRARIES.items():
            path = os.path.join(root, folder)
            os.makedirs(path)
            with open(os.path.join(path, "thing.h"), "w") as f:
                f.write("#pragma once\n")
            source = "user.cpp"
            with open(os.path.join(path, source), "w") as f:
                f.write(include_line + "\n" if name == including_target else "\n")
            lines.append(f"target\t{name}\t{path}\t{prefix}={path}")
            lines += [f"source\t{name}\tthing.h", f"source\t{name}\t{source}"]
            if name == including_target:
                lines += [f"link\t{name}\t{l}" for l in links]
        map_path = os.path.join(root, "include_map.tsv")
        with open(map_path, "w") as f:
            f.write("\n".join(lines) + "\n")
        done = subprocess.run([sys.executable, SCRIPT, map_path], capture_output=True, text=True)
        return done.returncode, done.stdout


CASES = [
    # name, including target, include, links, accepted, words of the refusal
    ("core includes a platform header it links", "durv_command", '#include "platform/sqlite/thing.h"',
     ["durv_platform_sqlite"], False, "never includes platform/"),
    ("core includes apps", "durv_gis", '#include "cli/thing.h"', ["durv_cli"], False, "never includes apps/"),
    ("core includes core it links", "durv_command", '#include "gis/thing.h"', ["durv_gis"], True, ""),
    ("core includes core it does not link", "durv_command", '#include "gis/thing.h"', [], False,
     "which durv_command does not link"),
    ("platform includes a platform library by a named edge", "durv_platform_geopackage",
     '#include "platform/sqlite/thing.h"', ["durv_platform_sqlite"], True, ""),
    ("platform includes a platform library without an edge", "durv_platform_postgres",
     '#include "platform/gdal/thing.h"', ["durv_platform_gdal"], False, "may not include src/platform/gdal/"),
    ("platform includes apps", "durv_platform_gdal", '#include "cli/thing.h"', ["durv_cli"], False,
     "never includes apps/"),
    ("apps include the platform", "durv_cli", '#include "platform/gdal/thing.h"', ["durv_platform_gdal"], True, ""),
    ("SQLite without its link", "durv_gis", "#include <sqlite3.h>", [], False, "<sqlite3.h> of SQLite::SQLite3"),
    ("SQLite with its link", "durv_platform_sqlite", "#include <sqlite3.h>", ["SQLite::SQLite3"], True, ""),
    ("libpq without its link", "durv_platform_postgres", "#include <libpq-fe.h>", [], False, "PkgConfig::LIBPQ"),
    ("GDAL without its link", "durv_platform_gdal", "#include <gdal.h>", ["SQLite::SQLite3"], False, "GDAL::GDAL"),
    ("nlohmann/json without its link", "durv_cli", "#include <nlohmann/json.hpp>", [], False,
     "nlohmann_json::nlohmann_json"),
    ("a Qt Widgets class with Qt Core only", "durv_cli", "#include <QWidget>", ["Qt6::Core"], False, "Qt6::Widgets"),
    ("a Qt Core class through Qt Widgets", "durv_cli", "#include <QString>", ["Qt6::Widgets"], True, ""),
    ("a Qt class by its module's path", "durv_cli", "#include <QtGui/QColor>", ["Qt6::Core"], False, "Qt6::Gui"),
    ("a system header", "durv_gis", "#include <unistd.h>", [], True, ""),
    ("the desktop includes SQLite it links", "durv_desktop", "#include <sqlite3.h>", ["SQLite::SQLite3"], False,
     "through the platform's interfaces"),
    ("the desktop includes libpq it links", "durv_desktop", "#include <libpq-fe.h>", ["PkgConfig::LIBPQ"], False,
     "through the platform's interfaces"),
    ("the command line includes SQLite it links", "durv_cli", "#include <sqlite3.h>", ["SQLite::SQLite3"], True, ""),
    ("the desktop includes GDAL it links", "durv_desktop", "#include <gdal.h>", ["GDAL::GDAL"], True, ""),
]


class IncludeCheck(unittest.TestCase):
    def test_cases(self):
        for name, target, include, links, accepted, words in CASES:
            with self.subTest(name):
                status, output = run_check(target, include, links)
                if accepted:
                    self.assertEqual(status, 0, output)
                else:
                    self.assertEqual(status, 1, output)
                    self.assertIn(words, output)
                    self.assertIn("user.cpp:1:", output)


if __name__ == "__main__":
    unittest.main()
