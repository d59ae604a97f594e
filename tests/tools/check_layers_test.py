#!/usr/bin/env python3
"""The layer check on the real tree, then on copies of it with one wrong include
planted in each kind of place: each must fail naming the file and the line."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "check-layers")

# (file to plant in, include line, words the message must hold)
PLANTS = [
    ("core/foundation/Planted.h", '#include "engine/CashflowBuild.h"', "from a floor above it"),
    ("core/storage/Planted.h", "#include <QString>", "the core includes the Qt header"),
    ("core/app/Planted.h", '#include "render/ReportCharts.h"', "the core includes"),
    ("render/Planted.h", '#include "gui/widgets/ErrorGuard.h"', "render/ includes"),
    ("cli/Planted.h", '#include "gui/shell/MainWindow.h"', "cli/ includes"),
    ("gui/editors/Planted.h", '#include "gui/shell/MainWindow.h"', "from a floor above it"),
    ("gui/editors/Planted2.h", '#include "gui/charts/ChartFrames.h"', "from a floor beside it"),
    ("gui/widgets/Planted.h", '#include "gui/reports/fmReports.h"', "from a floor above it"),
    ("gui/reports/Planted.h", '#include "gui/shell/MainWindow.h"', "from a floor above it"),
    ("gui/shell/Planted.h", '#include "cli/CliCommon.h"', "from the command-line tool"),
    ("gui/shell/Planted2.h", '#include "widgets/ErrorGuard.h"', 'written "gui/widgets/ErrorGuard.h"'),
]


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    real = run(os.path.join(ROOT, "src"))
    if real.returncode != 0:
        failures.append("the tree itself fails:\n" + real.stdout + real.stderr)
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "src")
        shutil.copytree(os.path.join(ROOT, "src"), tree)
        for relative, line, words in PLANTS:
            path = os.path.join(tree, relative)
            with open(path, "w", encoding="utf-8") as planted:
                planted.write("#pragma once\n// planted by the layer check's own test\n" + line + "\n")
            result = run(tree)
            os.remove(path)
            expected = f"{path}:3:"
            if result.returncode != 1:
                failures.append(f"{relative}: {line!r} passed (exit {result.returncode})")
            elif expected not in result.stdout or words not in result.stdout:
                failures.append(f"{relative}: {line!r} not named as {expected} ... {words}:\n{result.stdout}")
    for failure in failures:
        print("FAIL", failure)
    print(f"check-layers test: {len(PLANTS)} planted includes, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
