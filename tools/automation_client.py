#!/usr/bin/env python3
"""A small client for the gameshell automation port (docs/automation.md).

    from automation_client import AutomationClient
    with AutomationClient("127.0.0.1", 47800, token=None) as c:
        c.wait(path="UIRoot/MainCanvas/LoginWindow/BtnLogin", timeout=30)
        c.tap(path="UIRoot/MainCanvas/LoginWindow/BtnLogin")
        c.subscribe_log()
        line = c.wait_log(lambda m: "clicked" in m, timeout=10)

Every request waits for its reply (matched by id); log lines that arrive meanwhile are kept for wait_log.
A reply with "ok": false raises AutomationError.
"""
import json
import socket
import time


class AutomationError(RuntimeError):
    """The port answered a request with an error."""


class AutomationClient:
    def __init__(self, host: str = "127.0.0.1", port: int = 47800, token: str | None = None,
                 timeout: float = 30.0, connect_timeout: float = 10.0):
        deadline = time.monotonic() + connect_timeout
        while True:
            try:
                self.sock = socket.create_connection((host, port), timeout=timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.timeout = timeout
        self.buffer = b""
        self.next_id = 0
        self.logs: list[dict] = []
        self.events: list[dict] = []
        if token is not None:
            self.request("auth", token=token)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    # ---- the wire --------------------------------------------------------------------------------------

    def send_line(self, text: str):
        self.sock.sendall(text.encode("utf-8") + b"\n")

    def read_message(self, deadline: float) -> dict:
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from the automation port in time")
            self.sock.settimeout(left)
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the automation port closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line.decode("utf-8"))

    def request(self, cmd: str, reply_timeout: float | None = None, **fields) -> dict:
        self.next_id += 1
        rid = self.next_id
        self.send_line(json.dumps({"id": rid, "cmd": cmd, **fields}))
        deadline = time.monotonic() + (reply_timeout or self.timeout)
        while True:
            msg = self.read_message(deadline)
            if msg.get("event") == "log":
                self.logs.append(msg)
                continue
            if "event" in msg:
                self.events.append(msg)
                continue
            if msg.get("id") != rid:
                continue
            if not msg.get("ok"):
                raise AutomationError(msg.get("error", "error"))
            return msg

    # ---- commands --------------------------------------------------------------------------------------

    def status(self) -> dict:
        return self.request("status")

    def hierarchy(self, path: str | None = None) -> list[dict]:
        return self.request("hierarchy", **({"path": path} if path else {}))["objects"]

    def find(self, path: str | None = None, name: str | None = None) -> list[dict]:
        fields = {"path": path} if path else {"name": name}
        return self.request("find", **fields)["objects"]

    def tap(self, pos=None, path=None, **fields) -> dict:
        return self.request("tap", **_target(pos, path), **fields)

    def press(self, pos=None, path=None, **fields) -> dict:
        return self.request("press", **_target(pos, path), **fields)

    def move(self, pos=None, path=None, **fields) -> dict:
        return self.request("move", **_target(pos, path), **fields)

    def release(self, pos=None, path=None, **fields) -> dict:
        return self.request("release", **_target(pos, path), **fields)

    def drag(self, points, steps: int = 1, finger: int = 0) -> dict:
        return self.request("drag", points=[list(p) for p in points], steps=steps, finger=finger)

    def pinch(self, center, start: float, end: float, steps: int = 10) -> dict:
        return self.request("pinch", center=list(center), **{"from": start, "to": end}, steps=steps)

    def key(self, key: str, hold: int = 1) -> dict:
        return self.request("key", key=key, hold=hold)

    def wait(self, frames: int | None = None, path: str | None = None, timeout: float = 10.0) -> dict:
        fields = {"frames": frames} if path is None else {"path": path, "timeout": timeout}
        return self.request("wait", reply_timeout=max(timeout, self.timeout) + 5, **fields)

    def screenshot(self) -> dict:
        return self.request("screenshot")

    def subscribe_log(self, on: bool = True) -> dict:
        return self.request("log", subscribe=on)

    def wait_log(self, match, timeout: float = 10.0) -> dict:
        """The first log line (kept or arriving) whose message satisfies match(message)."""
        deadline = time.monotonic() + timeout
        while True:
            for i, entry in enumerate(self.logs):
                if match(entry["message"]):
                    return self.logs.pop(i)
            msg = self.read_message(deadline)
            (self.logs if msg.get("event") == "log" else self.events).append(msg)


def _target(pos, path) -> dict:
    if path is not None:
        return {"path": path}
    if pos is None:
        raise ValueError("give pos or path")
    return {"pos": list(pos)}
