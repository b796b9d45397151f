#!/usr/bin/env python3
"""gameshell starts without the heavy libraries: libcurl, SDL2 and libsndfile are opened at run time, never
linked, and a headless run of one frame opens none of them (they load later on workers, or when a window,
a device, a clip or a request needs them).

Run by ctest as:  startup_libraries_test.py --program <gameshell> --app-dir <demo/app>
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

LAZY = ("libcurl.so", "libSDL2", "libsndfile.so")
ARGS = None


class StartupLibraries(unittest.TestCase):
    def test_none_is_linked(self):
        linked = subprocess.run(["ldd", ARGS.program], capture_output=True, text=True, check=True).stdout
        for name in LAZY:
            found = [line.strip() for line in linked.splitlines() if name in line]
            self.assertEqual(found, [], f"{name} is linked again: open it through its table instead")

    def test_one_headless_frame_opens_none(self):
        with tempfile.TemporaryDirectory(prefix="gs-startup-") as data:
            env = dict(os.environ, LD_DEBUG="files")
            run = subprocess.run([ARGS.program, "run", "--app-dir", ARGS.app_dir, "--data-dir", data,
                                  "--clock", "virtual", "--frames", "1"],
                                 capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("gameshell: 1 frames", run.stdout)
        opened = [line for line in run.stderr.splitlines() if "file=" in line and "[0]" in line]
        self.assertTrue(opened, "the loader's trace is missing")
        for name in LAZY:
            found = [line.strip() for line in opened if name in line][:2]
            self.assertEqual(found, [], f"{name} was opened for the first frame")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--app-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
