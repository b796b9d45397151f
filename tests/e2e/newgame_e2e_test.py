#!/usr/bin/env python3
"""A new game end to end: `gameshell-pack new`, `build` into the application folder, the client runs it under
the virtual clock up to main.lua's log lines; then `serve --watch` takes a changed script and the client's
next start downloads and runs the new version.

Run by ctest (label e2e) as:  newgame_e2e_test.py --build-dir <build>
Everything runs on loopback with port 0 and in a temporary folder that is removed afterwards.
"""
import argparse
import json
import pathlib
import queue
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD_DIR = pathlib.Path("build/debug")
CLIENT_TIMEOUT = 120  # wall seconds; a run takes a few
SERVE_TIMEOUT = 30    # wall seconds for serve to report a build


class NewGameTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="gs_newgame_")
        self.work = pathlib.Path(self.tmp.name)
        self.game = self.work / "mygame"
        self.pack = BUILD_DIR / "apps/gameshell-pack/gameshell-pack"
        self.client = BUILD_DIR / "apps/gameshell/gameshell"
        self.serve = None

    def tearDown(self):
        if self.serve and self.serve.poll() is None:
            self.serve.send_signal(signal.SIGTERM)
            try:
                self.serve.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.serve.kill()
                self.serve.wait()
        if self.serve:
            self.serve.stdout.close()
        self.tmp.cleanup()

    def tool(self, *args):
        proc = subprocess.run([str(a) for a in args], capture_output=True, text=True, cwd=self.work)
        self.assertEqual(proc.returncode, 0, f"{args[1]} failed:\n{proc.stdout}{proc.stderr}")
        return proc.stdout

    def run_client(self, *extra, seconds="20"):
        proc = subprocess.run(
            [str(self.client), "run", "--app-dir", str(self.game / "app"), "--data-dir", str(self.game / ".build/data"),
             "--clock", "virtual", "--seconds", seconds, *extra],
            capture_output=True, text=True, timeout=CLIENT_TIMEOUT)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        return proc.stdout + proc.stderr

    def start_serve(self):
        self.serve = subprocess.Popen([str(self.pack), "serve", str(self.game), "--watch"], stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(line) for line in self.serve.stdout], daemon=True).start()

    def wait_line(self, pattern):
        deadline = time.monotonic() + SERVE_TIMEOUT
        seen = []
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            seen.append(line)
            m = re.search(pattern, line)
            if m:
                return m
        self.fail(f"serve did not print /{pattern}/ within {SERVE_TIMEOUT} s:\n" + "".join(seen))

    def test_new_build_run_then_serve_watch_delivers_a_changed_script(self):
        self.tool(self.pack, "new", self.game)
        self.tool(self.pack, "build", self.game / "content", "--out", self.game / ".build/builtin-cdn",
                  "--builtin", self.game / "app", "--app-dir", self.game / "app", "--quiet")

        # No CDN yet (a closed port): the update check fails and the built-in 1.0.0 runs.
        out = self.run_client("--set", "CDN_BASE_URL=http://127.0.0.1:1")
        for line in ("game: preload.lua loaded", "game: main.lua: content 1.0.0",
                     "game: picture ui/pictures/logo.png: loaded", "game: window ui/MainWindow open under UIRoot"):
            self.assertIn(line, out)

        self.start_serve()
        self.wait_line(r"served content 1\.0\.0")
        cdn = self.wait_line(r"--set CDN_BASE_URL=(\S+) --set REMOTE_BASE_URL=(\S+)")
        self.wait_line(r"watching")

        main = self.game / "content/Lua/main.lua"
        main.write_text(main.read_text(encoding="utf-8") +
                        'Game.Log("edited while serving")\nCS.Application.Quit()\n', encoding="utf-8")
        self.wait_line(r"served content 1\.0\.1")
        # Only the bundle of the changed script is new: the others keep the names the application holds.
        bucket = json.loads((self.game / "app/settings.json").read_text(encoding="utf-8"))["G_UOS_PROJECT_UUID"]
        cdn_dir = self.game / ".build/cdn/client_api/v1/buckets" / bucket / "release_by_badge/current/content"
        names = lambda f: {b["name"] for b in json.loads(f.read_text(encoding="utf-8"))["bundles"]}
        new = names(cdn_dir / "catalog_1.0.1.json") - names(self.game / "app/Content/catalog.json")
        self.assertEqual([n.split("_")[0] for n in new], ["lua"], new)

        out = self.run_client("--set", f"CDN_BASE_URL={cdn.group(1)}", "--set", f"REMOTE_BASE_URL={cdn.group(2)}",
                              "--auto-confirm", seconds="100000")
        self.assertIn("game: main.lua: content 1.0.1", out)
        self.assertIn("game: edited while serving", out)

        # A script that does not compile is reported and the last good version stays served.
        (self.game / "content/Lua/broken.lua").write_text("local = 1\n", encoding="utf-8")
        self.wait_line(r"build failed: Lua/broken\.lua:1:")
        self.wait_line(r"still serving 1\.0\.1")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=str(BUILD_DIR))
    args, rest = parser.parse_known_args()
    BUILD_DIR = pathlib.Path(args.build_dir).resolve()
    unittest.main(argv=[sys.argv[0], *rest])
