#!/usr/bin/env python3
"""Runs tools/check-layers on small trees made in a temporary folder, one per case."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers"

# Each engine module: its CMakeLists.txt. core links nothing, ui links core, content links core and a
# two-library folder's second library.
ENGINE = {
    "core": "gs_library(gs_platform_core)\n",
    "ui": "gs_library(gs_platform_ui DEPS gs_platform_core)\n",
    "skeleton": "gs_library(gs_platform_skeleton)\ngs_library(gs_platform_skeleton_scene DEPS gs_platform_ui)\n",
    "content": "# gs_platform_ui is not linked\ngs_library(gs_platform_content DEPS gs_platform_skeleton_scene)\n",
}

CASES = [
    # name, file, include, what the check must print (None: nothing)
    ("engine includes a module it links", "platform/ui/a.cpp", "platform/core/b.h", None),
    ("engine includes through another module", "platform/content/a.cpp", "platform/core/b.h", None),
    ("engine includes its own module", "platform/ui/a.cpp", "platform/ui/b.h", None),
    ("engine includes a module it does not link", "platform/core/a.cpp", "platform/ui/b.h",
     "platform/core does not link platform/ui"),
    ("a commented-out dependency is no link", "platform/ui/a.cpp", "platform/content/b.h",
     "platform/ui does not link platform/content"),
    ("subsystem includes the engine", "lua/a.cpp", "platform/ui/b.h", None),
    ("subsystem includes a peer", "lua/a.cpp", "net/b.h", None),
    ("subsystem includes the client", "lua/a.cpp", "client/b.h", "subsystem -> client"),
    ("engine includes the shell", "platform/core/a.cpp", "shell/b.h", "engine -> shell base"),
]


def run(file, include):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for folder, cmake in ENGINE.items():
            (root / "src/platform" / folder).mkdir(parents=True)
            (root / "src/platform" / folder / "CMakeLists.txt").write_text(cmake)
        for folder in ("shell", "lua", "net", "client"):
            (root / "src" / folder).mkdir(parents=True)
        (root / "src" / file).write_text(f'#include "{include}"\n')
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failed = 0
    for name, file, include, expected in CASES:
        code, out = run(file, include)
        ok = (code == 0 and out == "") if expected is None else (code == 1 and expected in out)
        if not ok:
            failed += 1
            print(f"FAIL {name}: exit {code}, printed:\n{out}")
    print(f"{len(CASES) - failed}/{len(CASES)} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
