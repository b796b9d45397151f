#!/usr/bin/env python3
"""./x demo [--again] [--window] [--docs]: the whole client, end to end, on the demo content.

Builds the application folder (content 1.0.0 built in) and the CDN folder (content 1.0.1), starts
gameshell-devserver (CDN and game server) on free loopback ports, runs `gameshell run --auto-confirm` under
the real clock with a fresh persistent data folder, drawing offscreen, shows what happens, stops the server
and prints a summary: the screenshots of the flow's key moments and the WAV of its sound (in build/demo-run/),
draw calls and frame times per scene. --again runs once more on the same installation and data folder:
nothing to download, and the save of the first run is read back. --window plays in a window (needs a
display). --docs copies the screenshots into docs/demo/ for the README.
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gsdemo  # noqa: E402

ROOT = gsdemo.DEMO.parent
TTY = sys.stdout.isatty()
NATIVE_FRAME = re.compile(r"^(/\S+|\[0x[0-9a-f]+\]|\?\?)\(.*\)? ?\[0x[0-9a-f]+\]$|^/\S+\(.*\) \[0x[0-9a-f]+\]$")


def paint(code: str, text: str) -> str:
    return f"\033[{code}m{text}\033[0m" if TTY else text


class Console:
    """Client and server lines as they come, with a download bar while the update runs."""

    def __init__(self, layout: gsdemo.Layout, data_dir: pathlib.Path):
        self.layout = layout
        self.data_dir = data_dir
        self.lock = threading.Lock()
        self.expected = sum(layout.expected_download().values())
        self.server = None
        self.download_started = None
        self.download_seconds = None
        self.bar_shown = False
        self.native_frames = 0

    def client(self, line: str):
        # Error lines carry a native backtrace; one marker line stands for it on the console.
        if NATIVE_FRAME.match(line):
            self.native_frames += 1
            return
        if self.native_frames:
            self.emit(paint("2", f"   ({self.native_frames} native frames; the log file has them)"))
            self.native_frames = 0
        if "开始下载更新" in line:
            self.download_started = time.monotonic()
        if self.download_started and self.download_seconds is None and ("更新成功" in line or "更新失败" in line):
            self.download_seconds = time.monotonic() - self.download_started
            self.emit(line)
            self.bar(final=True)
            return
        if "demo: -> " in line or "demo: <- " in line:
            line = paint("36", line)
        elif "demo: " in line:
            line = paint("32", line)
        elif "[Warning]" in line or "[Error]" in line or "[Exception]" in line:
            line = paint("33", line)
        self.emit(line)

    def server_line(self, line: str):
        self.emit(paint("2", "   server | " + line))

    def emit(self, line: str):
        with self.lock:
            if self.bar_shown and TTY:
                sys.stdout.write("\r\033[K")
                self.bar_shown = False
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def downloaded(self) -> int:
        served = gsdemo.served_bundles(self.server.snapshot()) if self.server else {}
        return sum(served.values())

    def bar(self, final=False):
        done = self.downloaded()
        total = max(self.expected, done, 1)
        seconds = (self.download_seconds if final else time.monotonic() - (self.download_started or 0)) or 1e-6
        width = 30
        filled = int(width * min(done, total) / total)
        speed = done / 1024 / max(seconds, 1e-3)
        text = (f"   download [{'#' * filled}{'.' * (width - filled)}] {done / 1024:7.1f}/{total / 1024:.1f} KB"
                f"  {speed / 1024:.2f} MB/s" if speed > 1024 else
                f"   download [{'#' * filled}{'.' * (width - filled)}] {done / 1024:7.1f}/{total / 1024:.1f} KB"
                f"  {speed:.1f} KB/s")
        with self.lock:
            if final or not TTY:
                if self.bar_shown and TTY:
                    sys.stdout.write("\r\033[K")
                sys.stdout.write(paint("1;34", text) + "\n")
                self.bar_shown = False
            else:
                sys.stdout.write("\r\033[K" + paint("1;34", text))
                self.bar_shown = True
            sys.stdout.flush()

    def watch_download(self, stop: threading.Event):
        while not stop.wait(0.1):
            if self.download_started and self.download_seconds is None and TTY:
                self.bar()


def summarize(lines, server_lines, layout, data_dir, wall, exit_code) -> dict:
    frames = seconds = None
    for line in lines:
        if line.startswith("gameshell: ") and " frames, " in line:
            parts = line.split()
            frames, seconds = int(parts[1]), float(parts[3])
    served = gsdemo.served_bundles(server_lines)
    sent = sum(1 for line in lines if "demo: -> " in line)
    received = sum(1 for line in lines if "demo: <- " in line)
    written = sum(1 for line in lines if "demo: save " in line and " written: " in line)
    read_back = sum(1 for line in lines if "demo: save " in line and "matches what was written" in line)
    earlier = sum(1 for line in lines if "demo: save " in line and " from before: " in line)
    save = data_dir / "profile.DAT"
    return {
        "exit": exit_code, "frames": frames, "game_seconds": seconds, "wall_seconds": wall,
        "bytes_downloaded": sum(served.values()), "bundles_downloaded": sorted(served),
        "sent": sent, "received": received, "saves_written": written, "saves_read_back": read_back,
        "saves_from_before": earlier, "save_bytes": save.stat().st_size if save.exists() else 0,
        "passes": sum(1 for line in lines if "demo: login (scripts " in line),
    }


def main() -> int:
    parser = argparse.ArgumentParser(prog="./x demo", description=__doc__.split("\n\n")[0])
    parser.add_argument("--again", action="store_true",
                        help="run once more on the same data folder (no download; the save is read back)")
    parser.add_argument("--build-dir", default=os.environ.get("GS_DEMO_BUILD_DIR", str(ROOT / "build/debug")))
    parser.add_argument("--work-dir", default=os.environ.get("GS_DEMO_WORK_DIR", str(ROOT / "build/demo-run")))
    parser.add_argument("--clock", choices=["real", "virtual"], default="real")
    parser.add_argument("--max-seconds", type=float, default=None,
                        help="end the client after this much game time if the scripts have not quit "
                             "(default 50 under the real clock; under the virtual clock frames spin while the "
                             "network answers, so 100000)")
    parser.add_argument("--window", action="store_true",
                        help="play in a window instead of drawing offscreen (needs a display)")
    parser.add_argument("--docs", action="store_true",
                        help="after a complete run, copy the screenshots into docs/demo/ (the README shows them)")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if args.window and not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        print("./x demo --window: no display here (DISPLAY and WAYLAND_DISPLAY are unset); "
              "./x demo draws offscreen and writes the pictures instead", file=sys.stderr)
        return 2

    tools = gsdemo.Tools.find(args.build_dir)
    work = pathlib.Path(args.work_dir)
    data_dir = work / "data"
    if args.again:
        layout = gsdemo.Layout(work)
        if not layout.exists() or not data_dir.exists():
            print("./x demo --again: no earlier run in " + str(work) + "; run ./x demo first", file=sys.stderr)
            return 2
        print(paint("1", f"== again on {data_dir} (the installation and the CDN of the last ./x demo)"))
    else:
        print(paint("1", "== building the demo content"))
        layout = gsdemo.build_demo(tools, work)
        for line in layout.pack_output.strip().splitlines():
            print("   " + line)
        if data_dir.exists():
            shutil.rmtree(data_dir)
        data_dir.mkdir(parents=True)
    expected = layout.expected_download()
    print(f"   application: {layout.app} (content {gsdemo.BUILTIN_VERSION} built in)")
    print(f"   CDN: {layout.cdn} (content {gsdemo.CDN_VERSION}; bundles the application lacks: "
          + ", ".join(f"{n} {s} B" for n, s in sorted(expected.items())) + ")")

    wav = work / "demo.wav"
    shots = [work / (stem + ".png") for stem, _, _ in gsdemo.SHOTS]
    for old in [wav, *shots]:
        if old.exists():
            old.unlink()
    drawing = ["--window"] if args.window else ["--render", "offscreen"]
    extra = [*drawing, *gsdemo.shot_args(work), "--audio-out", str(wav),
             *shlex.split(os.environ.get("GS_DEMO_CLIENT_ARGS", ""))]

    console = Console(layout, data_dir)
    started = time.monotonic()
    with gsdemo.DevServer(tools, layout, on_line=console.server_line) as server:
        console.server = server
        print(paint("1", f"== gameshell-devserver: CDN http://{server.http}, game server {server.tcp}"))
        # GS_DEMO_CLIENT_ARGS adds client options, e.g. "--screenshot-every 60 --screenshot-dir d".
        command = gsdemo.client_command(tools, layout, server, data_dir, args.clock,
                                        ["--seconds", str(args.max_seconds or (50 if args.clock == "real" else 100000)),
                                         *extra])
        print(paint("1", "== gameshell run --auto-confirm --clock " + args.clock + " " + " ".join(drawing)
                    + " --data-dir " + str(data_dir)))
        stop = threading.Event()
        watcher = threading.Thread(target=console.watch_download, args=(stop,), daemon=True)
        watcher.start()
        lines = []
        env = gsdemo.client_env(server)
        # The demo plays the game; the tests check for leaks. At exit the debug build's leak checker can crash
        # in the GL driver's leftover threads (and the X and D-Bus libraries keep allocations to the end in a
        # window), which would fail a run that went well.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1,
                                env=env)
        try:
            for line in proc.stdout:
                line = line.rstrip("\n")
                lines.append(line)
                console.client(line)
            code = proc.wait()
        finally:
            if proc.poll() is None:
                proc.terminate()
                proc.wait()
        stop.set()
        watcher.join()
        time.sleep(0.1)  # the server's last lines
    wall = time.monotonic() - started
    s = summarize(lines, server.snapshot(), layout, data_dir, wall, code)

    print(paint("1", "== summary"))
    print(f"   frames {s['frames']}, {s['game_seconds']} s of game time, {wall:.1f} s wall")
    print(f"   downloaded {s['bytes_downloaded']} bytes"
          + (f" ({', '.join(s['bundles_downloaded'])})" if s["bundles_downloaded"] else " (nothing to update)"))
    print(f"   messages: {s['sent']} sent to the game server, {s['received']} received, over {s['passes']} passes")
    print(f"   save: {s['saves_written']} written, {s['saves_read_back']} read back and matching, "
          f"{s['saves_from_before']} found from before; {data_dir / 'profile.DAT'} ({s['save_bytes']} bytes)")
    written = [shot for shot in shots if shot.exists()]
    print(f"   pictures ({len(written)} of {len(shots)}): " + (", ".join(str(p) for p in written) or "none"))
    for shot in shots:
        if shot not in written:
            print(f"   missing picture {shot} (its scene did not last long enough, or drawing failed)")
    if wav.exists():
        level = gsdemo.wav_levels(wav)
        print(f"   sound: {wav} ({level['seconds']:.1f} s, {level['rate']} Hz, peak {level['peak_db']:.1f} dBFS, "
              f"RMS {level['rms_db']:.1f} dBFS)")
    else:
        print("   sound: no WAV was written")
    costs = gsdemo.scene_costs(lines)
    width = max([len(c["scene"]) for c in costs] + [8])
    for c in costs:
        print(f"   scene {c['scene']:{width}} {c['frames']:4} frames drawn, {c['draw_calls']:5.1f} draw calls "
              f"(max {c['max_draw_calls']}), {c['ms']:6.2f} ms per frame (max {c['max_ms']:.2f})")
    ok = (code == 0 and s["passes"] == 2 and s["saves_read_back"] == 2 and s["received"] > 0
          and (s["bytes_downloaded"] == 0) == bool(args.again) and len(written) == len(shots) and wav.exists())
    print(f"   gameshell exit code {code}; " + ("demo complete" if ok else "DEMO INCOMPLETE (see the log above)"))
    if not args.again and ok:
        print("   ./x demo --again runs once more on the same data folder")
    if args.docs and ok:
        docs = ROOT / "docs/demo"
        docs.mkdir(parents=True, exist_ok=True)
        for shot in shots:
            shutil.copyfile(shot, docs / shot.name)
        print(f"   copied the pictures into {docs} (the README shows them)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
