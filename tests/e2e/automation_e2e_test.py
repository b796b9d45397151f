#!/usr/bin/env python3
"""The demo driven from outside through the automation port, as a tester would: read the hierarchy, tap the
login window's button by its path and see the log line its click listener writes; bad requests get error
replies and the client keeps running.

Run by ctest (label e2e) as:  automation_e2e_test.py --build-dir <build>
"""
import argparse
import base64
import pathlib
import queue
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "demo/tools"))
sys.path.insert(0, str(ROOT / "tools"))
import gsdemo  # noqa: E402
from automation_client import AutomationClient, AutomationError  # noqa: E402

BUILD_DIR = ROOT / "build/debug"
WINDOW = "UIRoot(Clone)/MainCanvas/LoginWindow(Clone)"
BUTTON = WINDOW + "/BtnLogin"
TOKEN = "e2e-secret"


class AutomationEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tools = gsdemo.Tools.find(BUILD_DIR)
        self.tmp = tempfile.TemporaryDirectory(prefix="gs-auto-")
        work = pathlib.Path(self.tmp.name)
        self.layout = gsdemo.build_demo(self.tools, work / "install")
        self.data = work / "data"
        self.server = gsdemo.DevServer(self.tools, self.layout).__enter__()
        render = ["--render", "offscreen"] if "login_button" in self._testMethodName else []
        command = gsdemo.client_command(self.tools, self.layout, self.server, self.data, "real",
                                        ["--seconds", "120", "--automation", "127.0.0.1:0",
                                         "--set", f"automation.token={TOKEN}", *render])
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     env=gsdemo.client_env(self.server))
        self.console = []
        ports = queue.Queue()

        def read():
            for line in self.proc.stdout:
                self.console.append(line.rstrip("\n"))
                m = re.search(r"automation port listening on 127\.0\.0\.1:(\d+)", line)
                if m:
                    ports.put(int(m.group(1)))
        threading.Thread(target=read, daemon=True).start()
        try:
            self.port = ports.get(timeout=60)
        except queue.Empty:
            self.fail("the client did not open its automation port:\n" + "\n".join(self.console[-40:]))

    def tearDown(self):
        self.proc.kill()
        self.proc.wait(timeout=30)
        self.server.__exit__(None, None, None)
        self.tmp.cleanup()

    def test_a_tester_taps_the_login_button_by_path(self):
        try:
            self.tap_login_button()
        except (ConnectionError, TimeoutError, AutomationError) as e:
            time.sleep(0.5)
            self.fail(f"{e}; the client's console:\n" + "\n".join(self.console[-60:]))

    def tap_login_button(self):
        with AutomationClient("127.0.0.1", self.port, token=TOKEN, timeout=60) as c:
            c.subscribe_log()
            for attempt in range(3):  # the window is rebuilt when the scripts take the recovery path
                found = c.wait(path=BUTTON, timeout=60)
                self.assertIn("Button", found["object"]["components"])
                roots = {o["name"]: o for o in c.hierarchy()}
                self.assertIn("UIRoot(Clone)", roots)
                window = c.hierarchy(path=WINDOW)[0]
                texts = [ch.get("text") for ch in window["children"]]
                self.assertIn("海底餐厅", texts)
                reply = c.tap(path=BUTTON)
                self.assertEqual(reply.get("hit"), BUTTON, "the button's image is the top-most target")
                try:
                    line = c.wait_log(lambda m: "login button clicked" in m, timeout=10)
                    self.assertEqual(line["type"], "INFO")
                    shot = c.screenshot()
                    png = base64.b64decode(shot["png"])
                    self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                    self.assertEqual(struct.unpack(">II", png[16:24]), (shot["width"], shot["height"]))
                    break
                except TimeoutError:
                    continue
            else:
                self.fail("no click log line after three taps:\n" + "\n".join(self.console[-60:]))

    def test_bad_requests_get_errors_and_the_client_keeps_running(self):
        with AutomationClient("127.0.0.1", self.port, token=TOKEN) as c:
            cases = [
                ("{not json", "malformed JSON"),
                ('{"cmd": "fly"}', 'unknown command "fly"'),
                ('{"cmd": "tap", "path": "No/Such/Object"}', 'no object at path "No/Such/Object"'),
                ('{"cmd": "tap"}', "give \"pos\""),
                ('[1, 2]', "a request is an object"),
                ('{"cmd": "screenshot"}', "screenshots need the renderer"),
            ]
            for line, error in cases:
                c.send_line(line)
                reply = c.read_message(time.monotonic() + 10)
                self.assertFalse(reply["ok"], line)
                self.assertIn(error, reply["error"], line)
            before = c.status()["frame"]
            c.wait(frames=3)
            self.assertGreaterEqual(c.status()["frame"], before + 3)
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as raw:
            raw.sendall(b'{"cmd": "status"}\n')
            with raw.makefile() as replies:
                self.assertIn("authenticate first", replies.readline())
        with self.assertRaises(AutomationError):
            AutomationClient("127.0.0.1", self.port, token="wrong")
        with AutomationClient("127.0.0.1", self.port, token=TOKEN) as c:
            self.assertIn("frame", c.status(), "still running after a wrong token")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", type=pathlib.Path, default=BUILD_DIR)
    args, rest = parser.parse_known_args()
    BUILD_DIR = args.build_dir.resolve()
    unittest.main(argv=[sys.argv[0], *rest])
