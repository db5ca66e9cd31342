"""The page on a classroom's devices, in headless Chromium: a touch screen
without a keyboard, windows of laptops and phones, browsers that keep no
storage, the teacher's table tools, a screen reader's view, and the served
page installed and started offline.

    TUTOR_WEB_BUILD=build-web python3 -m unittest test_classroom     (in tests/web_e2e)
"""
import base64
import csv
import os
import random
import re
import shutil
import tempfile
import time
import unittest

import pupil
from page_driver import Browser, Server
from test_page import (BUILD, SERVED, SINGLE_FILE, TABLE_SIZE, choose_file, load_through_teacher, message,
                       table_records, teacher_table)

PAGE_FOLDER = os.path.join(BUILD, "platform", "web")
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
SHOTS = os.path.join(BUILD, "web-shots")
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "node_modules", "axe-core", "axe.min.js")
# How a reader says each exercise's question (N an exponent in words).
N = r"(minus |plus )?\d+"
QUESTIONS = {
    1: rf"10 to the power {N} = \?",
    2: rf"-?\d+(,\d+)? times 10 to the power {N} = \?",
    3: rf"10 to the power {N} times 10 to the power {N} = 10 to the power \?",
    4: rf"-?\d(,\d)? times 10 to the power {N} times -?\d(,\d)? times 10 to the power {N} = \? times 10 to the power \?",
    5: rf"(the square root of 10 times 10 to the power {N}|10 to the power {N} times the square root of 10)"
       rf" = 10 to the power \?",
    6: rf"the fraction 10 to the power {N}, over 10 to the power {N}, end of fraction = 10 to the power \?",
    7: rf"\( 10 to the power {N} \) to the power {N} = 10 to the power \?",
}
NOT_KEPT = "This browser will not keep the best players: they last until the page is closed."


def note(browser):
    return browser.js("const n = document.getElementById('note'); return n.hidden ? '' : n.textContent")


class OnePage(unittest.TestCase):
    url = "tutor.html"

    def setUp(self):
        self.server = Server(PAGE_FOLDER)
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.quit)

    def open(self, query=""):
        self.browser.open(self.server.url(self.url + query))


class Touch(OnePage):
    """No keyboard: taps on the screen and on the on-screen keys, and a soft
    keyboard's text for the name."""

    def tap_key(self, key):
        """Taps an on-screen key once a prompt waits and shows it (the row
        changes with each prompt)."""
        b = self.browser
        selector = f'#keys button[data-key="{key}"]'
        b.wait(lambda: b.js("const k = document.querySelector(arguments[0]);"
                            "return window.tutor.awaited !== undefined && !!k && !k.hidden", selector),
               f"the on-screen key {key!r}")
        b.tap_element(selector)

    def tap_text(self, text):
        for ch in text:
            self.tap_key(ch)

    def shown_keys(self):
        return self.browser.js("return [...document.querySelectorAll('#keys button')]"
                               ".filter(k => !k.hidden).map(k => k.dataset.key)")

    def test_a_pupil_plays_the_whole_tutor_by_taps_alone(self):
        b = self.browser
        b.touch_screen()
        b.viewport(820, 1180, 2, mobile=True)  # a tablet upright
        self.open()
        b.wait_for_text("press [Enter]")
        # The first touch brings the keys; a tap on the screen that waits
        # for Enter is Enter.
        b.tap_element("#screen")
        b.wait_for_text("Otherwise, press")
        self.assertFalse(b.js("return document.getElementById('keys').hidden"))
        self.tap_key("Enter")
        b.wait_for_text("Make a choise")
        self.assertEqual(self.shown_keys(), ["1", "2", "3", "4", "5", "9", "Escape"],
                         "the main menu's keys (5 the hidden joke's)")
        # A theory page, turned with the page keys.
        self.tap_text("21")
        b.wait_for_text("What are powers of ten?")
        self.assertIn("PageDown", self.shown_keys())
        self.tap_key("PageDown")
        b.wait_for_text("-2-")
        self.tap_key("Escape")
        b.wait_for_text("1   = Study the theory")
        self.tap_key("Escape")
        b.wait_for_text("Make a choise")
        # A game: the name from the soft keyboard, every answer tapped.
        self.tap_key("4")
        b.wait_for_text("A lot of luck!")
        b.tap_element("#screen")
        b.wait_for_text("What is your name?")
        self.tap_key("")  # the keyboard key: the hidden field takes the focus
        self.assertTrue(b.js("return document.activeElement === document.getElementById('type-in')"))
        b.insert_text("Zoé")
        self.tap_key("Enter")
        for problem in range(14):
            b.wait(lambda: pupil.asks_for_an_answer(b.screen()), f"problem {problem + 1}")
            for field in pupil.answer_fields(b.screen()):
                self.tap_text(field)
                self.tap_key("Enter")
            b.wait_for_text("Right!")
            self.tap_key("Enter")
            b.wait(lambda: "Right!" not in b.text(), "the Right! box to close")
        b.wait_for_text("You have solved all problems!")
        b.tap_element("#screen")
        b.wait_for_text("2   =  Print your score")
        self.tap_key("1")
        b.wait_for_text("BEST PLAYERS:")
        self.assertIn("Zoé", b.text())
        b.tap_element("#screen")
        b.wait_for_text("2   =  Print your score")
        self.tap_key("Escape")
        b.wait_for_text("Make a choise")
        self.tap_key("9")
        b.wait(lambda: b.js("return window.tutor.ended"), "the end")

    def controls_too_small(self):
        """The page's controls shown now that are under 44 px either way."""
        return self.browser.js("""return [...document.querySelectorAll('a, button, input, select, summary')]
            .filter(e => e.id !== 'type-in' && e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden')
            .map(e => [e.id || e.textContent.trim(), e.getBoundingClientRect()])
            .filter(([, r]) => r.width < 44 || r.height < 44)
            .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`)""")

    def test_the_keys_stay_out_of_the_way_and_the_screen_keeps_its_place(self):
        b = self.browser
        b.touch_screen()
        b.viewport(820, 1180, 2, mobile=True)  # a tablet upright
        self.open()
        b.wait_for_text("press [Enter]")
        b.tap_element("#screen")
        b.wait_for_text("Otherwise, press")
        tops = {"the welcome": b.rect("screen")["y"]}
        self.tap_key("Enter")
        b.wait_for_text("Make a choise")
        tops["the menu"] = b.rect("screen")["y"]
        self.assertEqual(self.controls_too_small(), [])
        self.tap_text("21")
        b.wait_for_text("What are powers of ten?")
        tops["a theory page"] = b.rect("screen")["y"]
        self.tap_key("Escape")
        b.wait_for_text("1   = Study the theory")
        self.tap_key("Escape")
        b.wait_for_text("Make a choise")
        self.tap_key("4")
        b.wait_for_text("A lot of luck!")
        b.tap_element("#screen")
        b.wait_for_text("What is your name?")
        b.wait(lambda: self.shown_keys() == ["Backspace", "Enter", "Escape", ""], "the name's keys")
        tops["the name"] = b.rect("screen")["y"]
        self.assertIn("Letters", b.js("return document.querySelector('#keys button[data-key=\"\"]').textContent"))
        # The soft keyboard for the name only: the field has the focus while
        # the name is typed, and gives it back for the problems.
        self.tap_key("")
        self.assertEqual(b.js("return document.activeElement.id"), "type-in")
        b.insert_text("Zoé")
        self.tap_key("Enter")
        for problem in range(3):
            b.wait(lambda: pupil.asks_for_an_answer(b.screen()), f"problem {problem + 1}")
            tops[f"problem {problem + 1}"] = b.rect("screen")["y"]
            self.assertNotIn(b.js("return document.activeElement.tagName"), ("INPUT", "TEXTAREA"))
            self.assertNotIn("", self.shown_keys(), "no keyboard key at a problem")
            for field in pupil.answer_fields(b.screen()):
                self.tap_text(field)
                self.tap_key("Enter")
            b.wait_for_text("Right!")
            tops[f"Right! {problem + 1}"] = b.rect("screen")["y"]
            self.assertEqual(self.controls_too_small(), [])
            self.tap_key("Enter")
            b.wait(lambda: "Right!" not in b.text(), "the Right! box to close")
        self.assertEqual(len(set(tops.values())), 1, tops)
        os.makedirs(SHOTS, exist_ok=True)
        b.driver.save_screenshot(os.path.join(SHOTS, "tablet-problem.png"))

    def test_a_soft_keyboards_text_and_an_input_methods_composition_reach_the_name(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        b.press("4")
        b.wait_for_text("A lot of luck!")
        b.press("Enter")
        b.wait_for_text("What is your name?")
        b.js("document.getElementById('type-in').focus()")
        b.insert_text("Ana")
        # An input method's composition gives its text when it ends.
        b.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "ñ", "selectionStart": 1, "selectionEnd": 1})
        b.insert_text("ñ")
        b.wait(lambda: "Anañ" in b.text(), "the name typed")
        self.assertEqual(b.js("return document.getElementById('type-in').value"), "")


class Fit(OnePage):
    """The screen as large as the window lets it be, every stroke even."""

    def test_the_screen_fills_each_window_evenly(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        self.assertTrue(b.js("return document.getElementById('keys').hidden"), "no keys without a touch")
        for width, height, scale, mobile in ((1366, 768, 1, False), (1440, 900, 1, False), (390, 844, 3, True)):
            with self.subTest(window=f"{width}x{height}"):
                b.viewport(width, height, scale, mobile)
                b.wait(lambda: b.js("return window.innerWidth") == width, "the new window")
                time.sleep(0.3)
                r = b.rect("screen")
                limiting = min(width / 640, height / 400)
                shown = r["width"] / width if width / 640 == limiting else r["height"] / height
                self.assertGreaterEqual(shown, 0.85, f"{r['width']}x{r['height']} in {width}x{height}")
                # On whole device pixels, in the screen's proportions.
                # (layout keeps positions in 64ths of a CSS pixel)
                self.assertAlmostEqual(r["x"] * scale, round(r["x"] * scale), delta=scale / 64)
                self.assertAlmostEqual(r["y"] * scale, round(r["y"] * scale), delta=scale / 64)
                self.assertLess(abs(r["width"] / r["height"] - 1.6), 0.01)
                self.assertEvenStrokes(r, scale)
                # The links under the screen wrap rather than run off it.
                self.assertTrue(b.js("const l = document.getElementById('links');"
                                     "return l.scrollWidth <= l.clientWidth"))

    def test_a_phone_asks_to_be_turned_and_on_its_side_shows_the_screen_across(self):
        b = self.browser
        b.touch_screen()
        self.open()
        b.wait_for_text("press [Enter]")
        b.tap_element("#screen")
        b.wait_for_text("Otherwise, press")
        b.press("Enter")
        b.wait_for_text("Make a choise")
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait(lambda: "Please answer" in b.text(), "a question")
        os.makedirs(SHOTS, exist_ok=True)
        shown = "return (e => e.getClientRects().length > 0)(document.getElementById(arguments[0]))"
        for width, height in ((360, 740), (390, 844), (412, 915)):
            for w, h in ((width, height), (height, width)):
                with self.subTest(window=f"{w}x{h}"):
                    b.viewport(w, h, 3, mobile=True)
                    b.wait(lambda: b.js("return window.innerWidth") == w, "the new window")
                    b.js("window.scrollTo(0, 0)")
                    time.sleep(0.3)
                    r = b.rect("screen")
                    self.assertFalse(b.js("return document.getElementById('credits').open"), "the credits folded")
                    self.assertLess(abs(r["width"] / r["height"] - 1.6), 0.01)
                    # The whole width, upright and on its side alike.
                    self.assertGreaterEqual(r["width"], w - 8)
                    self.assertLessEqual(r["x"] + r["width"], w)
                    if w < h:
                        self.assertTrue(b.js(shown, "turn"))
                        self.assertIn("Turn the phone", b.js("return document.getElementById('turn').textContent"))
                        self.assertLess(r["y"], b.rect("turn")["height"] + 8, "the screen at the top")
                        self.assertLessEqual(r["y"] + r["height"], h)
                    else:
                        self.assertFalse(b.js(shown, "turn"))
                        self.assertGreaterEqual(r["height"] / 25, 12, "glyphs at least 12 px tall")
                        self.assertLessEqual(r["y"], 8, "the screen at the top")
                        # The keys under the screen, reached by scrolling the page down.
                        keys = b.rect("keys")
                        self.assertGreaterEqual(keys["y"], r["y"] + r["height"])
                        self.assertLessEqual(keys["x"] + keys["width"], w)
                        b.js("window.scrollTo(0, document.documentElement.scrollHeight)")
                        b.wait(lambda: b.rect("keys")["y"] + b.rect("keys")["height"] <= h, "the keys scrolled in")
                        b.js("window.scrollTo(0, 0)")
                    self.assertEqual(b.js("return document.documentElement.scrollWidth"), w, "nothing across")
                    with open(os.path.join(SHOTS, f"phone-{w}x{h}.png"), "wb") as f:
                        f.write(base64.b64decode(b.cdp("Page.captureScreenshot", {"format": "png"})["data"]))

    def assertEvenStrokes(self, r, scale):
        """The main menu's frame: the double lines down columns 12 and 68
        (rows 4-19) and along row 3 (columns 13-67), yellow on blue: each
        cell shows the same amount of its strokes, whatever its place on the
        device pixels."""
        b = self.browser
        cell_w, cell_h = r["width"] / 80, r["height"] / 25
        fg, bg = VGA[14], VGA[1]
        span = [f - g for f, g in zip(fg, bg)]
        norm = sum(c * c for c in span)

        def amount(p):
            return sum((p[i] - bg[i]) * span[i] for i in range(3)) / norm

        down, along = [], []
        for column in (12, 68):   # across the middle of each cell of the column
            width, height, rgba = b.shot(r["x"] + (column - 1) * cell_w, r["y"] + 3 * cell_h, cell_w, 16 * cell_h)
            for row in range(16):
                y = int((row + 0.5) * height / 16)
                down.append(sum(amount(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]) for x in range(width)))
        width, height, rgba = b.shot(r["x"] + 12 * cell_w, r["y"] + 2 * cell_h, 55 * cell_w, cell_h)
        for column in range(55):  # down the middle of each cell of the row
            x = int((column + 0.5) * width / 55)
            along.append(sum(amount(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]) for y in range(height)))
        # The VGA glyphs: a vertical double line is two strokes two pixels
        # wide, a horizontal one two strokes one pixel high (in the 640x400
        # picture), times the device pixels a picture pixel takes.
        pixel = r["width"] * scale / 640
        for amounts, strokes in ((down, 4), (along, 2)):
            expected = strokes * pixel
            self.assertLess(max(amounts) - min(amounts), 0.15 * expected,
                            f"strokes of {min(amounts):.2f} to {max(amounts):.2f} device pixels, {expected:.2f} expected")
            self.assertLess(abs(sum(amounts) / len(amounts) - expected), 0.1 * expected)

    def test_a_change_of_the_pixel_ratio_alone_refits_the_screen(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        sizes = []
        for scale in (1.25, 1):
            b.viewport(1000, 700, scale)
            b.wait(lambda: b.js("return window.devicePixelRatio") == scale, "the new ratio")
            # (Emulated, the change of ratio comes with no event of the
            # kind a browser gives for another monitor: a key the menu
            # refuses lets the page see it at the prompt.)
            b.press("x")
            b.wait(lambda: b.js("return window.tutor.fit.ratio") == scale, "the refit")
            r = b.rect("screen")
            canvas = b.js("const c = document.getElementById('screen'); return [c.width, c.height]")
            fit = b.js("return window.tutor.fit")
            # The canvas holds a whole multiple of the picture, and shows on
            # whole device pixels.
            self.assertEqual(canvas[0] % 640, 0)
            self.assertLessEqual(abs(r["width"] * scale - int(640 * fit["scale"])), 0.5)
            self.assertGreaterEqual(canvas[0], r["width"] * scale - 1)
            sizes.append((fit["scale"], r["width"] * scale))
        self.assertNotEqual(sizes[0], sizes[1])
        self.assertAlmostEqual(sizes[0][1] / sizes[1][1], 1.25, delta=0.02)


class Storage(unittest.TestCase):
    """Browsers that keep no table: a line from the start, and play goes on."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tutor-storage-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        shutil.copy(SINGLE_FILE, os.path.join(self.folder, "tutor.html"))
        with open(os.path.join(self.folder, "frame.html"), "w") as f:
            f.write('<!doctype html><iframe id="tutor" src="tutor.html" width="900" height="560" '
                    'sandbox="allow-scripts" onload="window.framed = true"></iframe>')
        self.server = Server(self.folder)
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.quit)

    def before_the_page(self, script):
        self.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    def test_each_browser_that_keeps_nothing_gives_the_line_and_the_tutor_plays(self):
        cases = {
            "no IndexedDB": "Object.defineProperty(window, 'indexedDB', { value: undefined });",
            "IndexedDB refused": "IDBFactory.prototype.open = function () {"
                                 " throw new DOMException('The user denied permission', 'SecurityError'); };",
            "a private window": "navigator.storage.estimate = () => Promise.resolve({ quota: 100e6, usage: 0 });",
            # A browser that takes a write and keeps something else (or nothing).
            "a value written does not come back": "const put = IDBObjectStore.prototype.put;"
                                                  " IDBObjectStore.prototype.put = function (v, k) {"
                                                  " return put.call(this, k === 'probe' ? 'lost' : v, k); };",
        }
        b = self.browser
        for case, script in cases.items():
            with self.subTest(case=case):
                b.driver.execute_cdp_cmd("Page.enable", {})
                identifier = b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                      {"source": script})["identifier"]
                b.open(self.server.url("tutor.html"))
                b.wait(lambda: note(b) == NOT_KEPT, "the line under the screen")
                pupil.title_to_menu(b)
                b.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
        # Where the browser keeps the table, no line.
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        self.assertEqual(note(b), "")

    def test_the_first_screens_do_not_wait_for_indexeddb(self):
        # Every opening of a database is held until the test lets it go.
        self.before_the_page("""
            const open = IDBFactory.prototype.open, held = [];
            window.letIndexedDBOpen = () => { IDBFactory.prototype.open = open; held.splice(0).forEach(go => go()); };
            IDBFactory.prototype.open = function (...args) {
              const factory = this, handlers = {};
              let real = null;
              const request = {};
              for (const name of ['onsuccess', 'onerror', 'onupgradeneeded', 'onblocked'])
                Object.defineProperty(request, name, { get: () => handlers[name], set: f => { handlers[name] = f; } });
              for (const name of ['result', 'error', 'readyState', 'transaction'])
                Object.defineProperty(request, name, { get: () => real ? real[name] : undefined });
              held.push(() => {
                real = open.apply(factory, args);
                for (const name of Object.keys(handlers).concat(['onsuccess', 'onerror', 'onupgradeneeded', 'onblocked']))
                  real[name] = event => handlers[name] && handlers[name].call(request, event);
              });
              return request;
            };""")
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        self.assertEqual(note(b), "")
        self.assertTrue(b.js("return typeof window.letIndexedDBOpen === 'function'"))
        b.js("window.letIndexedDBOpen()")
        # The table's first use waits for the folder, and the browser keeps it.
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait(lambda: "Please answer" in b.text(), "the first question")
        b.press("Escape")  # the run's record line is saved
        b.wait_for_text("Choose an exercise:")
        kept = """const done = arguments[arguments.length - 1];
            const request = indexedDB.open('/tutor');
            request.onsuccess = () => {
              const got = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/tutor/pfile.csv');
              got.onsuccess = () => done(got.result ? got.result.contents.length : 0);
            };"""
        b.wait(lambda: b.driver.execute_async_script(kept) > 0, "the record line kept")
        self.assertEqual(note(b), "")

    def test_a_save_that_is_not_kept_is_told_and_play_goes_on(self):
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        time.sleep(0.5)
        self.assertEqual(note(b), "", "the probe at the start came back")
        # From now on IndexedDB answers every write as done and keeps nothing.
        b.js("IDBObjectStore.prototype.put = function () { return this.count(); };")
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait(lambda: "Please answer" in b.text(), "the first question")
        b.press("Escape")  # the run's record line is saved
        b.wait_for_text("Choose an exercise:")
        b.wait(lambda: note(b) == NOT_KEPT, "the line under the screen")
        self.assertIn("was not there when read back", b.js("return window.tutor.storage.reason"))
        b.press("Escape")
        b.wait_for_text("Make a choise")
        self.assertFalse(b.js("return window.tutor.ended"))

    def test_a_save_that_is_kept_adds_no_line(self):
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait(lambda: "Please answer" in b.text(), "the first question")
        b.press("Escape")
        b.wait_for_text("Choose an exercise:")
        b.wait(lambda: b.js("return FS.analyzePath('/tutor/pfile.csv').exists"), "the record written")
        time.sleep(1)
        self.assertEqual(note(b), "")
        self.assertTrue(b.js("return window.tutor.storage.kept"))

    def test_a_sandboxed_frame_without_locks_or_storage_plays_a_game_into_the_table(self):
        b = self.browser
        b.driver.get(self.server.url("frame.html"))
        b.wait(lambda: b.js("return !!window.framed"), "the frame's page")
        b.driver.switch_to.frame(b.driver.find_element("id", "tutor"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor in the frame")
        b.js("document.getElementById('screen').focus()")
        b.wait(lambda: note(b) == NOT_KEPT, "the line under the screen")
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Eva")
        pupil.answer_problems(b, 14)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("2   =  Print your score")
        b.press("1")
        b.wait_for_text("BEST PLAYERS:")
        self.assertIn("Eva", b.text())
        self.assertFalse(b.js("return window.tutor.ended"))

    def test_a_tab_closed_while_the_table_is_written_asks_first(self):
        # (WebDriver accepts the browser's question before leaving by itself,
        # so the test asks the page's handler whether it would be asked.)
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        asks = """const e = new Event('beforeunload', { cancelable: true });
                  window.dispatchEvent(e); return e.defaultPrevented;"""
        self.assertFalse(b.js(asks))
        b.js("""const sync = FS.syncfs;
                FS.syncfs = (populate, done) => setTimeout(() => sync.call(FS, populate, done), 1500);
                window.written = false;
                Module.page.syncTable(false).then(() => { window.written = true; });""")
        self.assertTrue(b.js(asks), "while the table is written")
        b.wait(lambda: b.js("return window.written"), "the table written", timeout=10)
        self.assertFalse(b.js(asks))


class WithDownloads(unittest.TestCase):
    """A browser of its own whose downloads land in a folder of the test."""

    def setUp(self):
        self.server = Server(PAGE_FOLDER)
        self.addCleanup(self.server.close)
        self.folder = tempfile.mkdtemp(prefix="tutor-teacher-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.browser = Browser(profile=os.path.join(self.folder, "profile"))
        self.addCleanup(self.browser.quit)
        downloads = os.path.join(self.folder, "downloads")
        os.mkdir(downloads)
        self.downloads = downloads
        self.browser.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                            {"behavior": "allow", "downloadPath": downloads})

    def file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def table(self):
        b = self.browser
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        b.driver.find_element("id", "download").click()
        path = os.path.join(self.downloads, "pfile.dat")
        b.wait(lambda: os.path.exists(path) and os.path.getsize(path) == TABLE_SIZE, "the download")
        with open(path, "rb") as f:
            return f.read()

    def record(self):
        """The record as the link beside the table's downloads it."""
        b = self.browser
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        b.driver.find_element("id", "download-record").click()
        path = os.path.join(self.downloads, "pfile.csv")
        b.wait(lambda: os.path.exists(path) and os.path.getsize(path) > 0, "the record's download")
        time.sleep(0.2)
        with open(path, encoding="utf-8") as f:
            return f.read()

    def backups(self):
        """The names of the tables kept beside the table, newest first."""
        return self.browser.js("""return FS.readdir('/tutor').filter(n => /^pfile\\.dat\\..*~$/.test(n))
                                  .sort().reverse()""")


class Teacher(WithDownloads):
    """Load a table... and Add a table..., in the teacher's mode only; each
    keeps the table it replaces, and Earlier tables... brings one back."""

    def test_a_pupils_page_has_no_loading(self):
        b = self.browser
        b.open(self.server.url("tutor.html"))
        for button in ("load-button", "add-button"):
            self.assertFalse(b.driver.find_element("id", button).is_displayed())

    def test_a_bad_file_never_replaces_the_table_and_a_good_one_is_confirmed_and_undone(self):
        b = self.browser
        b.open(self.server.url("tutor.html?teacher"))
        pupil.title_to_menu(b)
        defaults = self.table()
        noise = random.Random(7)
        over = bytearray(teacher_table(900))
        over[0:2] = bytes([981 & 0xFF, 981 >> 8])
        bad = {
            "noise.dat": (bytes(noise.randrange(256) for _ in range(TABLE_SIZE)), "entry 1"),
            "picture.png": (b"\x89PNG\r\n\x1a\n" + bytes(TABLE_SIZE - 8), "entry 1 has a name of 78 characters"),
            "big.dat": (bytes(noise.randrange(256) for _ in range(1 << 20)), "it has 1048576 bytes"),
            "short.dat": (bytes(teacher_table(900))[:TABLE_SIZE - 1], "it has 2579 bytes"),
            "over.dat": (bytes(over), "981 points, more than a game gives"),
        }
        for name, (data, why) in bad.items():
            with self.subTest(file=name):
                choose_file(b, "load", self.file(name, data))
                b.wait(lambda: name in message(b), "the answer")
                self.assertTrue(message(b).startswith(f"Not loaded: {name} is no table of the best players"))
                self.assertIn(why, message(b))
                self.assertFalse(b.js("return document.getElementById('confirm').open"))
                self.assertEqual(self.table(), defaults)
        # A good table: shown before it is loaded; Cancel keeps the old one.
        good = self.file("class.dat", bytes(teacher_table(700, "Class")))
        choose_file(b, "load", good)
        b.wait(lambda: b.js("return document.getElementById('confirm').open"), "the confirmation")
        listed = b.js("return [...document.querySelectorAll('#confirm-list li')].map(li => li.textContent)")
        self.assertEqual(len(listed), 10)
        self.assertEqual(listed[0].split(), ["Class0", "700"])
        b.driver.find_element("id", "confirm-no").click()
        b.wait(lambda: message(b) == "Nothing loaded.", "the cancel")
        self.assertEqual(self.table(), defaults)
        load_through_teacher(b, good)
        self.assertEqual(table_records(self.table())[0], (700, "Class0"))
        # Undo is one click.
        b.driver.find_element("id", "undo").click()
        b.wait(lambda: message(b) == "The table is back as it was.", "the undo")
        self.assertEqual(self.table(), defaults)
        self.assertFalse(b.driver.find_element("id", "undo").is_displayed())

    def test_adding_a_table_merges_its_entries_as_games_would(self):
        b = self.browser
        b.open(self.server.url("tutor.html?teacher"))
        pupil.title_to_menu(b)
        defaults = self.table()
        # 880 down to 871, one after another: each goes above the first
        # lower score; the table keeps ten, so the last of them (871, below
        # all the others by then) does not enter.
        load_through_teacher(b, self.file("class.dat", bytes(teacher_table(880, "Class"))), action="add")
        self.assertEqual(message(b), "9 entries of class.dat added.")
        records = table_records(self.table())
        self.assertEqual([name for _, name in records],
                         ["Newton    "] + [f"Class{i}" for i in range(9)])
        self.assertEqual([score for score, _ in records], [900] + list(range(880, 871, -1)))
        once = self.table()
        # The same table again: each entry goes below its twin, as a second
        # game of the same score would; Undo takes back this addition only.
        load_through_teacher(b, self.file("class.dat", bytes(teacher_table(880, "Class"))), action="add")
        self.assertEqual(message(b), "4 entries of class.dat added.")
        self.assertEqual([name for _, name in table_records(self.table())][:5],
                         ["Newton    ", "Class0", "Class0", "Class1", "Class1"])
        b.driver.find_element("id", "undo").click()
        b.wait(lambda: message(b) == "The table is back as it was.", "the undo")
        self.assertEqual(self.table(), once)
        self.assertNotEqual(once, defaults)


    def earlier_tables(self):
        """Opens Earlier tables... and gives its buttons' texts."""
        b = self.browser
        b.driver.find_element("id", "earlier-button").click()
        b.wait(lambda: b.js("return document.getElementById('earlier').open"), "the earlier tables")
        return b.js("return [...document.querySelectorAll('#earlier-list button')].map(e => e.textContent)")

    def test_every_load_keeps_the_table_it_replaces_and_one_comes_back_after_it_is_shown(self):
        b = self.browser
        b.open(self.server.url("tutor.html?teacher"))
        pupil.title_to_menu(b)
        defaults = self.table()
        b.driver.find_element("id", "earlier-button").click()
        b.wait(lambda: message(b).startswith("There are no earlier tables yet"), "no backup yet")
        self.assertFalse(b.js("return document.getElementById('earlier').open"))

        first, second = bytes(teacher_table(700, "Class")), bytes(teacher_table(800, "Other"))
        load_through_teacher(b, self.file("class.dat", first))
        load_through_teacher(b, self.file("other.dat", second))
        kept = self.backups()
        self.assertEqual(len(kept), 2)
        self.assertRegex(kept[0], r"^pfile\.dat\.\d{4}-\d\d-\d\d-\d{6}~$")
        self.assertEqual(bytes(b.js("return Array.from(FS.readFile('/tutor/' + arguments[0]))", kept[0])), first)
        self.assertEqual(bytes(b.js("return Array.from(FS.readFile('/tutor/' + arguments[0]))", kept[1])), defaults)

        listed = self.earlier_tables()
        self.assertEqual(len(listed), 2)
        stamp = kept[0][10:27]
        self.assertEqual(listed[0], f"{stamp[:10]} {stamp[11:13]}:{stamp[13:15]}:{stamp[15:17]} \u2014 Class0 700")
        self.assertTrue(listed[1].endswith(" \u2014 Newton 900"), listed[1])
        os.makedirs(SHOTS, exist_ok=True)
        b.driver.save_screenshot(os.path.join(SHOTS, "earlier-tables.png"))
        # Cancel brings nothing back.
        b.driver.find_element("id", "earlier-no").click()
        b.wait(lambda: message(b) == "Nothing brought back.", "the cancel")
        self.assertEqual(self.table(), second)

        # The first load's table, shown, then brought back; the one it replaces is kept in turn.
        self.earlier_tables()
        b.driver.find_elements("css selector", "#earlier-list button")[0].click()
        b.wait(lambda: b.js("return document.getElementById('confirm').open"), "the table shown")
        shown = b.js("return [...document.querySelectorAll('#confirm-list li')].map(li => li.textContent)")
        self.assertEqual(shown[0].split(), ["Class0", "700"])
        self.assertTrue(b.js("return document.getElementById('confirm-text').textContent")
                        .startswith("Bring back the table of "))
        b.driver.find_element("id", "confirm-yes").click()
        b.wait(lambda: message(b).endswith(" is back."), "the table brought back")
        self.assertEqual(self.table(), first)
        self.assertEqual(len(self.backups()), 3)
        self.assertEqual(bytes(b.js("return Array.from(FS.readFile('/tutor/' + arguments[0]))",
                                    self.backups()[0])), second)

        # They are kept with the table through a reload, and the newest seven stay.
        b.open(self.server.url("tutor.html?teacher"))
        pupil.title_to_menu(b)
        self.assertEqual(len(self.earlier_tables()), 3)
        b.driver.find_element("id", "earlier-no").click()
        for n in range(5):
            load_through_teacher(b, self.file(f"t{n}.dat", bytes(teacher_table(600 + n, f"T{n}"))))
        kept = self.backups()
        self.assertEqual(len(kept), 7)
        self.assertEqual(bytes(b.js("return Array.from(FS.readFile('/tutor/' + arguments[0]))", kept[-1])), first,
                         "the oldest two (the defaults, the first load's table) went")


class Record(WithDownloads):
    """The browser's own record of every game, exercise run and quiz, with
    the other editions' columns, downloaded beside the table."""

    def test_a_left_exercise_run_and_a_game_come_as_record_lines_without_an_account(self):
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        b.driver.find_element("id", "download-record").click()
        b.wait(lambda: message(b).startswith("There is no record yet"), "no record yet")
        # An exercise left with Esc at its first answer.
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait(lambda: "?" in b.text(), "the first question")
        b.press("Escape")
        b.wait_for_text("Choose an exercise:")
        b.press("Escape")
        b.wait_for_text("Make a choise")
        # A whole game, under a name a spreadsheet would take for a formula.
        pupil.start_a_game(b, "=Eva")
        pupil.answer_problems(b, 14)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("2   =  Print your score")
        lines = self.record().splitlines()
        self.assertEqual(lines[0], "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended,"
                                   "problem,answer")
        # The run, a line for each of the game's fourteen answers, then the game.
        self.assertEqual(len(lines), 17, lines)
        run, game = lines[1].split(","), lines[16].split(",")
        self.assertRegex(run[0], r"^\d{4}-\d\d-\d\d$")
        self.assertEqual(run[2:5] + run[6:], ['""', "0", "", "exercise", "1", "0", "0", '""', "left"])
        self.assertEqual(game[2:4] + game[6:], ['"\'=Eva"', "14", "game", "", "14", "0", '""', "finished"])
        answers = list(csv.reader(lines[2:16]))
        self.assertEqual([a[8] for a in answers], [str(n) for n in range(1, 15)])
        for a in answers:
            self.assertEqual((a[3], a[6], a[11]), ("1", "game answer", "right"), a)
            self.assertIn(a[7], list("1234567"))
            self.assertTrue(a[12] and a[13], a)
        self.assertIn(("=Eva"), [name for _, name in table_records(self.table())])

    def test_a_record_the_browser_refuses_changes_nothing_the_pupil_sees(self):
        b = self.browser
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        # Every write to IndexedDB fails from now on (a full quota).
        b.js("""window.realSyncfs = FS.syncfs;
                FS.syncfs = (populate, done) => setTimeout(() => done(populate ? null :
                    new DOMException('The quota has been exceeded.', 'QuotaExceededError')), 0);""")
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        menu = b.screen()
        b.press("1")
        b.wait(lambda: "?" in b.text(), "the first question")
        b.press("Escape")
        b.wait_for_text("Choose an exercise:")
        time.sleep(0.5)
        # The practice menu as before, nothing over it (the stars behind it fall anew at every drawing).
        after = b.screen()
        for y in range(25):
            for x in range(80):
                cells = (menu["chars"][y][x], after["chars"][y][x])
                if any(c in "\u00b7." for c in cells):
                    continue
                self.assertEqual(cells[0], cells[1], f"column {x + 1}, row {y + 1}")
                self.assertEqual(menu["attrs"][y][x], after["attrs"][y][x], f"column {x + 1}, row {y + 1}")
        self.assertEqual(note(b), "")
        self.assertEqual(message(b), "")
        self.assertFalse(b.js("return window.tutor.ended"))
        # The line was written and refused: it is in the page's memory, not in IndexedDB.
        self.assertIn(",exercise,1,0,0,\"\",left", b.js("return FS.readFile('/tutor/pfile.csv', {encoding: 'utf8'})"))
        b.js("FS.syncfs = window.realSyncfs")
        self.assertIsNone(b.driver.execute_async_script(
            "const done = arguments[0]; Module.page.syncTable(true).then(e => done(e && String(e)))"))
        self.assertFalse(b.js("return FS.analyzePath('/tutor/pfile.csv').exists"))


class Reader(OnePage):
    """What a screen reader finds: the canvas named, the screen's text, the
    changes announced, and Tab out of the screen."""

    def ax_nodes(self):
        return self.browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

    def test_the_accessibility_tree_carries_the_screens_text(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        nodes = self.ax_nodes()
        named = [n for n in nodes if n.get("name", {}).get("value", "").startswith("The tutor's screen")]
        self.assertTrue(named, "the canvas has a name")
        self.assertEqual(named[0]["role"]["value"], "image")
        texts = " ".join(n.get("name", {}).get("value", "") for n in nodes if n["role"]["value"] == "StaticText")
        for line in ("TALLIVERONSKA", "1 = Instructions", "9 = End", "Make a choise"):
            self.assertIn(line, texts)
        self.assertNotIn("║", texts)
        # The quiz's verdict is announced when it shows.
        b.press("2")
        b.wait_for_text("2   = Practise the theory")
        b.press("2")
        b.wait_for_text("Make your choise")
        said = b.js("return document.getElementById('said').textContent")
        self.assertIn("Make your choise", said)
        b.press("1")
        b.wait_for_text("Asnwer 1 is right!")
        b.wait(lambda: "Asnwer 1 is right!" in b.js("return document.getElementById('said').textContent"),
               "the verdict announced")
        live = [n for n in self.ax_nodes() if any(p["name"] == "live" and p["value"]["value"] == "polite"
                                                  for p in n.get("properties", []))]
        self.assertTrue(live, "a polite live region")

    def read(self):
        """The lines of the screen's text as the accessibility tree gives them."""
        cdp = self.browser.driver.execute_cdp_cmd
        document = cdp("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        element = cdp("DOM.querySelector", {"nodeId": document, "selector": "#mirror"})["nodeId"]
        backend = cdp("DOM.describeNode", {"nodeId": element})["node"]["backendNodeId"]
        nodes = self.ax_nodes()
        by_id = {n["nodeId"]: n for n in nodes}
        mirror = [n for n in nodes if n.get("backendDOMNodeId") == backend]
        self.assertEqual(len(mirror), 1)
        self.assertFalse(mirror[0].get("ignored"), "the screen's text is not hidden from readers")
        self.assertEqual(mirror[0].get("name", {}).get("value", ""), "", "no label stands for the text")
        lines = []
        for child in mirror[0].get("childIds", []):
            texts = [by_id[c] for c in by_id[child].get("childIds", []) if c in by_id]
            lines.append("".join(t.get("name", {}).get("value", "") for t in texts))
        return lines

    def wait_to_read(self, pattern, what):
        """The line matching `pattern` (all of it), once the screen's text has one."""
        found = []
        try:
            self.browser.wait(lambda: found.extend(l for l in self.read() if re.fullmatch(pattern, l)) or found, what)
        except AssertionError:
            raise AssertionError(f"timed out waiting for {what}; read: {self.read()}") from None
        return found[0]

    def said(self):
        return self.browser.js("return document.getElementById('said').textContent")

    def test_every_question_problem_theory_page_and_result_is_read_as_mathematics(self):
        b = self.browser
        self.open()
        # The title, during its animation: its word and its formulas.
        b.wait_for_text("press [Enter]")
        self.wait_to_read("TALLIVERONSKA", "the title's word")
        self.assertIn("the fraction 10 to the power minus 4, over 10 to the power 5, end of fraction ="
                      " Talliveronska - the tutor's authors", self.read())
        pupil.title_to_menu(b)
        # Theory: powers, products, fractions and a fraction in a fraction.
        b.press("2")
        b.wait_for_text("2   = Practise the theory")
        b.press("1")
        pages = {
            1: ["10 to the power n means 10 times 10 times 10 ... 10 .",
                "10 to the power minus n means the fraction 1, over 10 times 10 times 10 ... 10, end of fraction ."],
            2: ["10 to the power 1 = 10 ; 10 to the power 0 = 1; 10 to the power minus 1 = 1 over 10 = 0,1 ;"
                " 10 to the power minus 2 = the fraction 1, over 10 times 10, end of fraction = 0,01 ."],
            3: ["3 times 10 to the power minus 1 = 3 times 1 over 10 = 3 times 0,1 = 0,3"],
            4: ["10 to the power 3 times 10 to the power minus 2 = 10 to the power (3 minus 2) ="
                " 10 to the power 1 ( = 1000 times 0,01 = 10 ) ;"],
            5: ["the fraction 10 to the power 3, over 10 to the power 2, end of fraction = 10 to the power (3 minus 2)"
                " = 10 to the power 1 ( = 1000 over 100 = 10 = 10 to the power 1 ) ;"],
            6: ["the square root of 10 = 10 to the power \u00bd (V=square root). Then you add the exponents."],
            7: ["( 10 to the power 2 ) to the power 3 = 10 to the power (2 times 3) = 10 to the power 6"
                " ( = 100 times 100 times 100 = 1000000 ) ;"],
        }
        for page, lines in pages.items():
            with self.subTest(theory_page=page):
                b.wait_for_text(f"-{page}-")
                b.wait(lambda: any(f"-{page}-" in line for line in self.read()), "the page read")
                for line in lines:
                    self.assertIn(line, self.read())
                b.press("PageDown")
        b.press("Escape")
        b.wait_for_text("1   = Study the theory")
        b.press("Escape")
        b.wait_for_text("Make a choise")
        # Every exercise's question, the answer as it is typed, the verdict.
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        for exercise, question in QUESTIONS.items():
            with self.subTest(exercise=exercise):
                b.press(str(exercise))
                b.wait(lambda: "Please answer" in b.text(), "the question")
                asked = self.wait_to_read(question, f"exercise {exercise}'s question read")
                b.press("7")
                typed = self.wait_to_read(re.escape(asked).replace("\\?", "(\\?|7)"), "the answer typed")
                self.assertIn("7", typed)
                self.assertNotEqual(typed, asked)
                if exercise == 4:  # its second field
                    b.press("Enter", "7")
                b.press("Enter")
                # (7 may be the right answer, which the first two exercises call Good!)
                b.wait(lambda: re.search("Right!|Good!|Wrong!", self.said()), "the verdict said")
                b.press("Escape")
                b.wait_for_text("Choose an exercise:")
        b.press("Escape")
        b.wait_for_text("Make a choise")
        # The game's problems, each read, and Right! said after each.
        pupil.start_a_game(b, "Eva")
        for problem in range(14):
            b.wait(lambda: pupil.asks_for_an_answer(b.screen()), f"problem {problem + 1}")
            kind = pupil.exercise_on_screen(b.screen())
            with self.subTest(problem=problem + 1, kind=kind):
                self.wait_to_read(QUESTIONS[kind], f"problem {problem + 1} read")
            for field in pupil.answer_fields(b.screen()):
                b.press(field, "Enter")
            b.wait(lambda: "Right!" in self.said(), "Right! said")
            b.press("Enter")
            b.wait(lambda: "Right!" not in b.text(), "the Right! box to close")
        # The results.
        b.wait_for_text("You have solved all problems!")
        self.wait_to_read(r"Score: \d+ points", "the score read")
        self.assertIn("You have solved all problems!", self.read())
        b.press("Enter")
        b.wait_for_text("2   =  Print your score")
        b.press("1")
        b.wait_for_text("BEST PLAYERS:")
        self.wait_to_read(r"\d+ Eva \d+ points", "Eva's line in the best players")
        self.assertIn("2 Newton 900 points", self.read())

    def test_no_label_hides_the_text_and_every_stop_of_tab_shows_its_focus(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        names = [n.get("name", {}).get("value", "") for n in self.ax_nodes()]
        self.assertNotIn("The screen's text", names)
        self.assertIn("Make a choise", self.read())
        # Tab from the screen through the page and back: every stop is
        # something the pupil sees take the focus; the hidden field for a
        # name is no stop.
        b.js("document.getElementById('screen').focus()")
        stops = []
        for _ in range(12):
            here = b.js("return document.activeElement.id || document.activeElement.tagName")
            if here == "BODY" or (stops and here == stops[0]):
                break  # past the page's last stop
            stops.append(here)
            r = b.js("""const e = document.activeElement, f = e.id === 'screen' ? e.parentElement : e;
                        return f.getBoundingClientRect().toJSON()""")
            box = (max(0, r["x"] - 4), max(0, r["y"] - 4), r["width"] + 8, r["height"] + 8)
            focused = b.shot(*box)
            b.js("window.lastFocus = document.activeElement; document.activeElement.blur()")
            unfocused = b.shot(*box)
            b.js("window.lastFocus.focus({ focusVisible: true })")
            self.assertTrue(focused[2] != unfocused[2], f"the focus on {here} shows")
            b.press("Tab")
        self.assertNotIn("type-in", stops)
        self.assertIn("download", stops)
        self.assertEqual(stops[0], "screen")

    def test_axe_finds_nothing_serious_on_the_tutors_screens(self):
        b = self.browser
        with open(AXE, encoding="utf-8") as f:
            axe = f.read()
        self.open()

        def check(where):
            if not b.js("return !!window.axe"):
                b.js(axe)
            found = b.driver.execute_async_script(
                "const done = arguments[0]; axe.run(document).then(r => done(r.violations.map("
                "v => [v.id, v.impact, v.nodes.map(n => n.target.join(' ')).join(', ')])))")
            serious = [v for v in found if v[1] in ("serious", "critical")]
            self.assertEqual(serious, [], where)

        b.wait_for_text("press [Enter]")
        check("the title")
        pupil.title_to_menu(b)
        check("the main menu")
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("6")
        b.wait(lambda: "Please answer" in b.text(), "a question")
        b.touch_screen()
        b.tap_element("#screen")
        b.wait(lambda: not b.js("return document.getElementById('keys').hidden"), "the on-screen keys")
        check("a question with the on-screen keys")

    def test_tab_leaves_the_screen_where_the_tutor_takes_no_tab(self):
        b = self.browser
        self.open()
        pupil.title_to_menu(b)
        b.press("Tab")
        self.assertEqual(b.js("return document.activeElement.id"), "download")
        b.press("1")  # the link's, not the tutor's
        time.sleep(0.3)
        self.assertIn("Make a choise", b.text())
        b.js("document.getElementById('screen').focus()")
        b.press("1")
        b.wait_for_text("1   = Working of the program")


class Installable(unittest.TestCase):
    """The served page: a manifest and a service worker, installable, and
    started again with the server gone."""

    def test_the_served_page_installs_and_starts_offline(self):
        server = Server(SERVED)
        b = Browser()
        self.addCleanup(b.quit)
        try:
            b.open(server.url("index.html"))
            b.wait(lambda: b.js("return !!navigator.serviceWorker.controller"), "the service worker", timeout=20)
            errors = b.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
            self.assertEqual(errors, [])
            manifest = b.driver.execute_cdp_cmd("Page.getAppManifest", {})
            self.assertEqual(manifest["errors"], [])
            self.assertIn('"display": "standalone"', manifest["data"])
        finally:
            server.close()
        b.driver.refresh()
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor offline", timeout=20)
        pupil.title_to_menu(b)


if __name__ == "__main__":
    unittest.main()
