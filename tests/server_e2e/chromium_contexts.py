"""One headless Chromium with many pages, each in a browser context of its
own (its own cookies and storage, as a browser of its own would have), driven
through the DevTools protocol over a pipe (--remote-debugging-pipe), from many
threads at once. A page has what tests/web_e2e/pupil.py asks of a browser:
js, screen, text, press, wait and wait_for_text.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

from page_driver import CHROMIUM, CdpKeys


class Chromium:
    def __init__(self, width=1000, height=800):
        self.profile = tempfile.mkdtemp(prefix="tutor-chromium-contexts-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and writes answers on fd 4: the
        # ends moved out of the way first, so that placing one cannot close another.
        high = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 100) for fd in (to_browser_r, from_browser_w)]
        for fd in (to_browser_r, from_browser_w):
            os.close(fd)

        def place():
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)

        flags = ["--headless", "--remote-debugging-pipe", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 # Every page is in front for the pupil at it: no page's timers slowed.
                 "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                 "--disable-backgrounding-occluded-windows", f"--window-size={width},{height}",
                 "--force-device-scale-factor=1", f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([CHROMIUM, *flags, "about:blank"], preexec_fn=place, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in high:
            os.close(fd)
        self.out = os.fdopen(to_browser_w, "wb", buffering=0)
        self.inp = os.fdopen(from_browser_r, "rb", buffering=0)
        self.lock = threading.Lock()
        self.next_id = 0
        self.waiting = {}  # id: [event, answer]
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.pages = []

    def _read(self):
        pending = b""
        while True:
            chunk = self.inp.read(1 << 16)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                answer = json.loads(message)
                if "id" in answer:
                    with self.lock:
                        slot = self.waiting.pop(answer["id"], None)
                    if slot:
                        slot[1] = answer
                        slot[0].set()
        with self.lock:  # the browser is gone: nobody waits for ever
            for slot in self.waiting.values():
                slot[0].set()

    def send(self, method, params=None, session=None, timeout=120.0):
        with self.lock:
            self.next_id += 1
            message = {"id": self.next_id, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            slot = [threading.Event(), None]
            self.waiting[self.next_id] = slot
            self.out.write(json.dumps(message).encode() + b"\0")
        if not slot[0].wait(timeout) or slot[1] is None:
            raise AssertionError(f"no answer from Chromium to {method}")
        if "error" in slot[1]:
            raise AssertionError(f"{method}: {slot[1]['error']}")
        return slot[1]["result"]

    def new_page(self, url):
        """A page in a browser context of its own."""
        context = self.send("Target.createBrowserContext", {"disposeOnDetach": True})["browserContextId"]
        target = self.send("Target.createTarget", {"url": "about:blank", "browserContextId": context})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True}, session)
        self.send("Page.navigate", {"url": url}, session)
        self.pages.append(page)
        return page

    def memory_kib(self):
        """The memory of the browser and every process under it, KiB: the sum
        of their proportional set sizes (a page shared by n processes counts
        1/n in each), so that shared libraries count once."""
        children = {}
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(pid))
            except (OSError, IndexError, ValueError):
                pass
        total, todo = 0, [self.process.pid]
        while todo:
            pid = todo.pop()
            todo += children.get(pid, [])
            try:
                with open(f"/proc/{pid}/smaps_rollup") as f:
                    total += next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            except (OSError, StopIteration):
                pass
        return total

    def quit(self):
        try:
            self.send("Browser.close", timeout=10)
        except AssertionError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.inp.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page(CdpKeys):
    def __init__(self, browser, session):
        self.browser, self.session = browser, session

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def js(self, expression):
        """The value of a JavaScript expression (a promise awaited)."""
        answer = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in answer:
            raise AssertionError(f"{expression}: {answer['exceptionDetails'].get('text')}")
        return answer["result"].get("value")

    def screen(self):
        return self.js("window.tutor.screen()")

    def text(self):
        return "\n".join(self.screen()["chars"])

    def wait(self, condition, what, timeout=120.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except AssertionError:
                value = None  # the page between two documents, or not started yet
            if value:
                return value
            if time.monotonic() > deadline:
                try:
                    screen = self.text()
                except AssertionError as error:
                    screen = f"(no screen: {error})"
                raise AssertionError(f"timed out waiting for {what}; screen:\n{screen}")
            time.sleep(0.05)

    def wait_for_text(self, text, timeout=120.0):
        return self.wait(lambda: text in self.text(), repr(text), timeout)

    def cdp(self, method, params):
        return self.send(method, params)

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"]))
