#!/usr/bin/env python3
"""An installed client runs on its own: `cmake --install` into a temporary prefix, the prefix moved elsewhere,
and the moved gameshell runs the demo under the virtual clock through the update to the login window, with its
plug-in and libraries taken from the moved prefix, never from the build tree.

Run by ctest (label e2e) as:  install_e2e_test.py --build-dir <build>
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "demo/tools"))
import gsdemo  # noqa: E402

BUILD_DIR = ROOT / "build/debug"
CLIENT_TIMEOUT = 120  # wall seconds; a run takes a few
MAX_GAME_SECONDS = "100000"  # virtual seconds; bounds only a run gone wrong


class InstalledClient(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="gs-install-")
        work = pathlib.Path(cls.tmp.name)
        first = work / "first"
        proc = subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(first), "--strip"],
                              capture_output=True, text=True)
        if proc.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + proc.stdout + proc.stderr)
        cls.prefix = work / "moved"
        shutil.move(str(first), str(cls.prefix))
        tools = gsdemo.Tools(BUILD_DIR)
        tools.gameshell = cls.prefix / "bin/gameshell"
        tools.pack = cls.prefix / "bin/gameshell-pack"
        tools.devserver = cls.prefix / "bin/gameshell-devserver"
        cls.tools = tools
        cls.layout = gsdemo.build_demo(tools, work / "install")
        data = work / "data"
        with gsdemo.DevServer(tools, cls.layout) as server:
            command = gsdemo.client_command(tools, cls.layout, server, data, "virtual",
                                            ["--seconds", MAX_GAME_SECONDS])
            # The loader must not be pointed anywhere: the run relies on the installed layout alone.
            env = {k: v for k, v in gsdemo.client_env(server).items() if k not in ("LD_LIBRARY_PATH", "GS_FONT_DIR")}
            env["LD_DEBUG"] = "libs"
            env["LD_DEBUG_OUTPUT"] = str(work / "ld")
            cls.proc = subprocess.run(command, capture_output=True, text=True, timeout=CLIENT_TIMEOUT, env=env)
        cls.log = []
        for file in sorted((data / "Logs").glob("*.log")):
            cls.log += gsdemo.run_tool([tools.pack, "logcat", file, "--app-dir", cls.layout.app], "logcat").splitlines()
        cls.loaded = "\n".join(p.read_text(errors="replace") for p in work.glob("ld.*"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_installed_client_reaches_login(self):
        console = (self.proc.stdout + self.proc.stderr).splitlines()
        self.assertEqual(self.proc.returncode, 0, "\n".join(console[-60:]))
        self.assertTrue(any("ui/LoginWindow placed under UIRoot.MainCanvas" in line for line in self.log),
                        "the scripts never placed the login window:\n" + "\n".join(self.log[-40:]))

    def test_plugin_and_libraries_come_from_the_moved_prefix(self):
        plugin = str(self.prefix / "lib/gameshell/libxluaplus.so")
        self.assertIn(plugin, self.loaded, "the plug-in was not loaded from the installation")
        build = str(BUILD_DIR.resolve())
        from_build = [line for line in self.loaded.splitlines() if "calling init: " + build in line]
        self.assertEqual(from_build, [], "libraries of the build tree were loaded")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=str(BUILD_DIR))
    args, rest = parser.parse_known_args()
    BUILD_DIR = pathlib.Path(args.build_dir).resolve()
    unittest.main(argv=[sys.argv[0], *rest])
