"""End-to-end tests of the browser edition: the page in headless Chromium,
served on 127.0.0.1, driven by key presses as a pupil would.

    TUTOR_WEB_BUILD=build-web python3 -m unittest test_page     (in tests/web_e2e)

ctest runs each class on its own (build-web, `./dev web-test`).
Screens are compared with the core's golden screens (tests/golden/), the
stars of the starfield aside, which are random; the canvas with a golden
image (golden/theory_page_1.png; UPDATE_GOLDEN=1 rewrites it).
"""
import hashlib
import os
import shutil
import tempfile
import time
import unittest

import png
import pupil
from page_driver import Browser, Server
from pupil import at, attr

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.abspath(os.environ.get("TUTOR_WEB_BUILD", os.path.join(SOURCE, "build-web")))
SINGLE_FILE = os.path.join(BUILD, "platform", "web", "tutor.html")
SERVED = os.path.join(BUILD, "served")
TABLE_SIZE = 2580


def golden_screen(name):
    folder = os.path.join(SOURCE, "tests", "golden")
    with open(os.path.join(folder, name + ".chars"), encoding="utf-8") as f:
        chars = f.read().split("\n")[:25]
    with open(os.path.join(folder, name + ".colours")) as f:
        attrs = [[int(v, 16) for v in line.split()] for line in f.read().split("\n")[:25]]
    return {"chars": chars, "attrs": attrs}


STARS = set(" ·.")


def screen_differences(screen, golden):
    """Cells that differ from the golden, leaving out the starfield: cells on
    black that show a star or a blank in both."""
    differences = []
    for y in range(25):
        for x in range(80):
            mine, theirs = screen["chars"][y][x], golden["chars"][y][x]
            mine_attr, their_attr = screen["attrs"][y][x], golden["attrs"][y][x]
            if mine in STARS and theirs in STARS and not (mine_attr & 0x70) and not (their_attr & 0x70):
                continue
            if mine != theirs or mine_attr != their_attr:
                differences.append(f"({x + 1},{y + 1}) {mine!r}/{mine_attr:02X} against {theirs!r}/{their_attr:02X}")
    return differences


def table_records(data):
    """(score, name) of the ten records of pfile.dat."""
    records = []
    for i in range(10):
        record = data[i * 258:(i + 1) * 258]
        records.append((record[0] | record[1] << 8, record[3:3 + record[2]].decode("cp437")))
    return records


def teacher_table(best, name="Teacher"):
    """Ten entries from `best` down, as a teacher's pfile.dat."""
    table = bytearray(TABLE_SIZE)
    for i in range(10):
        entry = f"{name}{i}".encode("cp437")
        score = best - i
        table[i * 258:i * 258 + 3] = bytes([score & 0xFF, score >> 8, len(entry)])
        table[i * 258 + 3:i * 258 + 3 + len(entry)] = entry
    return table


def message(browser):
    return browser.js("return document.getElementById('message').textContent")


def choose_file(browser, field, path):
    """Chooses a file for one of the teacher's file fields."""
    element = browser.driver.find_element("id", field)
    browser.js("arguments[0].hidden = false", element)
    element.send_keys(path)
    browser.js("arguments[0].hidden = true", element)


def load_through_teacher(browser, path, action="load"):
    """Loads (or adds) a table file in the teacher's mode and confirms it."""
    browser.js("document.getElementById('message').textContent = ''")  # the last load's says "loaded" too
    choose_file(browser, action, path)
    browser.wait(lambda: browser.js("return document.getElementById('confirm').open"), "the confirmation")
    browser.driver.find_element("id", "confirm-yes").click()
    browser.wait(lambda: browser.js("return !document.getElementById('confirm').open") and
                 ("loaded" in message(browser) or "added" in message(browser)), "the table to be stored")


class PageTest(unittest.TestCase):
    """One browser and the served page for each test."""
    page = "tutor.html"
    folder = os.path.join(BUILD, "platform", "web")

    def setUp(self):
        self.server = Server(self.folder)
        self.browser = Browser()
        self.addCleanup(self.server.close)
        self.addCleanup(self.browser.quit)
        self.browser.open(self.server.url(self.page))

    def assert_matches_golden(self, name):
        differences = screen_differences(self.browser.screen(), golden_screen(name))
        self.assertEqual(differences[:10], [], f"{len(differences)} cells differ from {name}")


class Screens(PageTest):
    def test_title_then_welcome_as_on_the_terminal(self):
        b = self.browser
        b.wait_for_text("press [Enter]")
        screen = b.screen()
        self.assertEqual(screen["chars"], golden_screen("shell_title")["chars"])
        b.press("Enter")
        b.wait_for_text("Otherwise, press")
        self.assert_matches_golden("shell_welcome")
        # The page took the focus itself: no click was needed for the keys.
        self.assertTrue(b.js("return document.activeElement === document.getElementById('screen')"))

    def test_main_menu_and_a_theory_page_as_on_the_terminal(self):
        b = self.browser
        pupil.title_to_menu(b)
        self.assert_matches_golden("shell_main_menu")
        b.press("2")
        b.wait_for_text("1   = Study the theory")
        b.press("1")
        b.wait_for_text("What are powers of ten?")
        self.assert_matches_golden("theory_page_1")
        # The keys of the page turn it and leave the page where it is.
        b.press("PageDown")
        b.wait_for_text("-2-")
        self.assert_matches_golden("theory_page_2")
        b.press("PageUp")
        b.wait_for_text("-1-")
        self.assertEqual(b.js("return [window.scrollX, window.scrollY]"), [0, 0])

    def test_instructions_quiz_and_joke_as_on_the_terminal(self):
        b = self.browser
        pupil.title_to_menu(b)
        b.press("1")
        b.wait_for_text("1   = Working of the program")
        b.press("1")
        b.wait_for_text("WORKING OF THE PROGRAM")
        self.assert_matches_golden("shell_working_page_1")
        b.press("PageDown")
        b.wait_for_text("Menu choise 4: Play")
        self.assert_matches_golden("shell_working_page_2")
        b.press("Escape")
        b.wait_for_text("2   = Information")
        b.press("2")
        b.wait_for_text("INFORMATION")
        self.assert_matches_golden("shell_information_page_1")
        b.press("Escape")
        b.wait_for_text("2   = Information")
        b.press("Escape")
        b.wait_for_text("Make a choise")
        # The theory quiz: a question, its verdict, and back.
        b.press("2")
        b.wait_for_text("2   = Practise the theory")
        b.press("2")
        b.wait_for_text("Make your choise")
        b.press("1")
        b.wait_for_text("Asnwer 1 is right!")
        b.press("Escape")
        b.wait_for_text("2   = Practise the theory")
        b.press("Escape")
        b.wait_for_text("Make a choise")
        # The joke behind key 5: faces in blinking yellow, shown in the first
        # half of the blink and gone in the second, as on the old console.
        b.press("5")

        def blinking_face():
            screen = b.screen()
            for y in range(25):
                for x in range(80):
                    in_rings = 26 <= x + 1 <= 64 and 7 <= y + 1 <= 18  # drawn over later
                    if screen["chars"][y][x] in "☺☻" and screen["attrs"][y][x] == 0x8E and not in_rings:
                        return x + 1, y + 1
            return None
        column, row = b.wait(blinking_face, "a blinking face")
        seen = set()
        for _ in range(10):
            seen.add(any(r[1:] == [255, 255, 85] or not r[0] for r in self.cell_rows(column, row)))
            time.sleep(0.06)
        self.assertEqual(seen, {True, False}, "the face should blink")
        b.wait_for_text("Make a choise", 10)

    def test_the_canvas_is_the_golden_image_in_the_vga_font(self):
        b = self.browser
        pupil.title_to_menu(b)
        b.press("2", "1")
        b.wait_for_text("What are powers of ten?")
        time.sleep(0.3)
        pixels = bytes(b.js("return window.tutor.picture()"))
        golden = os.path.join(HERE, "golden", "theory_page_1.png")
        if os.environ.get("UPDATE_GOLDEN") == "1":
            png.write(golden, 640, 400, pixels)
        width, height, expected = png.read(golden)
        self.assertEqual((width, height), (640, 400))
        self.assertEqual(hashlib.sha256(pixels).hexdigest(), hashlib.sha256(expected).hexdigest(),
                         "the picture differs from golden/theory_page_1.png")
        # What the browser shows, at the whole multiples 1 and 2, is the same
        # picture, each of its pixels a square of device pixels.
        for size, scale in (((700, 540), 1), ((1440, 900), 2)):
            b.viewport(*size)
            b.wait(lambda: b.js("return window.tutor.fit.scale") == scale, f"scale {scale}")
            r = b.rect("screen")
            self.assertEqual((r["width"], r["height"]), (640 * scale, 400 * scale))
            shot = b.shot(r["x"], r["y"], r["width"], r["height"])
            self.assertEqual(shot[:2], (640 * scale, 400 * scale))
            self.assertEqual(png.scaled_down(shot, scale), expected, f"the picture at scale {scale}")

    def cell_rows(self, column, row):
        """Per pixel row of a cell: whether all its 8 pixels have one colour."""
        return self.browser.js("""
            const data = document.getElementById('screen').getContext('2d')
                           .getImageData((arguments[0] - 1) * 8, (arguments[1] - 1) * 16, 8, 16).data;
            const rows = [];
            for (let y = 0; y < 16; y++) {
              let same = true;
              for (let x = 1; x < 8; x++)
                for (let c = 0; c < 3; c++) same = same && data[(y * 8 + x) * 4 + c] === data[y * 32 + c];
              rows.push([same, data[y * 32], data[y * 32 + 1], data[y * 32 + 2]]);
            }
            return rows;""", column, row)

    def test_the_cursor_blinks_as_an_underline_only_where_the_pupil_types(self):
        b = self.browser
        pupil.title_to_menu(b)
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait_for_text("(H=help)")
        b.wait(lambda: "?" in b.text(), "the first question")
        screen = b.screen()
        row = next(y for y in range(1, 26) if "?" in screen["chars"][y - 1])
        column = screen["chars"][row - 1].index("?") + 1
        cursor = b.js("return window.tutor.cursor")
        self.assertEqual((cursor["column"], cursor["row"], cursor["top"], cursor["bottom"], cursor["colour"]),
                         (column, row, 13, 14, 14), "a yellow underline on rows 13-14 of the answer's cell")
        # What the browser shows there: the underline, yellow on every pixel
        # of rows 13-14 in one half of its blink, gone in the other; the
        # screen's own pixels stay as they are.
        b.viewport(700, 540)  # room for the screen at scale 1, and no more
        b.wait(lambda: b.js("return window.tutor.fit.scale") == 1, "scale 1")
        r = b.rect("screen")
        copied = b.js("return window.tutor.figures.pixelsCopied")
        seen = set()
        for _ in range(12):  # the cursor turns every 133 ms
            width, _, rgba = b.shot(r["x"] + (column - 1) * 8, r["y"] + (row - 1) * 16, 8, 16)
            underline = rgba[13 * width * 4:15 * width * 4]
            seen.add(all(underline[i:i + 3] == b"\xff\xff\x55" for i in range(0, len(underline), 4)))
            time.sleep(0.05)
        self.assertEqual(seen, {True, False}, "the underline on rows 13-14 of the answer's cell should blink")
        self.assertEqual(b.js("return window.tutor.figures.pixelsCopied"), copied)
        # At the menus the cursor is hidden: nothing on the screen changes by itself.
        b.press("Escape")
        b.wait_for_text("Choose an exercise:")
        self.assertEqual(b.js("return window.tutor.cursor.colour"), -1)
        self.assertFalse(b.driver.find_element("id", "cursor").is_displayed())
        copied = b.js("return window.tutor.figures.pixelsCopied")
        time.sleep(0.6)
        self.assertEqual(b.js("return window.tutor.figures.pixelsCopied"), copied)

    def test_the_tutors_keys_stay_on_the_page_and_the_browsers_keys_with_the_browser(self):
        b = self.browser
        b.wait_for_text("press [Enter]")
        b.js("""window.keysSeen = [];
                window.addEventListener('keydown', e => window.keysSeen.push([e.key, e.defaultPrevented]));""")
        b.press("Backspace", "ArrowDown", "PageDown", "End", "F1", "F5", " ", "F12")
        seen = dict(b.js("return window.keysSeen"))
        for key in ("Backspace", "ArrowDown", "PageDown", "End", "F1", "F5", " "):
            self.assertTrue(seen[key], key)
        self.assertFalse(seen["F12"])
        self.assertEqual(b.js("return [window.scrollX, window.scrollY]"), [0, 0])

    def test_one_exercise_run_with_its_wrong_answers_and_tone(self):
        b = self.browser
        pupil.title_to_menu(b, sound=True)
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait_for_text("(H=help)")
        # H opens the help (a theory page) at the answer; Esc goes back to it.
        b.wait(lambda: "?" in b.text(), "the first question")
        b.press("h")
        b.wait_for_text("What are powers of ten?")
        b.press("Escape")
        b.wait_for_text("Write as a decimal number:")
        heard = []
        for question in range(6):
            b.wait(lambda: "?" in b.text(), f"question {question + 1}")
            b.press("3", "Enter")  # 3 is never a power of ten
            b.wait(lambda: "press  [Enter]" in b.text() or "press [Enter]" in b.text(), "the wrong box")
            if question == 0:
                # The wrong answer's tone: 300 Hz for a second, on the analyser.
                deadline = time.monotonic() + 1.0
                while time.monotonic() < deadline:
                    hz = b.js("return window.tutor.loudestHz()")
                    if hz:
                        heard.append(hz)
                    time.sleep(0.05)
            b.press("Enter")
        b.wait_for_text("(Y/N)")
        self.assertTrue(heard, "the speaker was silent: " + b.js("return window.tutor.audioState"))
        self.assertLess(abs(sorted(heard)[len(heard) // 2] - 300), 12, heard)
        tones = b.js("return window.tutor.tones")
        self.assertIn({"hz": 300, "ms": 1000}, [{"hz": t["hz"], "ms": t["ms"]} for t in tones])
        b.press("n")
        b.wait_for_text("Choose an exercise:")

    def test_no_tone_when_the_pupil_chose_no_sound(self):
        b = self.browser
        pupil.title_to_menu(b, sound=False)
        before = len(b.js("return window.tutor.tones"))
        b.press("3")
        b.wait_for_text("Choose an exercise:")
        b.press("1")
        b.wait_for_text("(H=help)")
        b.wait(lambda: "?" in b.text(), "the first question")
        b.press("3", "Enter")
        b.wait(lambda: "press  [Enter]" in b.text() or "press [Enter]" in b.text(), "the wrong box")
        time.sleep(0.3)
        self.assertEqual(len(b.js("return window.tutor.tones")), before)

    def test_choice_9_ends_on_the_closing_page_and_start_again_begins_anew(self):
        b = self.browser
        pupil.title_to_menu(b)
        self.assertFalse(b.js("return window.tutor.ended"))
        b.press("9")
        b.wait(lambda: b.js("return window.tutor.ended"), "the end")
        self.assertTrue(b.driver.find_element("id", "end").is_displayed())
        self.assertFalse(b.driver.find_element("id", "screen").is_displayed())
        self.assertEqual(b.js("return document.getElementById('end-report').textContent"), "")
        b.driver.find_element("id", "again").click()
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running && !window.tutor.ended)"), "a new start")
        b.wait_for_text("press [Enter]")


    def test_the_time_limit_ends_the_page_through_the_programs_own_end(self):
        b = self.browser
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Al")
        b.wait(lambda: pupil.asks_for_an_answer(b.screen()), "the first problem")
        # Three hours pass on the page's steady clock before the first answer:
        # the right answer's score check sounds the alarm and ends the program.
        b.js("const real = performance.now.bind(performance);"
             "performance.now = () => real() + 3 * 3600e3;")
        for field in pupil.answer_fields(b.screen()):
            b.press(field, "Enter")
        b.wait_for_text("to much time has passed...")
        b.wait(lambda: b.js("return window.tutor.ended"), "the end by the time limit", timeout=20)
        self.assertTrue(b.driver.find_element("id", "end").is_displayed())
        # Ended as the program itself ended (end_program), not as an internal error.
        self.assertEqual(b.js("return document.getElementById('end-report').textContent"), "")


class FromAFile(unittest.TestCase):
    def test_the_single_file_plays_from_file_url(self):
        browser = Browser()
        self.addCleanup(browser.quit)
        browser.open("file://" + SINGLE_FILE)
        pupil.title_to_menu(browser)
        self.assertEqual(browser.js("return location.protocol"), "file:")

    def test_the_served_page_from_file_url_plays_with_the_program_chosen(self):
        browser = Browser()
        self.addCleanup(browser.quit)
        browser.driver.get("file://" + os.path.join(SERVED, "index.html"))
        choose = browser.driver.find_element("id", "choose-program")
        browser.wait(choose.is_displayed, "the page to ask for tutor.wasm")
        browser.driver.find_element("id", "program-file").send_keys(os.path.join(SERVED, "tutor.wasm"))
        browser.wait(lambda: browser.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        self.assertFalse(choose.is_displayed())
        pupil.title_to_menu(browser)


class Served(PageTest):
    """The page and its .wasm, as put on a web server."""
    page = "index.html"
    folder = SERVED

    def test_the_served_page_plays(self):
        pupil.title_to_menu(self.browser)
        sizes = {name: os.path.getsize(os.path.join(SERVED, name)) for name in os.listdir(SERVED)}
        self.assertEqual(sorted(sizes), ["icon-192.png", "icon-512.png", "index.html", "manifest.webmanifest",
                                         "service_worker.js", "tutor.wasm"])


class Table(unittest.TestCase):
    """A whole game into the table, printing, the table across reloads and
    browser restarts, download and load, and two tabs at once."""

    def setUp(self):
        self.server = Server(os.path.join(BUILD, "platform", "web"))
        self.addCleanup(self.server.close)
        self.profile = tempfile.mkdtemp(prefix="tutor-profile-")
        self.downloads = tempfile.mkdtemp(prefix="tutor-downloads-")
        self.addCleanup(shutil.rmtree, self.profile, True)
        self.addCleanup(shutil.rmtree, self.downloads, True)

    def start_browser(self):
        browser = Browser(profile=self.profile)
        browser.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                       {"behavior": "allow", "downloadPath": self.downloads})
        return browser

    def downloaded_table(self, browser):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        browser.driver.find_element("id", "download").click()
        path = os.path.join(self.downloads, "pfile.dat")
        browser.wait(lambda: os.path.exists(path) and os.path.getsize(path) == TABLE_SIZE, "the download")
        with open(path, "rb") as f:
            return f.read()

    def play_perfect_game(self, browser, name):
        pupil.start_a_game(browser, name)
        pupil.answer_problems(browser, 14)
        browser.wait_for_text("You have solved all problems!")
        browser.press("Enter")
        browser.wait_for_text("2   =  Print your score")

    def test_a_perfect_game_enters_the_table_prints_and_the_table_survives(self):
        b = self.start_browser()
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        self.assertEqual(table_records(self.downloaded_table(b))[0], (900, "Newton    "))
        self.play_perfect_game(b, "Zoé")
        # The list of the best players shows the new name, as does the file.
        b.press("1")
        b.wait_for_text("BEST PLAYERS:")
        self.assertIn("Zoé", b.text())
        b.press("Enter")
        b.wait_for_text("2   =  Print your score")
        stored = self.downloaded_table(b)
        self.assertEqual(len(stored), TABLE_SIZE)
        self.assertIn("Zoé", [name for _, name in table_records(stored)])
        # Printing: the score sheet goes to the print dialog as text.
        b.press("2")
        b.wait_for_text("being printed")
        b.wait_for_text("press [Enter]")
        printed = b.js("return window.tutor.printed")
        self.assertEqual(len(printed), 1)
        self.assertTrue(printed[0]["dialog"])
        self.assertIn("***  Of 14 problems  Zoé has solved correctly 14", printed[0]["text"])
        self.assertIn("TALLIVERONSKA", printed[0]["text"])
        frame_text = b.js("return document.getElementById('sheet').contentDocument.querySelector('pre').textContent")
        self.assertEqual(frame_text, printed[0]["text"])
        b.press("Enter")
        b.wait(lambda: "2   =  Print your score" not in b.text() and "Choose:" in b.text(), "the menu")
        # A reload starts the tutor anew, with the table as it was.
        b.driver.refresh()
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start again")
        b.wait_for_text("press [Enter]")
        self.assertEqual(self.downloaded_table(b), stored)
        b.quit()
        # So does a restart of the browser.
        b = self.start_browser()
        self.addCleanup(b.quit)
        b.open(self.server.url("tutor.html"))
        b.wait_for_text("press [Enter]")
        self.assertEqual(self.downloaded_table(b), stored)

    def test_a_loaded_table_is_the_one_the_game_reads(self):
        b = self.start_browser()
        self.addCleanup(b.quit)
        b.open(self.server.url("tutor.html?teacher"))
        table = teacher_table(409)
        path = os.path.join(self.downloads, "teacher.dat")
        with open(path, "wb") as f:
            f.write(table)
        load_through_teacher(b, path)
        os.remove(path)
        self.assertEqual(self.downloaded_table(b), bytes(table))
        # The game merges into the loaded table: its list shows the teacher's
        # names, the pupil above them, the last teacher dropped.
        pupil.title_to_menu(b)
        self.play_perfect_game(b, "Max")
        b.press("1")
        b.wait_for_text("BEST PLAYERS:")
        listed = b.text()
        for i in range(9):
            self.assertIn(f"Teacher{i}", listed)
        self.assertIn("Max", listed)
        self.assertNotIn("Teacher9", listed)
        self.assertNotIn("Newton", listed)

    def test_a_table_that_cannot_be_stored_keeps_the_old_one_and_says_so(self):
        b = self.start_browser()
        self.addCleanup(b.quit)
        b.open(self.server.url("tutor.html"))
        pupil.title_to_menu(b)
        before = self.downloaded_table(b)
        # IndexedDB refuses the flush of the new table (as when the disk is full).
        b.js("""const sync = Module.page.syncTable;
                Module.page.syncTable = populate => populate ? sync(populate)
                                                             : Promise.resolve(new Error('QuotaExceededError'));""")
        pupil.start_a_game(b, "Ida")
        pupil.answer_problems(b, 14)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("Your score could not be saved in pfile.dat.")
        self.assertIn("The file is as it was before the game.", b.text())
        self.assertEqual(self.downloaded_table(b), before)

    def test_two_tabs_finishing_at_once_lose_neither_entry(self):
        b = self.start_browser()
        self.addCleanup(b.quit)
        names = {"Ana": None, "Bea": None}
        for name in names:
            if name != "Ana":
                b.driver.switch_to.new_window("tab")
            b.open(self.server.url("tutor.html"))
            names[name] = b.driver.current_window_handle
            pupil.title_to_menu(b)
            pupil.start_a_game(b, name)
            pupil.answer_problems(b, 14)
            b.wait_for_text("You have solved all problems!")
        # Both results screens wait for Enter; the merges run at once. Each
        # tab's exchange with IndexedDB is slowed down, so that without the
        # lock the second tab would read the table before the first has
        # written it.
        for handle in names.values():
            b.driver.switch_to.window(handle)
            b.js("""const sync = Module.page.syncTable;
                    Module.page.syncTable = populate => new Promise(done => setTimeout(done, 400))
                                                          .then(() => sync(populate));""")
        for handle in names.values():
            b.driver.switch_to.window(handle)
            b.press("Enter")
        for handle in names.values():
            b.driver.switch_to.window(handle)
            b.wait_for_text("2   =  Print your score")
        stored = [name for _, name in table_records(self.downloaded_table(b))]
        self.assertIn("Ana", stored)
        self.assertIn("Bea", stored)


class PrintingBlocked(unittest.TestCase):
    """In a frame that may not open dialogs, printing shows the red box."""

    def test_the_red_printer_box_where_printing_is_blocked(self):
        folder = tempfile.mkdtemp(prefix="tutor-frame-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(SINGLE_FILE, os.path.join(folder, "tutor.html"))
        with open(os.path.join(folder, "frame.html"), "w") as f:
            f.write('<!doctype html><iframe id="tutor" src="tutor.html" width="800" height="500" '
                    'sandbox="allow-scripts allow-same-origin"></iframe>')
        server = Server(folder)
        self.addCleanup(server.close)
        b = Browser()
        self.addCleanup(b.quit)
        b.driver.get(server.url("frame.html"))
        # Into the frame only once its page runs: switched into while it is
        # still the empty first document, the driver would lose the frame
        # when the page replaces it.
        b.wait(lambda: b.js("const w = document.getElementById('tutor').contentWindow;"
                            "return !!(w && w.tutor && w.tutor.running)"), "the tutor in the frame")
        b.driver.switch_to.frame(b.driver.find_element("id", "tutor"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor in the frame")
        b.js("document.getElementById('screen').focus()")
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Eva")
        pupil.answer_problems(b, 14)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("2   =  Print your score")
        b.press("2")
        b.wait_for_text("The printer does not work or is not")
        screen = b.screen()
        self.assertEqual(at(screen, 18, 11, 39), "  The printer does not work or is not  ")
        self.assertEqual(attr(screen, 18, 11), 0x40)  # black on red
        self.assertFalse(b.js("return window.tutor.printed[0].dialog"))
        b.press("x")
        b.wait_for_text("2   =  Print your score")  # still offered


if __name__ == "__main__":
    unittest.main()
