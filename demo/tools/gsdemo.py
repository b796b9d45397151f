"""The demo's moving parts, shared by `./x demo` (demo/tools/run_demo.py) and the end-to-end test.

    tools = Tools.find(build_dir)
    layout = build_demo(tools, work_dir)          # the application folder (1.0.0 inside) and the CDN (1.0.1)
    with DevServer(tools, layout) as server:      # CDN and game server on free loopback ports
        client = client_command(tools, layout, server, data_dir, clock="real")

Content lives in demo/content/<version>/; a version folder holds only what changed since the one before it,
and is laid over the earlier ones (so 1.0.1 = 1.0.0 + demo/content/1.0.1).
"""
from __future__ import annotations

import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import threading
import time

DEMO = pathlib.Path(__file__).resolve().parent.parent
CONTENT = DEMO / "content"
INPUT = DEMO / "input" / "restaurant.jsonl"  # the touches the restaurant stage expects
SHOP_INPUT = DEMO / "input" / "shop.jsonl"   # the finger that flings the shop's list
APP = DEMO / "app"
WEB = DEMO / "web"            # the web service's documents the development server answers

BUILTIN_VERSION = "1.0.0"
CDN_VERSION = "1.0.1"
# The installed application as the device reports it (its package info): version name "1.0" with version
# code 0 reads as 1.0.0, the content built into it.
APP_PACKAGE = {"package_name": "com.gameshell.demo", "version_name": "1.0", "version_code": 0}
# DEVELOPMENT VALUES ONLY: ids of the crash-report and analytics SDKs, in their
# stated forms (10 and 24 hexadecimal characters), so the update scene starts them as a real build would.
DEV_SDK_IDS = {"CRASH_REPORT_APP_ID": "00000000d0", "ANALYTICS_APP_KEY": "0000000000000000000000d0"}


# The flow's key moments the demo takes pictures of: (file stem, scene, game seconds after the scene first
# became the active one). Scenes rather than frame numbers, so real-clock runs catch the same moments.
SHOTS = [
    ("splash", "Splash", 2.6),  # faded in (2 s), held until 3.5 s
    ("update", "Update", 2.5),
    ("login", "Login", 0.6),
    ("restaurant", "Restaurant", 3.0),         # path found, guest on the way, cook on the joystick
    ("restaurant_camera", "Restaurant", 6.6),  # zoomed and panned, guest seated, chef tinted
    ("shop", "Shop", 2.6),     # the list jumped to item 7,500 (at rest from 2.0 s until the ad at 3.2 s)
    ("reward", "Shop", 5.4),   # the ad's reward credited by the server (shown from about 4.2 s for 2 s)
]
SHOT_SIZE = (960, 540)  # small enough for the README and a quick golden compare


def shot_args(folder: pathlib.Path) -> list[str]:
    """Client options that write the SHOTS into folder (as <stem>.png), at SHOT_SIZE."""
    folder.mkdir(parents=True, exist_ok=True)
    args = ["--set", f"screen.width={SHOT_SIZE[0]}", "--set", f"screen.height={SHOT_SIZE[1]}"]
    for stem, scene, after in SHOTS:
        args += ["--screenshot", f"{scene}+{after}:{folder / (stem + '.png')}"]
    return args


SCENE_LINE = re.compile(r'^gameshell: scene "([^"]*)": (\d+) frames drawn, ([\d.]+) draw calls \(max (\d+)\), '
                        r'([\d.]+) ms per frame \(max ([\d.]+)\)')


def scene_costs(lines) -> list[dict]:
    """The per-scene drawing figures gameshell prints at the end of a rendered run."""
    out = []
    for line in lines:
        m = SCENE_LINE.match(line)
        if m:
            out.append({"scene": m.group(1), "frames": int(m.group(2)), "draw_calls": float(m.group(3)),
                        "max_draw_calls": int(m.group(4)), "ms": float(m.group(5)), "max_ms": float(m.group(6))})
    return out


def wav_levels(path: pathlib.Path, window=None) -> dict:
    """Length and peak/RMS (dBFS) of a 16-bit WAV, whole or in window = (start s, end s)."""
    import array
    import math
    import wave
    with wave.open(str(path), "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        frames = w.getnframes()
        start, end = (0, frames) if window is None else (int(window[0] * rate), min(frames, int(window[1] * rate)))
        w.setpos(max(0, min(start, frames)))
        samples = array.array("h", w.readframes(max(0, end - start)))
    peak = max((abs(x) for x in samples), default=0)
    rms = math.sqrt(sum(x * x for x in samples) / len(samples)) if samples else 0.0
    db = (lambda v: 20 * math.log10(v / 32768) if v > 0 else float("-inf"))
    return {"seconds": frames / rate if rate else 0.0, "rate": rate, "channels": channels,
            "peak_db": db(peak), "rms_db": db(rms)}


class DemoError(RuntimeError):
    pass


class Tools:
    def __init__(self, build_dir: pathlib.Path):
        self.build_dir = pathlib.Path(build_dir)
        self.gameshell = self.build_dir / "apps/gameshell/gameshell"
        self.pack = self.build_dir / "apps/gameshell-pack/gameshell-pack"
        self.devserver = self.build_dir / "apps/gameshell-devserver/gameshell-devserver"

    @classmethod
    def find(cls, build_dir) -> "Tools":
        tools = cls(build_dir)
        for exe in (tools.gameshell, tools.pack, tools.devserver):
            if not os.access(exe, os.X_OK):
                raise DemoError(f"{exe} is not built (./x build)")
        return tools


def app_settings(app_dir: pathlib.Path = APP) -> dict:
    return json.loads((app_dir / "settings.json").read_text(encoding="utf-8"))


def content_path(bucket: str) -> str:
    """Where C_CDN_URL points below the CDN base (grey mode off)."""
    return f"client_api/v1/buckets/{bucket}/release_by_badge/current/content"


def stage(version: str, dest: pathlib.Path) -> pathlib.Path:
    """The plain content folder of a version: every version folder up to it, laid over one another."""
    versions = sorted((p.name for p in CONTENT.iterdir() if p.is_dir()), key=version_key)
    if version not in versions:
        raise DemoError(f"no content folder demo/content/{version}")
    if dest.exists():
        shutil.rmtree(dest)
    dest.mkdir(parents=True)
    for v in versions[: versions.index(version) + 1]:
        shutil.copytree(CONTENT / v, dest, dirs_exist_ok=True)
    return dest


def version_key(text: str):
    return tuple(int(p) for p in text.split("."))


def run_tool(args, what: str, env=None) -> str:
    proc = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env)
    if proc.returncode != 0:
        raise DemoError(f"{what} failed ({proc.returncode}):\n{proc.stdout}{proc.stderr}")
    return proc.stdout


class Layout:
    """The folders of one demo installation under a work folder."""

    def __init__(self, work: pathlib.Path):
        self.work = pathlib.Path(work)
        self.app = self.work / "app"            # the application data folder, 1.0.0 built in
        self.cdn = self.work / "cdn"            # what the development CDN serves
        self.staging = self.work / "staging"
        self.settings = app_settings(APP if not (self.app / "settings.json").exists() else self.app)
        self.bucket = self.settings["G_UOS_PROJECT_UUID"]
        self.content = self.cdn / content_path(self.bucket)

    def exists(self) -> bool:
        return (self.app / "Content/catalog.json").exists() and (
            self.content / f"catalog_{CDN_VERSION}.json").exists()

    def bundles(self, catalog: pathlib.Path) -> dict:
        """Bundle name -> size of a catalog."""
        data = json.loads(catalog.read_text(encoding="utf-8"))
        return {b["name"]: int(b["size"]) for b in data["bundles"]}

    def expected_download(self) -> dict:
        """Bundles of the CDN catalog that the application does not hold: what the update downloads."""
        shipped = self.bundles(self.app / "Content/catalog.json")
        published = self.bundles(self.content / f"catalog_{CDN_VERSION}.json")
        return {name: size for name, size in published.items() if name not in shipped}


def build_demo(tools: Tools, work: pathlib.Path, quiet: bool = True) -> Layout:
    """Builds the application folder with 1.0.0 inside and the CDN folder with 1.0.1, afresh."""
    layout = Layout(work)
    for d in (layout.app, layout.cdn, layout.staging):
        if d.exists():
            shutil.rmtree(d)
    shutil.copytree(APP, layout.app)
    settings = app_settings(layout.app)
    settings.setdefault("app", {}).update(APP_PACKAGE)
    for key, value in DEV_SDK_IDS.items():
        settings.setdefault(key, value)
    (layout.app / "settings.json").write_text(json.dumps(settings, ensure_ascii=False, indent=2) + "\n",
                                              encoding="utf-8")
    layout.settings = settings
    settings = ["--settings", layout.app / "settings.json"]
    flags = ["--quiet"] if quiet else []
    builtin = stage(BUILTIN_VERSION, layout.staging / BUILTIN_VERSION)
    out = run_tool([tools.pack, "build", builtin, "--out", layout.staging / "cdn-1.0.0", "--builtin", layout.app,
                    *settings, *flags], "gameshell-pack build 1.0.0 --builtin")
    published = stage(CDN_VERSION, layout.staging / CDN_VERSION)
    out += run_tool([tools.pack, "build", published, "--out", layout.content, *settings, *flags],
                    "gameshell-pack build 1.0.1")
    layout.pack_output = out
    return layout


class DevServer:
    """gameshell-devserver with the CDN and the game server on free loopback ports; stderr is collected."""

    def __init__(self, tools: Tools, layout: Layout, on_line=None):
        self.tools = tools
        self.layout = layout
        self.on_line = on_line
        self.lines: list[str] = []
        self.http = self.tcp = None
        self.proc = None
        self._lock = threading.Lock()

    def __enter__(self):
        self.proc = subprocess.Popen(
            [str(self.tools.devserver), "--http", "127.0.0.1:0", "--cdn-root", str(self.layout.cdn),
             "--tcp", "127.0.0.1:0",
             "--web-doc", f"Region.json={WEB / 'Region.json'}", "--web-doc", f"Announce.json={WEB / 'Announce.json'}"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        deadline = time.monotonic() + 10
        while (self.http is None or self.tcp is None) and time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            kind, _, address = line.strip().partition(": ")
            if kind == "http":
                self.http = address
            elif kind == "tcp":
                self.tcp = address
        if self.http is None or self.tcp is None:
            self.stop()
            raise DemoError("gameshell-devserver did not report its addresses:\n" + self.proc.stderr.read())
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        # The web service's documents ("/v1/LoginUrl.json" holds the game server's address) and the
        # collector of analytics events and crash reports are the same HTTP server's.
        return self

    def _read(self):
        for line in self.proc.stderr:
            line = line.rstrip("\n")
            with self._lock:
                self.lines.append(line)
            if self.on_line:
                self.on_line(line)

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if getattr(self, "_reader", None):
            self._reader.join(timeout=5)
        if self.proc:
            for stream in (self.proc.stdout, self.proc.stderr):
                if stream:
                    stream.close()

    def snapshot(self) -> list[str]:
        with self._lock:
            return list(self.lines)

    @property
    def cdn_base(self) -> str:
        return f"http://{self.http}"


def client_env(server: "DevServer") -> dict:
    """The environment of a client run (the scripts read the web service address from AppConfig)."""
    del server
    return dict(os.environ)


def client_command(tools: Tools, layout: Layout, server: DevServer, data_dir: pathlib.Path, clock: str,
                   extra=()) -> list[str]:
    return [str(tools.gameshell), "run", "--app-dir", str(layout.app), "--data-dir", str(data_dir),
            "--clock", clock, "--auto-confirm", "--input", str(INPUT), "--input", str(SHOP_INPUT),
            "--set", f"CDN_BASE_URL={server.cdn_base}",
            "--set", f"REMOTE_BASE_URL={server.cdn_base}/v1",
            "--set", f"sdk.analytics.url={server.cdn_base}/collector/analytics",
            "--set", f"sdk.crash_report.url={server.cdn_base}/collector/crash",
            *extra]


# ---- reading what happened ------------------------------------------------------------------------------

HTTP_LINE = re.compile(r"^http (GET|HEAD) (\S+) (\d+) bytes (\d+)-(\d+)/(\d+)")


def served_bundles(server_lines) -> dict:
    """Bytes of bundles the CDN sent, by bundle name."""
    out: dict[str, int] = {}
    for line in server_lines:
        m = HTTP_LINE.match(line)
        if m and m.group(1) == "GET" and "/bundles/" in m.group(2) and m.group(3) in ("200", "206"):
            name = m.group(2).rsplit("/", 1)[1]
            out[name] = out.get(name, 0) + int(m.group(5)) - int(m.group(4)) + 1
    return out
