"""The browser page driven as a pupil would: headless Chromium from Debian
through Selenium, the page served by a small HTTP server on 127.0.0.1.

Keys go through the DevTools protocol as real key presses (keydown, the
character, keyup), so that the page sees the same events as from a keyboard,
accented letters included.
"""
import base64
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

import png
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# key name: (code, Windows virtual key, text)
NAMED_KEYS = {
    "Enter": ("Enter", 13, "\r"), "Escape": ("Escape", 27, ""), "Backspace": ("Backspace", 8, ""),
    "Tab": ("Tab", 9, ""), "ArrowUp": ("ArrowUp", 38, ""), "ArrowDown": ("ArrowDown", 40, ""),
    "ArrowLeft": ("ArrowLeft", 37, ""), "ArrowRight": ("ArrowRight", 39, ""), "PageUp": ("PageUp", 33, ""),
    "PageDown": ("PageDown", 34, ""), "Home": ("Home", 36, ""), "End": ("End", 35, ""),
    "Insert": ("Insert", 45, ""), "Delete": ("Delete", 46, ""),
}
for n in range(1, 13):
    NAMED_KEYS[f"F{n}"] = (f"F{n}", 111 + n, "")


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class CdpKeys:
    """Keys as a keyboard gives them, for a page that sends DevTools
    commands through its cdp(method, params)."""

    def press(self, *keys):
        """Each key is a name of NAMED_KEYS or a text typed character by character."""
        for key in keys:
            if key in NAMED_KEYS:
                self._key(key, *NAMED_KEYS[key])
            else:
                for ch in key:
                    vk = ord(ch.upper()) if ch.isascii() and ch.isalnum() else 0
                    code = f"Key{ch.upper()}" if ch.isascii() and ch.isalpha() else (
                        f"Digit{ch}" if ch.isdigit() else "")
                    self._key(ch, code, vk, ch)
            time.sleep(0.03)

    def _key(self, key, code, vk, text):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.cdp("Input.dispatchKeyEvent", down)
        self.cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                            "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})


class Browser(CdpKeys):
    """One headless Chromium with a profile of its own (kept across restarts
    of the browser when `profile` is given)."""

    def __init__(self, profile=None, width=800, height=600):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="tutor-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                     "--force-device-scale-factor=1"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)

    def open(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def screen(self):
        return self.js("return window.tutor.screen()")

    def text(self):
        return "\n".join(self.screen()["chars"])

    def wait(self, condition, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except StaleElementReferenceException:
                # The page replaced the element between finding and reading it.
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{self.safe_text()}")
            time.sleep(0.02)

    def safe_text(self):
        try:
            return self.text()
        except Exception as error:  # the page may have gone
            return f"(no screen: {error})"

    def wait_for_text(self, text, timeout=10.0):
        return self.wait(lambda: text in self.text(), repr(text), timeout)

    def cdp(self, method, params):
        return self.driver.execute_cdp_cmd(method, params)

    def viewport(self, width, height, scale=1, mobile=False):
        """The page's viewport exactly this size in CSS pixels, at `scale`
        device pixels each (a phone's 3, a laptop's 1.25)."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})

    def shot(self, x, y, width, height):
        """What the browser shows of a rectangle (CSS pixels): (width, height,
        RGBA bytes) in device pixels."""
        data = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": False,
            "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})["data"]
        folder = tempfile.mkdtemp(prefix="tutor-shot-")
        path = os.path.join(folder, "shot.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        try:
            return png.read(path)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def rect(self, element_id):
        return self.js("return document.getElementById(arguments[0]).getBoundingClientRect().toJSON()", element_id)

    def touch_screen(self):
        """A touch screen and no mouse, as on a tablet."""
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tap(self, x, y):
        """A finger's tap at (x, y), CSS pixels of the viewport."""
        point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        time.sleep(0.05)

    def tap_element(self, css):
        r = self.js("return document.querySelector(arguments[0]).getBoundingClientRect().toJSON()", css)
        self.tap(r["x"] + r["width"] / 2, r["y"] + r["height"] / 2)

    def insert_text(self, text):
        """Text as a soft keyboard or an input method commits it (no key events)."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
        time.sleep(0.05)

    def console(self):
        return self.driver.get_log("browser")

    def quit(self):
        self.driver.quit()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)
