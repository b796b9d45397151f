#!/usr/bin/env python3
"""The demo end to end under the virtual clock: boot, hot update from the development CDN, encrypted scripts,
the game server, the save, the recovery path and the exit; then a second run on the same data folder.
The first run draws offscreen: its screenshots are compared with the goldens in tests/e2e/golden (a
difference image is written beside the build on failure), and so are the README's pictures in docs/demo.

Run by ctest (label e2e) as:  demo_e2e_test.py --build-dir <build>
Everything runs on loopback with port 0 and in a temporary folder that is removed afterwards.
"""
import argparse
import json
import pathlib
import shutil
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "demo/tools"))
import gsdemo  # noqa: E402
import pictures  # noqa: E402
import sound  # noqa: E402

GOLDEN = ROOT / "tests/e2e/golden"
DOCS = ROOT / "docs/demo"
# A pixel is off when a channel differs by more than CHANNEL_TOLERANCE; a picture matches when at most
# OFF_PIXELS of its pixels are (text edges move by a pixel between drivers; a wrong screen is far off).
CHANNEL_TOLERANCE = 24
OFF_PIXELS = 0.01

BUILD_DIR = ROOT / "build/debug"
CLIENT_TIMEOUT = 120  # wall seconds; a run takes a few
MAX_GAME_SECONDS = "100000"  # virtual seconds: frames spin without sleeping while the network answers; bounds only a run gone wrong

# What one pass of the scripts exchanges with the demo protocol: pings (TimerManager), an echo and a
# request for ticks; the server sends a welcome, the pongs, the echo and the ticks.
SENT_PER_PASS = {"ping": 3, "echo": 1, "ticks": 1}
RECEIVED_PER_PASS = {"welcome": 1, "pong": 3, "echo": 1, "tick": 2}
# The shop stage of the first pass asks the server for the reward ad's coins, and gets one answer.
SHOP_SENT = 1
SHOP_RECEIVED = 1


def unpack(data: bytes):
    """The MessagePack subset the plug-in writes for the demo's saves."""
    def value(i):
        b = data[i]
        if b <= 0x7F:
            return b, i + 1
        if 0x80 <= b <= 0x8F or b in (0xDE, 0xDF):
            n, i = (b & 0x0F, i + 1) if b <= 0x8F else \
                (struct.unpack_from(">H", data, i + 1)[0], i + 3) if b == 0xDE else \
                (struct.unpack_from(">I", data, i + 1)[0], i + 5)
            out = {}
            for _ in range(n):
                k, i = value(i)
                out[k], i = value(i)
            return out, i
        if 0x90 <= b <= 0x9F or b in (0xDC, 0xDD):
            n, i = (b & 0x0F, i + 1) if b <= 0x9F else \
                (struct.unpack_from(">H", data, i + 1)[0], i + 3) if b == 0xDC else \
                (struct.unpack_from(">I", data, i + 1)[0], i + 5)
            out = []
            for _ in range(n):
                v, i = value(i)
                out.append(v)
            return out, i
        if 0xA0 <= b <= 0xBF or b in (0xD9, 0xDA, 0xDB):
            n, i = (b & 0x1F, i + 1) if b <= 0xBF else \
                (data[i + 1], i + 2) if b == 0xD9 else \
                (struct.unpack_from(">H", data, i + 1)[0], i + 3) if b == 0xDA else \
                (struct.unpack_from(">I", data, i + 1)[0], i + 5)
            return data[i:i + n].decode("utf-8"), i + n
        if b >= 0xE0:
            return b - 0x100, i + 1
        fixed = {0xC0: (None, 0), 0xC2: (False, 0), 0xC3: (True, 0)}
        if b in fixed:
            return fixed[b][0], i + 1
        forms = {0xCA: ">f", 0xCB: ">d", 0xCC: ">B", 0xCD: ">H", 0xCE: ">I", 0xCF: ">Q",
                 0xD0: ">b", 0xD1: ">h", 0xD2: ">i", 0xD3: ">q"}
        if b in forms:
            return struct.unpack_from(forms[b], data, i + 1)[0], i + 1 + struct.calcsize(forms[b])
        raise ValueError(f"unexpected MessagePack byte 0x{b:02x} at {i}")

    v, end = value(0)
    if end != len(data):
        raise ValueError("bytes after the value")
    return v


class Run:
    """One client run: its exit code, console, decrypted log file and the server's lines."""

    def __init__(self, code, console, log, server_lines, collected):
        self.code = code
        self.console = console
        self.log = log
        self.server_lines = server_lines
        self.collected = collected

    def lua(self, text):
        return [line for line in self.log if "[Lua]demo: " + text in line]


class DemoEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tools = gsdemo.Tools.find(BUILD_DIR)
        cls.tmp = tempfile.TemporaryDirectory(prefix="gs-e2e-")
        cls.work = pathlib.Path(cls.tmp.name)
        cls.layout = gsdemo.build_demo(cls.tools, cls.work / "install")
        cls.data = cls.work / "data"
        cls.shots = cls.work / "shots"
        cls.first = cls.run_client(["--audio-out", str(cls.work / "first.wav"), "--render", "offscreen",
                                    *gsdemo.shot_args(cls.shots)])
        cls.save_after_first = (cls.data / "profile.DAT").read_bytes() if (cls.data / "profile.DAT").exists() else b""
        cls.second = cls.run_client()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def run_client(cls, extra=()) -> Run:
        logs = cls.data / "Logs"
        before = set(logs.glob("*.log")) if logs.exists() else set()
        with gsdemo.DevServer(cls.tools, cls.layout) as server:
            command = gsdemo.client_command(cls.tools, cls.layout, server, cls.data, "virtual",
                                            ["--seconds", MAX_GAME_SECONDS, *extra])
            proc = subprocess.run(command, capture_output=True, text=True, timeout=CLIENT_TIMEOUT,
                                  env=gsdemo.client_env(server))
            with urllib.request.urlopen(f"http://{server.http}/__collected", timeout=10) as answer:
                collected = json.loads(answer.read().decode("utf-8"))
        new = sorted(set(logs.glob("*.log")) - before)
        log = []
        for file in new:
            text = gsdemo.run_tool([cls.tools.pack, "logcat", file, "--app-dir", cls.layout.app], "logcat")
            log += text.splitlines()
        return Run(proc.returncode, (proc.stdout + proc.stderr).splitlines(), log, server.snapshot(), collected)

    # ---- helpers --------------------------------------------------------------------------------------------

    def assertInOrder(self, lines, expected, what):
        """Each expected text (or tuple of texts of one line) is found in a later line than the one before."""
        at = 0
        for text in expected:
            parts = text if isinstance(text, tuple) else (text,)
            for i in range(at, len(lines)):
                if all(part in lines[i] for part in parts):
                    at = i + 1
                    break
            else:
                context = "\n".join(lines[max(0, at - 5):at + 40])
                self.fail(f"{what}: {text!r} not found after line {at}; log from there:\n{context}")

    def messages(self, run, arrow):
        out = []
        for line in run.lua(arrow + " "):
            m = re.search(r'cmd="(\w+)"', line)
            out.append(m.group(1) if m else "?")
        return out

    def counted(self, names):
        out = {}
        for n in names:
            out[n] = out.get(n, 0) + 1
        return out

    # ---- the first run: fresh data folder -----------------------------------------------------------------

    def test_first_run_exits_cleanly(self):
        self.assertEqual(self.first.code, 0, "\n".join(self.first.console[-60:]))
        self.assertTrue(self.first.log, "no log file was written")

    def test_first_run_is_heard_in_the_wav_file(self):
        import array
        import wave
        with wave.open(str(self.work / "first.wav"), "rb") as w:
            self.assertEqual((w.getframerate(), w.getnchannels(), w.getsampwidth()), (48000, 2, 2))
            samples = array.array("h", w.readframes(w.getnframes()))
        self.assertGreater(max(abs(x) for x in samples), 3000, "the login jingle and click are not in the mix")

    def test_first_run_voice_ducks_the_music(self):
        # Music: 220 Hz on BGM; voice: 1 kHz syllables for 0.5 s, once per pass; the voice lowers BGM by 5 dB
        # for its length + 0.1 s (then the music comes back).
        mix = sound.Mix(self.work / "first.wav")
        voices = [(a, b) for a, b in mix.spans(1000, -30) if b - a >= 0.4]
        self.assertEqual(len(voices), 2, f"voice stretches found: {mix.spans(1000, -30)}")
        start, end = voices[0]
        before = mix.tone_db(220, start - 0.4, start - 0.05)
        during = mix.tone_db(220, start + 0.1, end - 0.05)
        after = mix.tone_db(220, end + 0.3, end + 0.6)
        self.assertGreater(before, -20, "the music is not playing before the voice")
        self.assertAlmostEqual(during - before, -5.0, delta=1.0,
                               msg=f"music {before:.1f} dB before the voice, {during:.1f} dB while it speaks")
        self.assertAlmostEqual(after, before, delta=1.0, msg=f"music {after:.1f} dB after the voice")

    def test_first_run_walks_the_flow_in_order(self):
        c = gsdemo.CDN_VERSION
        download = sum(self.layout.expected_download().values())
        update_with_download = [
            "开始检查服务器版本",
            f"服务器版本：{c}|当前版本：{gsdemo.BUILTIN_VERSION}",
            "服务器版本检查完成，开始更新",
            ("当前版本目录地址：http://127.0.0.1:", f"/catalog_{c}.json"),
            "更新目录成功",
            "开始检查更新大小",
            f"获取到更新：{download}",
            "开始下载更新",
            "更新成功",
            "二次检查更新",
            "开始检查更新大小",
            "更新完成，进入下一个场景！",
        ]
        start = [
            "ResourceSystem Initailize Complate!",
            "LuaReader:Load scripts:",
            "Scripts Load Complate!",
            "[Lua]demo: preload.lua loaded",
            "LuaSystem Create Lua!",
            f"[Lua]demo: login (scripts {c}, content {c}): pass",
        ]
        expected = [
            "=== !!! App Boot Initialize Complate!!! ===",
            "AssetCatalog初始化完成",
            *update_with_download,
            *start,
            "[Lua]demo: no save \"profile\" yet",
            "[Lua]demo: ui/LoginWindow placed under UIRoot.MainCanvas",
            "[Lua]demo: window shows 2 regions and the announcement",
            "[Lua]demo: connected to 127.0.0.1:",
            "[Lua]demo: <- {account=10001, cmd=\"welcome\"",
            "[Lua]demo: voice audio/voice.wav: the music ducks while it speaks",
            "[Lua]demo: save \"profile\" written",
            "[Lua]demo: save \"profile\" matches what was written",
            "[Lua]demo: stage restaurant begins",
            "[Lua]demo: stage restaurant over",
            "[Lua]demo: stage shop begins",
            "[Lua]demo: shop scene Shop loaded",
            "[Lua]demo: shop window placed under UIRoot.MainCanvas: 10000 items",
            "[Lua]demo: shop list: items 0..9 on screen",
            "[Lua]demo: shop list flung by a finger at up to",
            "[Lua]demo: shop after the fling: items",
            "[Lua]demo: shop jumped to item 7500: items 7500..7509 on screen",
            "[Lua]demo: shop ad: playing a reward video",
            "[Lua]demo: shop ad reward verified, connection up: true",
            "[Lua]demo: shop ad reward: +50 coins, 50 in all",
            "[Lua]demo: stage shop over",
            "[Lua]demo: first pass done",
            "[Lua]demo: ApplicationQuit after",
            "LuaSystem Close Lua!",
            # recovery: back to "Update", no download this time, "Start" again
            "开始检查服务器版本",
            "更新目录成功",
            "二次检查更新",
            "更新完成，进入下一个场景！",
            *start,
            "[Lua]demo: save \"profile\" from before: {account=10001",
            "[Lua]demo: window shows 2 regions and the announcement",
            "[Lua]demo: connected to 127.0.0.1:",
            "[Lua]demo: save \"profile\" matches what was written",
            "[Lua]demo: second pass done: quitting",
            "=== !!! App Boot Kill !!! ===",
        ]
        self.assertInOrder(self.first.log, expected, "first run")
        self.assertEqual(sum("开始下载更新" in line for line in self.first.log), 1, "one download in two passes")
        # The bundle that came with the update is used by the updated scripts, on both passes.
        self.assertEqual(len(self.first.lua("news banner news/banner.png: 48x16")), 2)
        self.assertEqual(len(self.first.lua("news fanfare news/fanfare.wav: 0.30 s")), 2)

    def test_first_run_plays_the_restaurant_stage(self):
        # Under the virtual clock the stage and its touches run on the same frames every time, so the
        # figures the scripts report are exact.
        expected = [
            "[Lua]demo: stage restaurant begins",
            "[Lua]demo: restaurant map 20x12: 5 tables and the counter block 24 cells",
            "[Lua]demo: guest walks from the door to the table (HomeRole_AILerp)",
            "[Lua]demo: 2 fish swim their rounds (Fish_AILerp)",
            "[Lua]demo: chef event step (left)",
            "[Lua]demo: joystick held: the cook walks",
            "[Lua]demo: path counter -> table 3 found stepwise in 50 frames: 15 cells, 38 more discovered (true)",
            "[Lua]demo: joystick released: the cook stands at (11.48, 11.37)",
            "[Lua]demo: camera in free input: pinch and drag the map",
            "[Lua]demo: chef plays cheer (cheer)",
            "[Lua]demo: camera pinched to size 4.00",
            "[Lua]demo: chef event hit (punch)",
            "[Lua]demo: map drag begins at (420, 300)",
            "[Lua]demo: chef finished action: tinted by its colour grading",
            ("[Lua]demo: guest seated at the table after", "(cell 12,7)"),
            "[Lua]demo: map dragged in 8 steps: the camera is at (9.01, 8.00)",
            "[Lua]demo: map tapped at cell 9,7 (value 0)",
            ("[Lua]demo: restaurant done after", "guest seated", "pinch -200 px"),
            "[Lua]demo: stage restaurant over",
        ]
        self.assertInOrder(self.first.log, expected, "restaurant stage")
        self.assertEqual(len(self.first.lua("stage restaurant begins")), 1, "the stage plays on the first pass only")
        self.assertFalse([line for line in self.first.log if "][ERROR]" in line or "][EXCEPTION]" in line],
                         "no script errors")

    def test_first_run_downloads_exactly_the_new_bundles(self):
        expected = self.layout.expected_download()
        self.assertEqual(set(expected), {n for n in expected if n.startswith(("lua_", "news_"))})
        self.assertEqual(gsdemo.served_bundles(self.first.server_lines), expected)

    def test_first_run_exchanges_the_messages_of_both_passes(self):
        sent = self.counted(self.messages(self.first, "->"))
        received = self.counted(self.messages(self.first, "<-"))
        self.assertEqual(sent, {k: 2 * v for k, v in SENT_PER_PASS.items()})
        self.assertEqual(received, {k: 2 * v for k, v in RECEIVED_PER_PASS.items()})
        # The server saw the same: a connect request per pass, every script message, every answer.
        server = "\n".join(self.first.server_lines)
        self.assertEqual(sum(" <- 101 connect account=10001 user=demo" in line
                             for line in self.first.server_lines), 2, server)
        self.assertEqual(sum(" <- 103 " in line for line in self.first.server_lines),
                         2 * sum(SENT_PER_PASS.values()) + SHOP_SENT, server)
        self.assertEqual(sum(" -> 104 " in line for line in self.first.server_lines),
                         2 * sum(RECEIVED_PER_PASS.values()) + SHOP_RECEIVED, server)

    def test_first_run_shop_recycles_its_cells_and_gets_the_reward_from_the_server(self):
        cells = [re.search(r"shop cells: (\d+) objects filled (\d+) times for (\d+) items", line)
                 for line in self.first.lua("shop cells: ")]
        self.assertEqual(len(cells), 1, "\n".join(self.first.log[-80:]))
        objects, fills, items = (int(g) for g in cells[0].groups())
        # Two lines of two past the five on screen, whatever the list's length; each refill reuses one.
        self.assertEqual(items, 10000)
        self.assertLessEqual(objects, 16)
        self.assertGreater(fills, 10 * objects, "the fling and the jump refilled the same cells")
        # The finger of demo/input/shop.jsonl carried the list past its first screen before the jump.
        flung = [re.search(r"shop after the fling: items (\d+)\.\.", line)
                 for line in self.first.lua("shop after the fling: ")]
        self.assertEqual(len(flung), 1)
        self.assertGreater(int(flung[0].group(1)), 10, "the fling did not move the list past its first screen")
        # The reward is asked for once the bridge hands it over, and what it is worth is the server's word.
        # (The bridge's own lines are debug lines: on the console, not in the log file.)
        self.assertInOrder(self.first.console + ["(server)"] + self.first.server_lines, [
            "RewardVideoInteractionListener OnRewardVerify",
            "[Lua]demo: shop ad reward verified, connection up: true",
            "[Lua]demo: shop ad reward: +50 coins, 50 in all",
            "(server)",
            ' <- 103 {"cmd":"ad_reward"}',
            ' -> 104 {"cmd":"ad_reward","coins":50,"total":50}',
        ], "reward ad")

    def test_first_run_save_file(self):
        key, value = unpack(self.save_after_first)
        self.assertEqual(key, "profile")
        self.assertEqual(value["runs"], 1)
        self.assertEqual(value["pass"], 2)
        self.assertEqual(value["content"], gsdemo.CDN_VERSION)
        self.assertEqual(value["pongs"], SENT_PER_PASS["ping"])
        self.assertEqual(value["server"], "gameshell-devserver")

    def assertPictureMatches(self, actual_path, golden_path, what):
        self.assertTrue(actual_path.exists(), f"{what}: {actual_path} was not written")
        out = BUILD_DIR / "e2e-failures"
        if not golden_path.exists():
            # Kept where it can be looked at before it becomes the golden.
            out.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(actual_path, out / f"{actual_path.stem}-actual.png")
            self.fail(f"{what}: no golden {golden_path} (look at {out / (actual_path.stem + '-actual.png')})")
        actual, golden = pictures.read_png(actual_path), pictures.read_png(golden_path)
        off, diff = pictures.compare(actual, golden, CHANNEL_TOLERANCE)
        if off > OFF_PIXELS:
            out.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(actual_path, out / f"{actual_path.stem}-actual.png")
            if diff:
                pictures.write_png(out / f"{actual_path.stem}-diff.png", diff)
            self.fail(f"{what}: {off:.2%} of the pixels differ from {golden_path} "
                      f"({actual.width}x{actual.height} vs {golden.width}x{golden.height}); see {out}")

    def test_first_run_screens_match_the_goldens(self):
        for stem, scene, after in gsdemo.SHOTS:
            with self.subTest(stem):
                self.assertPictureMatches(self.shots / f"{stem}.png", GOLDEN / f"{stem}.png",
                                          f"{after} s into {scene}")

    def test_readme_pictures_are_the_demos(self):
        # ./x demo --docs writes them from a real-clock run; they must show what the demo shows.
        for stem, _, _ in gsdemo.SHOTS:
            with self.subTest(stem):
                self.assertPictureMatches(DOCS / f"{stem}.png", GOLDEN / f"{stem}.png", f"README picture {stem}")

    def test_first_run_reports_its_analytics_events(self):
        events = self.first.collected["events"]
        logins = [e for e in events if "demo_login" in json.dumps(e, ensure_ascii=False)]
        self.assertEqual(len(logins), 2, json.dumps(self.first.collected, ensure_ascii=False, indent=1)[:3000])
        self.assertEqual(self.first.collected["crashes"], [])

    # ---- the second run on the same data folder ------------------------------------------------------------

    def test_second_run_downloads_nothing_and_reads_the_save_back(self):
        self.assertEqual(self.second.code, 0, "\n".join(self.second.console[-60:]))
        self.assertEqual(gsdemo.served_bundles(self.second.server_lines), {})
        self.assertFalse([line for line in self.second.log if "开始下载更新" in line])
        self.assertInOrder(self.second.log, [
            "更新完成，进入下一个场景！",
            f"[Lua]demo: login (scripts {gsdemo.CDN_VERSION}, content {gsdemo.CDN_VERSION}): pass 1",
            "[Lua]demo: save \"profile\" from before: {account=10001",
            "[Lua]demo: second pass done: quitting",
        ], "second run")
        key, value = unpack((self.data / "profile.DAT").read_bytes())
        self.assertEqual((key, value["runs"], value["pass"]), ("profile", 2, 2))


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=str(BUILD_DIR))
    args, rest = parser.parse_known_args()
    BUILD_DIR = pathlib.Path(args.build_dir)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
