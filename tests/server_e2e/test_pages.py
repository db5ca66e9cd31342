#!/usr/bin/env python3
"""The server's pages in headless Chromium: the teacher's pages (sign-in, top
ten with accounts, the grid, the chart, the sheet of codes), and the
browser edition's page served for a class (sign-in above the screen, games
of pupils in browsers of their own into one table, and a game played while
the server is away, sent when it is back).

    TUTOR_SERVER=... [TUTOR_WEB_BUILD=build-web] [TUTOR_SCREENSHOTS=folder] test_pages.py
"""
import csv
import datetime
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "web_e2e"))
import pupil  # noqa: E402
from page_driver import Browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

from chromium_contexts import Chromium  # noqa: E402
from server_driver import PASSWORD, Client, Server, allow_away_results, entries, fill_disk, small_disk  # noqa: E402

BINARY = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")
AXE = os.environ.get("TUTOR_AXE", os.path.join(HERE, "..", "..", "node_modules", "axe-core", "axe.min.js"))
WEB_BUILD = os.environ.get("TUTOR_WEB_BUILD")
SHOTS = os.environ.get("TUTOR_SCREENSHOTS")


def shot(browser, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        browser.driver.save_screenshot(os.path.join(SHOTS, name + ".png"))


def top_ten_rows(browser):
    """The texts of the class page's top ten as drawn now, read in one step in
    the page (the page draws the table anew as the class plays)."""
    return browser.driver.execute_script(
        "return [...document.querySelectorAll('#top-ten tbody tr')].map(r => r.innerText.replace(/\\s+/g, ' ').trim())")


def audit(case, b, what):
    """axe-core on the page as it is now: no serious or critical finding (the others are printed)."""
    with open(AXE, encoding="utf-8") as f:
        b.driver.execute_script(f.read())
    b.driver.set_script_timeout(30)
    found = b.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']}).then(r => done(r.violations.map(v =>"
        " ({id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map(n => n.html).slice(0, 3)}))),"
        " e => done([{id: 'axe failed', impact: 'critical', help: String(e), nodes: []}]));")
    bad = [v for v in found if v["impact"] in ("serious", "critical")]
    case.assertEqual(bad, [], f"{what}: {json.dumps(bad, indent=1)}")
    for v in found:
        print(f"axe, {what}: {v['impact']} {v['id']}: {v['help']}", file=sys.stderr)
    return found


class PagesCase(unittest.TestCase):
    page = None
    extra = ()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tutor-pages-")
        self.server = Server(BINARY, ["--data", self.folder], page=self.page, extra=self.extra)
        self.server.init()
        self.server.start()
        self.teacher = Client(self.server)
        self.teacher.teacher_sign_in()
        self.browsers = []

    def tearDown(self):
        for browser in self.browsers:
            browser.quit()
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def browser(self, width=1000, height=800):
        b = Browser(width=width, height=height)
        self.browsers.append(b)
        return b

    def make_class(self, name, pupils, away=True):
        status, answer, _ = self.teacher.request("POST", "/api/teacher/classes", {"name": name, "roster": "\n".join(pupils)})
        self.assertEqual(status, 201, answer)
        # The made-up games of these tests are played without a game the
        # server issued (the page's are issued).
        if away:
            allow_away_results(self.teacher, name)
        return {p["name"]: p["code"] for p in answer["pupils"]}


class TeacherPages(PagesCase):
    extra = ("--public-url", "http://tutor.school.example:8080/")

    def sign_in(self, b):
        b.driver.get(self.server.url("/teacher"))
        b.driver.find_element(By.NAME, "name").send_keys("admin")
        field = b.driver.find_element(By.NAME, "password")
        field.send_keys(PASSWORD)
        field.submit()
        b.wait(lambda: b.driver.find_elements(By.TAG_NAME, "nav"), "the classes")

    def test_the_teacher_sees_the_top_ten_the_grid_and_the_chart(self):
        codes = self.make_class("4b", ["Ada Lovelace", "Bo Li", "Cy <script>"])
        ada = Client(self.server)
        ada.pupil_sign_in("4b", "Ada Lovelace", codes["Ada Lovelace"])
        for day, score in [(20, 700), (21, 812), (22, 930)]:
            ada.play("Ada", score, when=f"2026-12-{day},10:00:00")
        ada.request("POST", "/api/records", {"lines": [
            '2026-12-21,09:00:00,"",6,,40,exercise,3,6,0,"",finished\n',
            '2026-12-21,09:10:00,"",1,,40,exercise,5,4,1,"",left\n',
            '2026-12-21,09:20:00,"",9,,90,quiz,,11,0,"",finished\n']})
        bo = Client(self.server)
        bo.pupil_sign_in("4b", "Bo Li", codes["Bo Li"])
        bo.play("Bo", 760, when="2026-12-22,11:00:00")

        b = self.browser(height=1500)
        b.driver.get(self.server.url("/teacher"))
        b.driver.find_element(By.NAME, "name").send_keys("admin")
        field = b.driver.find_element(By.NAME, "password")
        field.send_keys("wrong password")
        field.submit()
        b.wait(lambda: "wrong" in b.driver.find_element(By.ID, "message").text, "the refusal")
        field = b.driver.find_element(By.NAME, "password")
        field.clear()
        field.send_keys(PASSWORD)
        field.submit()
        b.wait(lambda: b.driver.find_elements(By.LINK_TEXT, "4b"), "the classes")
        b.driver.find_element(By.LINK_TEXT, "4b").click()
        # The page draws its tables anew when the class changes: each read
        # below is one snapshot, taken again until it is whole (a row found
        # before a redraw and read after it is read again in the new table).
        rows = b.wait(lambda: (lambda drawn: drawn if len(drawn) == 10 else None)(top_ten_rows(b)),
                      "the class page's top ten")
        self.assertTrue(rows[0].startswith("1 Ada 930 Ada Lovelace"), rows[0])
        self.assertIn("Bo 760 Bo Li", "\n".join(rows))

        def first_grid_row():
            grid = b.driver.find_element(By.ID, "levels")
            heads = [h.text for h in grid.find_elements(By.CSS_SELECTOR, "thead th")]
            cells = grid.find_elements(By.CSS_SELECTOR, "tbody tr")[0].find_elements(By.TAG_NAME, "td")
            return grid.text, heads, [c.get_attribute("class") for c in cells], [c.text for c in cells]

        grid_text, heads, classes, texts = b.wait(first_grid_row, "the grid")
        # One grid, its columns named as the practice menu names the exercises.
        self.assertEqual(len(b.driver.find_elements(By.CSS_SELECTOR, "table.levels")), 1)
        self.assertEqual(heads[1], "1 Write as a decimal number (level 1)")
        self.assertEqual(heads[7], "7 Raise a power of ten")
        self.assertEqual(classes[2], "practising")  # exercise 3: 6 of 6 once
        self.assertEqual(texts[2].split("\n"), ["practising", "last 6/6 \u00b7 best 6/6", "1 run"])
        self.assertEqual(texts[4].split("\n")[:2], ["practising", "last left"])  # a run left, none finished
        self.assertEqual(classes[0], "not-started")
        self.assertEqual(texts[7].split("\n"), ["last 9/11", "best 9/11"])  # the quiz
        # A name that is markup shows as text.
        self.assertIn("Cy <script>", grid_text)
        circles = b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "svg.chart circle"), "the chart")
        self.assertEqual(len(circles), 4)  # one a game
        places = {(c.get_attribute("cx"), c.get_attribute("cy")) for c in circles}
        self.assertEqual(len(places), 4)  # none on another
        shot(b, "teacher_class")
        # Removing the first entry, through the page.
        b.wait(lambda: b.driver.find_element(By.CSS_SELECTOR, "button[data-remove='1']").click() or True,
               "the remove button")
        # The table is drawn anew: read whatever rows it has by then.
        b.wait(lambda: any(r.startswith("1 Newton") for r in top_ten_rows(b)[:1]), "the entry removed")
        # The sheet of codes: a card a pupil with the link and the code.
        b.driver.get(self.server.url("/teacher/4b/codes"))
        cards = [c.text for c in b.driver.find_elements(By.CSS_SELECTOR, ".codes div")]
        self.assertEqual(len(cards), 3)
        self.assertIn(codes["Bo Li"], cards[1])
        self.assertIn(f"http://tutor.school.example:8080/c/{self.server.link('4b')}/", cards[1])
        self.assertIn("Class 4b", cards[1])
        shot(b, "teacher_codes")
        pdf = b.driver.execute_cdp_cmd("Page.printToPDF", {"printBackground": False})
        self.assertGreater(len(pdf["data"]), 1000)

    def test_a_class_is_made_from_a_pasted_sheet_after_its_preview_and_changed_over_the_term(self):
        b = self.browser(height=1400)
        self.sign_in(b)
        b.driver.find_element(By.NAME, "name").send_keys("7b")
        # Cells pasted from a spreadsheet (a Tab typed would move on to the next field).
        b.driver.execute_script("document.getElementById('create-roster').value = arguments[0]",
                                "Surname\tFirst name\tForm\nLovelace\tAda\t7b\nLi\tBo\t7b\nLovelace, Zoë\n")
        b.driver.find_element(By.CSS_SELECTOR, "#create button").click()
        b.wait(lambda: b.driver.find_element(By.ID, "preview").is_displayed(), "the preview")
        self.assertEqual([li.text for li in b.driver.find_elements(By.CSS_SELECTOR, "#preview-names li")],
                         ["Ada Lovelace", "Bo Li", "Zoë Lovelace"])
        self.assertIn("Form", b.driver.find_element(By.ID, "preview-notes").text)
        self.assertEqual(self.teacher.request("GET", "/api/teacher/classes/7b")[0], 404)  # nothing made yet
        shot(b, "teacher_preview")
        b.driver.find_element(By.ID, "preview-make").click()
        b.wait(lambda: b.driver.find_elements(By.ID, "pupils"), "the class page")
        codes = {p["name"]: p["code"] for p in self.teacher.request("GET", "/api/teacher/classes/7b")[1]["pupils"]}
        # The codes are not on the page until the teacher asks for them.
        for code in codes.values():
            self.assertNotIn(code, b.driver.page_source)
        b.driver.find_element(By.LINK_TEXT, "Show the codes").click()
        b.wait(lambda: codes["Bo Li"] in b.driver.page_source, "the codes shown")
        # A new code for one pupil: one card to print, with the new code.
        b.driver.find_element(By.XPATH, "//summary[contains(., 'Change Bo Li')]").click()
        b.driver.find_element(By.XPATH, "//button[contains(., 'A new code') and ancestor::tr[contains(., 'Bo Li')]]").click()
        b.driver.switch_to.alert.accept()
        b.wait(lambda: "/codes" in b.driver.current_url, "the new card")
        cards = [c.text for c in b.driver.find_elements(By.CSS_SELECTOR, ".codes div")]
        new_code = [p["code"] for p in self.teacher.request("GET", "/api/teacher/classes/7b")[1]["pupils"]
                    if p["name"] == "Bo Li"][0]
        self.assertEqual(len(cards), 1)
        self.assertIn(new_code, cards[0])
        self.assertNotEqual(new_code, codes["Bo Li"])
        shot(b, "teacher_one_card")
        # The class page, archived: read-only, out of the list.
        b.driver.get(self.server.url("/teacher/7B"))
        b.wait(lambda: b.driver.current_url.endswith("/teacher/7b"), "the class's own address")
        shot(b, "teacher_class_changes")
        b.driver.find_element(By.XPATH, "//button[.='Archive the class']").click()
        b.driver.switch_to.alert.accept()
        b.wait(lambda: b.driver.find_elements(By.ID, "archived-note"), "the class archived")
        self.assertFalse(b.driver.find_elements(By.CSS_SELECTOR, "button[data-remove]"))
        b.driver.get(self.server.url("/teacher"))
        self.assertTrue(b.driver.find_elements(By.CSS_SELECTOR, "#archived a[href='/teacher/7b']"))
        self.assertFalse(b.driver.find_elements(By.CSS_SELECTOR, "#classes a[href='/teacher/7b']"))
        shot(b, "teacher_home")

    def test_levels_who_needs_help_the_time_and_a_page_per_pupil(self):
        import datetime
        now = datetime.datetime.now()
        codes = self.make_class("4b", ["Ada Lovelace", "Bo Li"])
        ada, bo = Client(self.server), Client(self.server)
        ada.pupil_sign_in("4b", "Ada Lovelace", codes["Ada Lovelace"])
        bo.pupil_sign_in("4b", "Bo Li", codes["Bo Li"])

        def line(item, right, asked, minute, helps=0, ended="finished"):
            # Minutes ago, in order: the server takes no line dated after its clock.
            when = (now - datetime.timedelta(minutes=20 - minute)).strftime("%Y-%m-%d,%H:%M:%S")
            return f'{when},"",{right},,120,exercise,{item},{asked},{helps},"",{ended}\n'
        # Ada: 6/6 once and then 1/6 twice in exercise 1 (practising, and stuck); exercise 3 mastered.
        status, answer, _ = ada.request("POST", "/api/records", {"lines": [
            line(1, 6, 6, 1), line(1, 1, 6, 2), line(1, 1, 6, 3),
            line(3, 6, 6, 4), line(3, 6, 6, 5), line(3, 6, 6, 6)]})
        self.assertEqual(status, 200, answer)
        bo.request("POST", "/api/records", {"lines": [line(2, 5, 6, 7), line(2, 6, 6, 8)]})
        # Ada's answers as she gives them: four wrong in a row at the end, one problem wrong twice.
        answers = [("10^-2", "0,01", "right"), ("10^-3", "0,01", "wrong"), ("10^-3", "0,1", "wrong"),
                   ("10^-1", "1", "wrong"), ("10^-4", "0,001", "wrong")]
        status, answer, _ = ada.request("POST", "/api/records", {"lines": [
            f'{(now - datetime.timedelta(minutes=10 - k)).strftime("%Y-%m-%d,%H:%M:%S")},"",'
            f'{1 if ended == "right" else 0},,15,answer,1,{k + 1},0,"",{ended},'
            f'"{problem}","{given}"\n' for k, (problem, given, ended) in enumerate(answers)]})
        self.assertEqual(status, 200, answer)
        # Bo's game: one problem of exercise 3 wrong twice; a quiz's question wrong. No runs of their own.
        status, answer, _ = bo.request("POST", "/api/records", {"lines": [
            f'{(now - datetime.timedelta(minutes=9 - k)).strftime("%Y-%m-%d,%H:%M:%S")},"",0,,15,{kind},'
            f'"{problem}","{given}"\n' for k, (kind, problem, given) in enumerate([
                ("game answer,3,2,0,\"\",wrong", "10^2 x 10^-5", "10^3"),
                ("game answer,3,5,0,\"\",wrong", "10^2 x 10^-5", "10^-7"),
                ("quiz answer,,2,0,\"\",wrong", "10^-3 means", "1")])]})
        self.assertEqual(status, 200, answer)

        b = self.browser(height=1600)
        self.sign_in(b)
        b.driver.get(self.server.url("/teacher/4b"))
        levels = b.driver.find_element(By.ID, "levels")
        ada_row = levels.find_elements(By.CSS_SELECTOR, "tbody tr")[0]
        cells = ada_row.find_elements(By.TAG_NAME, "td")
        self.assertEqual([c.get_attribute("class") for c in cells[:3]], ["practising", "not-started", "mastered"])
        self.assertEqual(cells[0].text.split("\n")[0], "practising")  # in words, not in colour alone
        # 6/6 once and then 1/6 twice: the last run shows beside the best.
        self.assertEqual(cells[0].text.split("\n")[1], "last 1/6 \u00b7 best 6/6")
        bo_cells = levels.find_elements(By.CSS_SELECTOR, "tbody tr")[1].find_elements(By.TAG_NAME, "td")
        self.assertEqual(bo_cells[1].text.split("\n")[0], "secure")
        self.assertEqual(bo_cells[2].text.split("\n")[0], "not started", "a game's answers are no run")
        stuck = b.driver.find_element(By.ID, "stuck").text
        self.assertIn("Ada Lovelace", stuck)
        self.assertIn("1 Write as a decimal number (level 1)", stuck)
        self.assertNotIn("Bo Li", stuck)
        self.assertIn("1 Write as a decimal number (level 1)", b.driver.find_element(By.ID, "hardest").text.split("\n")[0])
        self.assertIn("the last 4 answers wrong", stuck)
        problems = [r.text for r in b.driver.find_elements(By.CSS_SELECTOR, "#hardest-problems tbody tr")]
        self.assertEqual(len(problems), 2)
        self.assertTrue(problems[0].startswith("10^-3 1 Write as a decimal number (level 1) 2 of 2"), problems)
        self.assertTrue(problems[1].startswith("10^2 x 10^-5 the game (3 Multiplicate (level 1)) 2 of 2"), problems)
        time_rows = [r.text for r in b.driver.find_elements(By.CSS_SELECTOR, "#time tbody tr")]
        # Her six runs of two minutes; her answers' seconds are in their runs'.
        self.assertTrue(time_rows[0].startswith("Ada Lovelace") and time_rows[0].endswith("12 min"), time_rows)
        shot(b, "teacher_levels")
        # Her page: the history and a chart of each exercise, a dot a run.
        b.driver.find_element(By.LINK_TEXT, "Ada Lovelace").click()
        b.wait(lambda: b.driver.find_elements(By.ID, "history"), "her page")
        self.assertEqual(len(b.driver.find_elements(By.CSS_SELECTOR, "#history tbody tr")), 6)
        answers_shown = [r.text for r in b.driver.find_elements(By.CSS_SELECTOR, "#answers tbody tr")]
        self.assertEqual(len(answers_shown), 5)
        self.assertIn("10^-4 0,001 wrong", answers_shown[0])  # the last first
        charts = b.driver.find_elements(By.CSS_SELECTOR, "svg.exercise-chart")
        self.assertEqual(len(charts), 7)
        self.assertEqual(len(charts[0].find_elements(By.TAG_NAME, "circle")), 3)
        xs = [c.get_attribute("cx") for c in charts[0].find_elements(By.TAG_NAME, "circle")]
        self.assertEqual(len(set(xs)), 3)
        self.assertNotIn("Bo Li", b.driver.find_element(By.TAG_NAME, "main").text)
        shot(b, "teacher_pupil")

    def test_the_class_page_follows_the_class_as_it_plays(self):
        codes = self.make_class("4b", ["Ada"])
        b = self.browser(height=1200)
        self.sign_in(b)
        b.driver.get(self.server.url("/teacher/4b"))
        b.driver.execute_script("window.not_reloaded = true")
        ada = Client(self.server)
        ada.pupil_sign_in("4b", "Ada", codes["Ada"])
        ada.play("Ada", 930)
        b.wait(lambda: any(r.startswith("1 Ada 930") for r in top_ten_rows(b)[:1]), "the new entry on the page",
               timeout=30)
        self.assertTrue(b.driver.execute_script("return window.not_reloaded === true"))
        # Its buttons still work, with the table's new version.
        b.driver.find_element(By.CSS_SELECTOR, "button[data-remove='1']").click()
        b.wait(lambda: any(r.startswith("1 Newton") for r in top_ten_rows(b)[:1]), "the entry removed")

    def test_a_pupil_at_an_address_of_no_class_gets_a_page(self):
        status, page, response = Client(self.server).request("GET", "/c/nope/")
        self.assertEqual(status, 404)
        self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
        self.assertIn(b"There is no class nope here", page)
        # A class's address in any letter case leads to the class's own.
        self.make_class("4b", ["Ada"])
        key = self.teacher.request("GET", "/api/teacher/classes/4b")[1]["key"]
        status, _, response = Client(self.server).request("GET", f"/c/4B-{key}/")
        self.assertEqual((status, response.getheader("Location")), (302, f"/c/4b-{key}/"))

    def test_the_pages_of_a_teacher_need_the_password(self):
        self.make_class("4b", ["Ada"])
        b = self.browser()
        b.driver.get(self.server.url("/teacher/4b"))
        self.assertTrue(b.driver.find_elements(By.NAME, "password"))
        self.assertNotIn("Ada", b.driver.page_source)


class CardsOnThisMachine(PagesCase):
    """Opened at 127.0.0.1 and no --public-url: the cards would send the pupils to their own machines."""

    def test_no_cards_carry_a_loopback_address(self):
        codes = self.make_class("4b", ["Ada"])
        b = self.browser()
        b.driver.get(self.server.url("/teacher"))
        b.driver.find_element(By.NAME, "name").send_keys("admin")
        field = b.driver.find_element(By.NAME, "password")
        field.send_keys(PASSWORD)
        field.submit()
        b.wait(lambda: b.driver.find_elements(By.TAG_NAME, "nav"), "the classes")
        b.driver.get(self.server.url("/teacher/4b/codes"))
        self.assertIn("this computer's own address", b.driver.find_element(By.ID, "no-address").text)
        self.assertFalse(b.driver.find_elements(By.CSS_SELECTOR, ".codes div"))
        self.assertNotIn(codes["Ada"], b.driver.page_source)
        shot(b, "teacher_codes_loopback")
        if os.path.exists(AXE):
            audit(self, b, "the codes sheet that prints no cards")


class Accessibility(PagesCase):
    """Every teacher's page audited by axe-core, and the teacher's tasks done with the keyboard alone."""
    extra = ("--public-url", "http://tutor.school.example:8080")

    def audit(self, b, what):
        return audit(self, b, what)

    def keys(self, b, *keys):
        """Keys as a person presses them, to whatever has the focus."""
        ActionChains(b.driver).send_keys(*keys).perform()

    def tab_to(self, b, matches, what, back=False):
        """Tab (or Shift+Tab) until the focused element matches: it is reachable by keyboard."""
        for _ in range(80):
            self.keys(b, (Keys.SHIFT + Keys.TAB) if back else Keys.TAB)
            if matches(b.driver.switch_to.active_element):
                return b.driver.switch_to.active_element
        self.fail(f"no key of Tab reaches {what}")

    def text_is(self, text):
        return lambda e: e.text.strip() == text

    def test_every_page_has_no_serious_finding_and_every_task_is_done_by_keyboard(self):
        b = self.browser(width=1000, height=900)
        b.driver.set_script_timeout(30)
        b.driver.get(self.server.url("/teacher"))
        self.audit(b, "the sign-in page")
        # Sign in: the name field has the focus.
        self.keys(b, "admin", Keys.TAB, PASSWORD, Keys.ENTER)
        b.wait(lambda: b.driver.find_elements(By.ID, "create"), "the classes page")
        self.audit(b, "the classes page, empty")
        # A class, from names typed, shown and then made.
        self.tab_to(b, lambda e: e.get_attribute("id") == "create-name", "the class's name")
        self.keys(b, "7b", Keys.TAB, "Lovelace, Ada", Keys.ENTER, "Bo Li", Keys.ENTER, "Cy")
        self.tab_to(b, self.text_is("Show what will be made"), "the preview's button")
        self.keys(b, Keys.ENTER)
        b.wait(lambda: b.driver.find_element(By.ID, "preview").is_displayed(), "the preview")
        self.audit(b, "the classes page with a preview")
        self.tab_to(b, self.text_is("Make the class"), "Make the class")
        self.keys(b, Keys.ENTER)
        b.wait(lambda: b.driver.find_elements(By.ID, "pupils"), "the class page")
        codes = {p["name"]: p["code"] for p in self.teacher.request("GET", "/api/teacher/classes/7b")[1]["pupils"]}
        self.assertEqual(sorted(codes), ["Ada Lovelace", "Bo Li", "Cy"])
        ada = Client(self.server)
        ada.pupil_sign_in("7b", "ada", codes["Ada Lovelace"])
        ada.play("Ada", 800, when="2026-12-21,10:00:00")
        b.driver.refresh()
        self.audit(b, "the class page")
        # Rename a pupil: open the row's details, type, Enter.
        self.tab_to(b, self.text_is("Change Bo Li"), "Change Bo Li")
        self.keys(b, Keys.ENTER)
        self.tab_to(b, lambda e: e.get_attribute("name") == "name"
                    and e.get_attribute("value") == "Bo Li", "the new name's field")
        self.keys(b, Keys.CONTROL + "a", "Bo Lindqvist", Keys.ENTER)
        b.wait(lambda: "Bo Lindqvist" in b.js("return document.getElementById('pupils')?.innerText || ''"),
               "the name changed")
        # The codes shown, then the sheet printed from the link.
        self.tab_to(b, self.text_is("Ada Lovelace"), "Ada's page")
        self.keys(b, Keys.ENTER)
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "svg.exercise-chart"), "her page")
        self.audit(b, "a pupil's page")
        b.driver.back()
        b.wait(lambda: b.driver.find_elements(By.ID, "pupils"), "the class page again")
        self.tab_to(b, self.text_is("Show the codes"), "Show the codes")
        self.keys(b, Keys.ENTER)
        b.wait(lambda: codes["Cy"] in b.driver.page_source, "the codes")
        self.audit(b, "the class page with its codes")
        self.tab_to(b, self.text_is("Print the codes"), "Print the codes")
        self.keys(b, Keys.ENTER)
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, ".codes div"), "the codes sheet")
        self.audit(b, "the codes sheet")
        # Add a teacher and change one's own password, on the keyboard.
        b.driver.get(self.server.url("/account"))
        self.audit(b, "the administrator's page")
        shot(b, "teacher_account")
        self.tab_to(b, lambda e: e.get_attribute("id") == "teacher-name", "the new teacher's name")
        self.keys(b, "Ms Smith", Keys.TAB, "a first password", Keys.ENTER)
        b.wait(lambda: "Ms Smith" in b.js("return document.getElementById('teachers')?.innerText || ''"),
               "the teacher added")
        smith = self.browser(width=1000, height=900)
        smith.driver.set_script_timeout(30)
        smith.driver.get(self.server.url("/teacher"))
        self.keys(smith, "ms smith", Keys.TAB, "a first password", Keys.ENTER)
        smith.wait(lambda: smith.driver.find_elements(By.ID, "create"), "her classes page")
        self.assertNotIn("7b", smith.driver.find_element(By.TAG_NAME, "main").text.split("A new class")[0])
        smith.driver.get(self.server.url("/account"))
        self.audit(smith, "a teacher's own page")
        self.tab_to(smith, lambda e: e.get_attribute("id") == "old-password", "her present password")
        smith.driver.execute_script("window.before_the_change = true")
        self.keys(smith, "a first password", Keys.TAB, "her own password", Keys.ENTER)
        # The page is drawn anew once the password is changed (a wrong guess here would count against her).
        smith.wait(lambda: not smith.driver.execute_script("return window.before_the_change === true"),
                   "the password changed")
        self.assertEqual(Client(self.server).teacher_sign_in("her own password", "Ms Smith")[0], 200)
        # The archived class, and the pages of no class.
        b.driver.get(self.server.url("/teacher/7b"))
        self.tab_to(b, self.text_is("Archive the class"), "Archive the class")
        self.keys(b, Keys.ENTER)
        b.driver.switch_to.alert.accept()
        b.wait(lambda: b.driver.find_elements(By.ID, "archived-note"), "the class archived")
        self.audit(b, "an archived class's page")
        b.driver.get(self.server.url("/teacher"))
        self.audit(b, "the classes page with an archived class")
        b.driver.get(self.server.url("/c/nope/"))
        self.audit(b, "the page of no class")


@unittest.skipUnless(WEB_BUILD and os.path.exists(os.path.join(WEB_BUILD or "", "served", "index.html")),
                     "the browser edition is not built (TUTOR_WEB_BUILD)")
class ServedPage(PagesCase):
    page = os.path.join(WEB_BUILD or "", "served")

    def sign_in(self, b, klass, name, code):
        b.driver.get(self.server.url(f"/c/{self.server.link(klass)}/"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "#server-bar option"), "the names")

        # The bar may be drawn anew while the names arrive: each step finds
        # its element again until it holds (the wait reads a stale one again).
        def choose():
            Select(b.driver.find_element(By.NAME, "name")).select_by_visible_text(name)
            return True

        def type_code():
            field = b.driver.find_element(By.NAME, "code")
            field.clear()
            field.send_keys(code)
            return True

        b.wait(choose, "the name chosen")
        b.wait(type_code, "the code typed")
        b.driver.find_element(By.CSS_SELECTOR, "#server-bar button").click()
        b.wait(lambda: b.driver.find_elements(By.ID, "server-pupil"), "signed in")
        self.assertEqual(b.driver.find_element(By.ID, "server-pupil").text, name)

    def test_pupils_in_browsers_of_their_own_play_into_one_table(self):
        # Games played away from the server stay out of this class's table:
        # the page's games enter it as games the server issued.
        codes = self.make_class("4b", ["Ana", "Bea"], away=False)
        players = []
        for name in ["Ana", "Bea"]:
            b = self.browser()
            self.sign_in(b, "4b", name, codes[name])
            # Typing the code went to the form, not the tutor: the title waits as before.
            self.assertIn("press [Enter]", b.wait(lambda: b.text(), "the title"))
            pupil.title_to_menu(b)
            players.append((name, b))
        shot(players[0][1], "served_signed_in")
        # Both to the results screen; then both save at once.
        for name, b in players:
            pupil.start_a_game(b, name)
            pupil.answer_a_whole_game(b)
            b.wait_for_text("You have solved all problems!")
        threads = [threading.Thread(target=b.press, args=("Enter",)) for _, b in players]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for name, b in players:
            b.wait_for_text("2   =  Print your score", timeout=20)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual(sorted(e["account"] for e in table[:2]), ["Ana", "Bea"])
        self.assertEqual(sorted(e["name"] for e in table[:2]), ["Ana", "Bea"])
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode()
        self.assertEqual(sheet.count(",game,"), 2)
        self.assertNotIn(",away", sheet)
        # Each browser lists the table as its own save left it: whichever
        # pupil's save came second merged the other's entry and shows both.
        lists = []
        for _, b in players:
            b.press("1")
            b.wait_for_text("BEST PLAYERS:")
            lists.append(b.text())
        self.assertTrue(any("Ana" in text and "Bea" in text for text in lists), lists)

    def test_on_a_tablet_the_sign_in_and_its_list_of_names_take_a_finger(self):
        codes = self.make_class("4c", ["Ana", "Bea"])
        b = self.browser()
        b.touch_screen()
        b.viewport(820, 1180, 2, mobile=True)
        b.driver.get(self.server.url(f"/c/{self.server.link('4c')}/"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "#server-bar option"), "the names")
        b.tap_element("#screen")
        b.wait(lambda: b.js("return document.body.classList.contains('touch')"), "the page set for touch")
        sizes = b.js("""return [...document.querySelectorAll('#server-bar select, #server-bar input, #server-bar button')]
                        .map(e => { const r = e.getBoundingClientRect(); return [e.name || e.textContent, r.width, r.height]; })""")
        self.assertEqual(len(sizes), 3)
        for name, width, height in sizes:
            self.assertGreaterEqual(min(width, height), 44, f"{name}: {width}x{height}")
        # The bar stays above the screen, the screen whole under it.
        bar, screen = b.rect("server-bar"), b.rect("screen")
        self.assertLessEqual(bar["y"] + bar["height"], screen["y"])
        shot(b, "served_tablet_sign_in")
        self.sign_in(b, "4c", "Ana", codes["Ana"])
        self.assertGreaterEqual(b.rect("server-signout")["height"], 44)

    def test_a_game_while_the_server_is_away_is_kept_and_sent_when_it_is_back(self):
        codes = self.make_class("4b", ["Ana"])
        b = self.browser()
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Ana")
        pupil.answer_a_whole_game(b)
        b.wait_for_text("You have solved all problems!")
        self.server.stop()
        b.press("Enter")
        # The game goes on; one line under the screen says why.
        b.wait_for_text("2   =  Print your score", timeout=20)
        message = b.wait(lambda: b.driver.find_element(By.ID, "message").text, "the line under the screen")
        self.assertIn("kept in this browser", message)
        self.assertEqual(b.js("return window.tutorServer.queued"), 1)
        b.press("1")
        b.wait_for_text("BEST PLAYERS:")
        self.assertIn("Ana", b.text())  # the table the pupil sees has the game
        shot(b, "served_offline")
        self.server.start()
        b.js("window.dispatchEvent(new Event('online'))")
        b.wait(lambda: b.js("return window.tutorServer.queued") == 0, "the kept game sent", timeout=30)
        # Sessions are kept in the store: the teacher's outlives the restart.
        entries_now = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual((entries_now[0]["name"], entries_now[0]["account"]), ("Ana", "Ana"))

    def test_a_game_played_before_anybody_signs_in_is_credited_to_nobody(self):
        codes = self.make_class("4b", ["Ana"])
        b = self.browser()
        b.driver.get(self.server.url(f"/c/{self.server.link('4b')}/"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Ana")
        pupil.answer_a_whole_game(b)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("2   =  Print your score", timeout=20)
        message = b.wait(lambda: b.driver.find_element(By.ID, "message").text, "the line under the screen")
        self.assertIn("Nobody is signed in", message)
        # Ana signs in on this browser: the game stays here, never sent as hers.
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        self.assertEqual(b.js("return window.tutorServer.queued"), 0)
        b.js("window.dispatchEvent(new Event('online'))")
        time.sleep(1)
        self.assertEqual(self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode().count("\n"), 1)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual(table[0]["name"], "Newton    ")

    # The page's fetch, wrapped in the test: each finished game's id is
    # noted, and the first `drop` answers to a game are lost on the way back
    # (the server has stored the line), or with `cut` the games never leave.
    # The lines of the problems answered pass.
    ROUTE = """
        const real = window.fetch;
        window.sentIds = [];
        let drop = arguments[0];
        const cut = arguments[1];
        window.fetch = async function(path, options) {
            const sent = path === '/api/results' ? JSON.parse(options.body) : null;
            if (!sent || !sent.line.includes(',game,')) return real.apply(this, arguments);
            window.sentIds.push(sent.id);
            if (cut) throw new TypeError('Failed to fetch');
            const response = await real.apply(this, arguments);
            if (drop > 0) { --drop; throw new TypeError('Failed to fetch'); }
            return response;
        };"""

    def finish_a_game(self, b, name):
        pupil.start_a_game(b, name)
        pupil.answer_a_whole_game(b)
        b.wait_for_text("You have solved all problems!")
        b.press("Enter")
        b.wait_for_text("2   =  Print your score", timeout=20)

    def games_on_record(self):
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode()
        return [line for line in sheet.splitlines() if ",game," in line]

    def test_a_result_whose_answer_was_lost_is_sent_again_under_its_id_and_stored_once(self):
        codes = self.make_class("4b", ["Ana"])
        b = self.browser()
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        pupil.title_to_menu(b)
        b.js(self.ROUTE, 1, False)
        self.finish_a_game(b, "Ana")
        # The server stored it; the page, without its answer, keeps it.
        self.assertEqual(len(self.games_on_record()), 1)
        self.assertIn("kept in this browser", b.driver.find_element(By.ID, "message").text)
        self.assertEqual(b.js("return window.tutorServer.queued"), 1)
        b.js("window.dispatchEvent(new Event('online'))")
        b.wait(lambda: b.js("return window.tutorServer.queued") == 0, "the kept game sent", timeout=30)
        ids = b.js("return window.sentIds")
        self.assertEqual(len(ids), 2)
        self.assertEqual(ids[0], ids[1])
        self.assertEqual(len(self.games_on_record()), 1)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual([e["account"] for e in table].count("Ana"), 1)
        self.assertIn("with the class server now", b.driver.find_element(By.ID, "message").text)

    def test_a_result_kept_for_one_pupil_is_never_sent_as_another_who_signs_in_on_that_browser(self):
        codes = self.make_class("4b", ["Ana", "Bea"])
        b = self.browser()
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        pupil.title_to_menu(b)
        b.js(self.ROUTE, 0, True)
        self.finish_a_game(b, "Ana")
        self.assertEqual(b.js("return window.tutorServer.queued"), 1)
        b.driver.find_element(By.ID, "server-signout").click()
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "#server-bar option"), "signed out")
        # Bea on the same browser: her sign-in and the browser back online send nothing of Ana's;
        # her own game goes, and the kept ones of hers (none) after it.
        self.sign_in(b, "4b", "Bea", codes["Bea"])
        self.assertEqual(b.js("return window.tutorServer.queued"), 0)
        b.js("window.dispatchEvent(new Event('online'))")
        pupil.title_to_menu(b)
        self.finish_a_game(b, "Bea")
        games = self.games_on_record()
        self.assertEqual(len(games), 1, games)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual([e["account"] for e in table if e["account"]], ["Bea"])
        # Ana signs in again: hers goes now, as hers.
        b.driver.find_element(By.ID, "server-signout").click()
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "#server-bar option"), "signed out")
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        b.wait(lambda: b.js("return window.tutorServer.queued") == 0, "Ana's kept game sent", timeout=30)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual(sorted((e["name"].strip(), e["account"]) for e in table if e["account"]),
                         [("Ana", "Ana"), ("Bea", "Bea")])
        self.assertEqual(len(self.games_on_record()), 2)

    def test_results_the_page_of_before_kept_in_this_browser_are_sent_under_their_pupil(self):
        codes = self.make_class("4b", ["Ana", "Bea"])
        b = self.browser()
        b.driver.get(self.server.url(f"/c/{self.server.link('4b')}/"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        at = datetime.datetime.now() - datetime.timedelta(minutes=5)
        line = f'{at:%Y-%m-%d,%H:%M:%S},"",6,,60,exercise,1,6,0,"",finished\n'
        # As the page of before kept them: Ana's run twice under one id, Bea's, and one of nobody.
        b.js("localStorage.setItem(arguments[0], JSON.stringify(arguments[1]))", "talliveronska queue " + self.server.link("4b"),
             [{"id": "lq1:ab", "pupil": "Ana", "line": line}, {"id": "lq1:ab", "pupil": "Ana", "line": line},
              {"id": "lq2:cd", "pupil": "Bea", "line": line}, {"id": "lq3:ef", "pupil": "", "line": line}])
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        b.wait(lambda: self.runs_on_record() == 1, "Ana's kept run sent", timeout=30)
        self.assertIsNone(b.js("return localStorage.getItem(arguments[0])", "talliveronska queue " + self.server.link("4b")))
        self.assertEqual(b.js("return window.tutorServer.queued"), 0)
        b.driver.find_element(By.ID, "server-signout").click()
        b.wait(lambda: b.driver.find_elements(By.CSS_SELECTOR, "#server-bar option"), "signed out")
        self.sign_in(b, "4b", "Bea", codes["Bea"])
        b.wait(lambda: self.runs_on_record() == 2, "Bea's kept run sent", timeout=30)
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode().lstrip("\ufeff")
        runs = [row for row in csv.DictReader(sheet.splitlines()) if row["kind"] == "exercise"]
        self.assertEqual(sorted(row["account"] for row in runs), ["Ana", "Bea"], sheet)

    def runs_on_record(self):
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode()
        return sum(1 for line in sheet.splitlines() if ",exercise," in line)

    def test_a_full_disk_is_told_under_the_screen_and_the_game_sent_when_there_is_room(self):
        folder, remove = small_disk()
        if not folder:
            self.skipTest(remove)
        self.addCleanup(remove)
        self.server.stop()
        self.server = Server(BINARY, ["--data", folder], page=self.page)
        self.server.init()
        self.server.start()
        self.teacher = Client(self.server)
        self.teacher.teacher_sign_in()
        codes = self.make_class("4b", ["Ana"])
        b = self.browser()
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        pupil.title_to_menu(b)
        pupil.start_a_game(b, "Ana")
        pupil.answer_a_whole_game(b)
        b.wait_for_text("You have solved all problems!")
        filler = fill_disk(folder)
        b.press("Enter")
        b.wait_for_text("2   =  Print your score", timeout=20)
        message = b.wait(lambda: b.driver.find_element(By.ID, "message").text, "the line under the screen")
        self.assertIn("server's disk is full; nothing was stored", message)
        self.assertIn("kept in this browser", message)
        self.assertEqual(b.js("return window.tutorServer.queued"), 1)
        shot(b, "served_disk_full")
        self.assertEqual(self.games_on_record(), [])  # the answers before the disk filled are in, the game not
        os.remove(filler)
        b.js("window.dispatchEvent(new Event('online'))")
        b.wait(lambda: b.js("return window.tutorServer.queued") == 0, "the kept game sent", timeout=30)
        table = self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]
        self.assertEqual((table[0]["name"], table[0]["account"]), ("Ana", "Ana"))
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode()
        self.assertEqual(sheet.count(",game,"), 1)

    def test_the_page_downloads_the_class_table_and_offers_no_tools_for_a_table_of_its_own(self):
        codes = self.make_class("4b", ["Ana"])
        ana = Client(self.server)
        ana.pupil_sign_in("4b", "Ana", codes["Ana"])
        self.assertEqual(ana.play("Ana", 930), 200)
        b = self.browser()
        downloads = tempfile.mkdtemp(prefix="tutor-downloads-")
        self.addCleanup(shutil.rmtree, downloads, True)
        b.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        # Signed out, the class table is not given.
        b.driver.get(self.server.url(f"/c/{self.server.link('4b')}/"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        b.driver.find_element(By.ID, "download").click()
        b.wait(lambda: "nobody is signed in" in b.driver.find_element(By.ID, "message").text, "the refusal")
        self.assertEqual(os.listdir(downloads), [])
        # Signed in, even in the teacher's mode of the page: a pupil replaces no class table from a browser.
        self.sign_in(b, "4b", "Ana", codes["Ana"])
        b.driver.get(self.server.url(f"/c/{self.server.link('4b')}/?teacher"))
        b.wait(lambda: b.js("return !!(window.tutor && window.tutor.running)"), "the tutor to start")
        b.wait(lambda: b.driver.find_elements(By.ID, "server-pupil"), "still signed in")
        for hidden in ("teacher", "load-button", "earlier-button", "download-record"):
            self.assertFalse(b.driver.find_element(By.ID, hidden).is_displayed(), hidden)
        link = b.driver.find_element(By.ID, "download")
        self.assertEqual(link.text, "Download the class table (pfile.dat)")
        link.click()
        path = os.path.join(downloads, "pfile.dat")
        b.wait(lambda: os.path.exists(path) and os.path.getsize(path) == 2580, "the class table's download")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), ana.table()[1])
        self.assertEqual(entries(ana.table()[1])[0], ("Ana", 930))
        shot(b, "served_download")


@unittest.skipUnless(WEB_BUILD and os.path.exists(os.path.join(WEB_BUILD or "", "served", "index.html")),
                     "the browser edition is not built (TUTOR_WEB_BUILD)")
class ThirtyBrowsers(PagesCase):
    """Thirty pupils, each in a browser of their own (a context of its own in
    one Chromium), finish games at once into one class table."""
    page = os.path.join(WEB_BUILD or "", "served")

    def test_thirty_pupils_in_browsers_of_their_own_finish_games_at_once(self):
        names = [f"Pupil {k:02d}" for k in range(30)]
        codes = self.make_class("4b", names)
        defaults = [(e["name"], e["score"]) for e in self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]]
        # One browser, a context each: cookies and storage of their own, one browser's memory.
        chromium = Chromium()
        self.addCleanup(chromium.quit)
        pages = [chromium.new_page(self.server.url(f"/c/{self.server.link('4b')}/")) for _ in names]
        for page in pages:
            page.wait(lambda: page.js("!!(window.tutor && window.tutor.running) && "
                                      "document.querySelectorAll('#server-bar option').length === 30"),
                      "the tutor and the names")
        bars_drawn_again = 0
        for name, page in zip(names, pages):
            # The name chosen and the code put into the bar, then Sign in (the
            # two pupils' test types them with keys). The bar may be drawn anew
            # by an answer that comes late: then again.
            fill = (f"(() => {{ const bar = document.getElementById('server-bar');"
                    f" if (!bar.code) return false; bar.name.value = {json.dumps(name)};"
                    f" bar.code.value = {json.dumps(codes[name])}; bar.querySelector('button').click(); return true; }})()")
            signed_in = "(document.getElementById('server-pupil') || {}).textContent"
            for attempt in range(5):
                page.wait(lambda: page.js(fill), "the sign-in bar")
                try:
                    page.wait(lambda: page.js(signed_in), "signed in", timeout=30)
                    break
                except AssertionError:
                    bars_drawn_again += 1
                    bar = page.js("document.getElementById('server-bar').outerHTML")
                    print(f"{name}: the bar again: {bar}", file=sys.stderr)
            self.assertEqual(page.js(signed_in), name)
        # Each pupil plays a game to its results; then all save at once.
        ready, failures = threading.Barrier(len(pages)), []

        def play(k, page):
            try:
                pupil.title_to_menu(page)
                pupil.start_a_game(page, f"P{k:02d}")
                # Each pupil a little slower than the one before, so that the
                # scores differ and it is plain which games belong in the top ten.
                pupil.answer_a_whole_game(page, pupil.ISSUED_GAME_SECONDS + 2 * k)
                page.wait_for_text("You have solved all problems!")
                ready.wait(timeout=600)
                page.press("Enter")
                page.wait_for_text("2   =  Print your score", timeout=180)
            except Exception as error:  # noqa: BLE001 (told below, with the pupil's number)
                failures.append((k, error))
                ready.abort()

        threads = [threading.Thread(target=play, args=(k, page)) for k, page in enumerate(pages)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        memory = chromium.memory_kib()
        self.assertEqual(failures, [])
        print(f"\n30 pages in one Chromium: {memory / 1024:.0f} MiB (proportional set size of its processes);"
              f" sign-in bars drawn again: {bars_drawn_again}", file=sys.stderr)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            pages[0].screenshot(os.path.join(SHOTS, "served_thirty_at_once.png"))
        for page in pages:
            self.assertEqual(page.js("window.tutorServer.queued"), 0)  # nothing kept back: all reached the server
        # Each pupil's game once in the record, with their score.
        sheet = self.teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1].decode().splitlines()[1:]
        games = {}
        kinds = set()
        for line in sheet:
            fields = next(csv.reader([line]))
            kinds.add(fields[6])
            if fields[6] != "game":
                continue  # a line for each of the game's problems answered
            self.assertNotIn(fields[10], games, "a pupil's game recorded twice")
            games[fields[10]] = (fields[2], int(fields[4]))
        self.assertEqual(sorted(games), names)
        self.assertEqual(kinds, {"game", "game answer"})
        # Every game that belongs in the top ten is there, with its pupil.
        table = [(e["name"], e["score"], e["account"])
                 for e in self.teacher.request("GET", "/api/teacher/classes/4b/table")[1]["entries"]]
        everything = sorted([(n, s, "") for n, s in defaults] + [(g, s, a) for a, (g, s) in games.items()],
                            key=lambda e: -e[1])
        self.assertEqual([s for _, s, _ in table], [s for _, s, _ in everything[:10]])
        self.assertEqual(len(set(table)), 10)
        tenth = table[-1][1]
        for entry in everything:
            if entry[1] > tenth:
                self.assertIn(entry, table)
        for entry in table:  # and a tie at the last place is one of those tied
            self.assertIn(entry, everything)
        print(f"scores: {sorted((s for _, s in games.values()), reverse=True)}", file=sys.stderr)


def memory_available_gb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) / (1024 * 1024)
    return 0.0


if __name__ == "__main__":
    if ("ServedPage" in sys.argv or "ThirtyBrowsers" in sys.argv) and not (WEB_BUILD and os.path.exists(os.path.join(WEB_BUILD, "served", "index.html"))):
        print("skipped: the browser edition is not built (TUTOR_WEB_BUILD)")
        sys.exit(77)
    if "Accessibility" in sys.argv and not os.path.exists(AXE):
        print(f"skipped: axe-core is not installed ({AXE}): ./dev server-test installs it")
        sys.exit(77)
    if "ThirtyBrowsers" in sys.argv and memory_available_gb() < 4.0:
        # Thirty pages of the tutor take some 3 GB; on a smaller machine the
        # browser would be killed, which says nothing about the server.
        print(f"skipped: {memory_available_gb():.1f} GB of memory available, thirty browsers need 4")
        sys.exit(77)
    unittest.main(verbosity=2)
