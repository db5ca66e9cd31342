"""The browser page driven as a pupil would: headless Chromium from Debian
through Selenium, the page served by a small HTTP server on 127.0.0.1.

Keys go through the DevTools protocol as real key presses (keydown, the
character, keyup), so that the page sees the same events as from a keyboard,
accented letters included.
"""
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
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


class Browser:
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
            value = condition()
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
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", down)
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                                               "windowsVirtualKeyCode": vk,
                                                               "nativeVirtualKeyCode": vk})

    def console(self):
        return self.driver.get_log("browser")

    def quit(self):
        self.driver.quit()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)
