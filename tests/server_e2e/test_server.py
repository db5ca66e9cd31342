#!/usr/bin/env python3
"""The real tutor-server on a free port: sign-in, the table with its version,
hostile requests, many pupils at once, kill -9 during saves, a clean stop,
the teacher's side, two servers on one PostgreSQL.

    TUTOR_SERVER=build/server/tutor-server TUTOR_TEST_POSTGRES=<state file> test_server.py
"""
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
import uuid

from server_driver import (PASSWORD, TABLE, Client, Server, allow_away_results, entries, fill_disk, game_line,
                           postgres_address, small_disk)

BINARY = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")


class ServerCase(unittest.TestCase):
    store_kind = "sqlite"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tutor-server-test-")
        if self.store_kind == "sqlite":
            self.store = ["--data", self.folder]
        else:
            address = postgres_address()
            self.assertIsNotNone(address, "no PostgreSQL cluster (ctest's fixture starts one)")
            self.store = ["--database", address]
        self.server = Server(BINARY, self.store)
        self.server.init()
        self.server.start()
        self.teacher = Client(self.server)
        self.assertEqual(self.teacher.teacher_sign_in()[0], 200)
        self.klass = "c%d_%s" % (os.getpid(), self.id().split(".")[-1][:18])

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def make_class(self, names, klass=None, away=True):
        """A class; with `away` its table takes the made-up games of these tests."""
        status, answer, _ = self.teacher.request("POST", "/api/teacher/classes",
                                                 {"name": klass or self.klass, "roster": "\n".join(names)})
        self.assertEqual(status, 201, answer)
        if away:
            allow_away_results(self.teacher, klass or self.klass)
        return {p["name"]: p["code"] for p in answer["pupils"]}

    def pupil(self, name, codes, server=None, klass=None):
        client = Client(server or self.server)
        status, answer = client.pupil_sign_in(klass or self.klass, name, codes[name])
        self.assertEqual(status, 200, answer)
        return client


class PupilSide(ServerCase):
    def test_a_pupil_signs_in_with_name_and_code_and_gets_a_strict_cookie(self):
        codes = self.make_class(["Ada", "Bo Li"])
        status, answer, _ = Client(self.server).request("GET", f"/api/classes/{self.server.link(self.klass)}/pupils")
        self.assertEqual(answer["pupils"], ["Ada", "Bo Li"])
        wrong = Client(self.server)
        self.assertEqual(wrong.pupil_sign_in(self.klass, "Ada", codes["Bo Li"])[0], 403)
        ada = Client(self.server)
        self.assertEqual(ada.pupil_sign_in(self.klass, "Ada", codes["Ada"].upper())[0], 200)
        cookie = ada.set_cookie
        for part in ("HttpOnly", "SameSite=Strict", "Path=/"):
            self.assertIn(part, cookie)
        status, answer, _ = ada.request("GET", "/api/session")
        self.assertEqual((answer["kind"], answer["pupil"], answer["class"]), ("pupil", "Ada", self.klass))
        # Signed out, the cookie is worth nothing, kept or not.
        kept = ada.cookie
        self.assertEqual(ada.request("POST", "/api/signout")[0], 200)
        ada.cookie = kept
        self.assertEqual(ada.request("GET", "/api/table")[0], 401)

    def test_wrong_codes_lock_only_their_name_until_the_teacher_unlocks_it(self):
        codes = self.make_class(["Ada", "Bo"])
        guesser = Client(self.server)
        answers = [guesser.pupil_sign_in(self.klass, "Ada", "aaaaaa")[0] for _ in range(11)]
        self.assertEqual(answers[:10], [403] * 10)
        self.assertEqual(answers[10], 429)
        # Ada's right code too, from anywhere, until the window has passed...
        status, answer, response = Client(self.server).request(
            "POST", f"/api/classes/{self.server.link(self.klass)}/signin", {"name": "Ada", "code": codes["Ada"]})
        self.assertEqual(status, 429)
        self.assertIn("the teacher can unlock it", answer["error"])
        self.assertTrue(0 < int(response.getheader("Retry-After")) <= 600)
        # ... but nobody else's, from the same address.
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "Bo", codes["Bo"])[0], 200)
        # Counted in the database: a server started again still refuses.
        self.server.stop()
        self.server.start()
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "Ada", codes["Ada"])[0], 429)
        # The teacher sees the locked name, on the class's page too, and unlocks it.
        self.teacher.teacher_sign_in()
        api = f"/api/teacher/classes/{self.klass}"
        status, answer, _ = self.teacher.request("GET", api)
        self.assertEqual(answer["locked"], ["Ada"])
        page = self.teacher.request("GET", f"/teacher/{self.klass}")[1].decode()
        self.assertEqual(page.count("locked by wrong codes"), 1)
        ada_id = [p["id"] for p in answer["pupils"] if p["name"] == "Ada"][0]
        self.assertIn(f'{api}/pupils/{ada_id}/unlock', page)
        self.assertEqual(self.teacher.request("POST", f"{api}/pupils/{ada_id}/unlock", csrf=False)[0], 403)
        self.assertEqual(self.teacher.request("POST", f"{api}/pupils/{ada_id}/unlock")[0], 200)
        self.assertEqual(self.teacher.request("GET", api)[1]["locked"], [])
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "Ada", codes["Ada"])[0], 200)

    def test_the_class_link_is_needed_to_learn_of_a_class_or_its_pupils(self):
        codes = self.make_class(["Ada"])
        link = self.server.link(self.klass)
        key = link[len(self.klass) + 1:]
        other_key = ("b" if key[0] != "b" else "c") + key[1:]
        stranger = Client(self.server)
        unknown = [stranger.request(method, path, body) for method, path, body in [
            ("GET", "/api/classes/nosuchclass/pupils", None),
            ("GET", f"/api/classes/nosuchclass-{key}/pupils", None),
            ("GET", f"/api/classes/{self.klass}/pupils", None),
            ("GET", f"/api/classes/{self.klass}-{other_key}/pupils", None),
            ("POST", f"/api/classes/{self.klass}/signin", {"name": "Ada", "code": codes["Ada"]}),
            ("POST", f"/api/classes/{self.klass}-{other_key}/signin", {"name": "Ada", "code": codes["Ada"]}),
            ("POST", f"/api/classes/nosuchclass-{key}/signin", {"name": "Ada", "code": codes["Ada"]}),
        ]]
        # An unknown class and a class without its key look the same: to the
        # API, and on the page a pupil meets at the address (which says what was typed).
        self.assertEqual({(status, json.dumps(answer)) for status, answer, _ in unknown},
                         {(404, json.dumps({"error": "there is no such class"}))})
        pages = set()
        for typed in [self.klass, f"{self.klass}-{other_key}", f"nosuchclass-{key}", "nosuchclass"]:
            status, page, _ = stranger.request("GET", f"/c/{typed}/")
            pages.add((status, page.replace(typed.encode(), b"TYPED")))
        self.assertEqual(len(pages), 1, pages)
        self.assertEqual(pages.pop()[0], 404)
        status, answer, _ = stranger.request("GET", f"/api/classes/{link}/pupils")
        self.assertEqual((status, answer["pupils"]), (200, ["Ada"]))
        status, answer = stranger.pupil_sign_in(self.klass, "Ada", codes["Ada"])
        self.assertEqual((status, answer["link"]), (200, link))
        self.assertEqual(stranger.request("GET", "/api/session")[1]["link"], link)
        # The teacher's page and codes sheet give the link with its key.
        self.assertIn(f'/c/{link}/', self.teacher.request("GET", f"/teacher/{self.klass}")[1].decode())
        cards = self.teacher.request("GET", f"/teacher/{self.klass}/codes", headers={"Host": "tutor.example:8080"})[1]
        self.assertEqual(cards.decode().count(f"http://tutor.example:8080/c/{link}/"), 1)
        self.assertEqual(self.teacher.request("GET", f"/api/teacher/classes/{self.klass}")[1]["link"], f"/c/{link}/")

    def test_pupils_sessions_end_at_the_end_of_the_day_and_the_teacher_signs_them_out(self):
        codes = self.make_class(["Ada", "Bo"])
        api = f"/api/teacher/classes/{self.klass}"
        self.assertEqual(self.teacher.request("GET", api)[1]["day_end"], "17:00")

        def seconds_to(hours_minutes):
            now = time.localtime()
            end = int(hours_minutes[:2]) * 3600 + int(hours_minutes[3:]) * 60
            left = end - (now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec)
            return left if left > 0 else left + 86400

        ada = self.pupil("Ada", codes)
        max_age = int(ada.set_cookie.split("Max-Age=")[1].split(";")[0])
        self.assertLessEqual(abs(max_age - seconds_to("17:00")), 5)
        # A time the teacher sets holds for the sessions begun after it.
        soon = time.strftime("%H:%M", time.localtime(time.time() + 3 * 3600))
        for bad in ["25:00", "7:00", 1700]:
            self.assertEqual(self.teacher.request("POST", api + "/day-end", {"day_end": bad})[0], 400)
        self.assertEqual(self.teacher.request("POST", api + "/day-end", {"day_end": soon})[1]["day_end"], soon)
        bo = self.pupil("Bo", codes)
        max_age = int(bo.set_cookie.split("Max-Age=")[1].split(";")[0])
        self.assertLessEqual(abs(max_age - seconds_to(soon)), 5)
        self.assertIn(f'value="{soon}"', self.teacher.request("GET", f"/teacher/{self.klass}")[1].decode())
        # Every pupil of the class signed out at once; the other class's stay.
        other_codes = self.make_class(["Cy"], klass=self.klass + "o")
        cy = self.pupil("Cy", other_codes, klass=self.klass + "o")
        self.assertEqual(self.teacher.request("POST", api + "/signout", csrf=False)[0], 403)
        status, answer, _ = self.teacher.request("POST", api + "/signout")
        self.assertEqual((status, answer["signed_out"]), (200, 2))
        self.assertEqual(ada.request("GET", "/api/table")[0], 401)
        self.assertEqual(bo.request("GET", "/api/table")[0], 401)
        self.assertEqual(cy.request("GET", "/api/table")[0], 200)
        self.assertEqual(self.teacher.request("GET", "/api/teacher/classes")[0], 200)

    def test_a_result_goes_into_the_table_with_its_account(self):
        codes = self.make_class(["Ada", "Bo"])
        ada, bo = self.pupil("Ada", codes), self.pupil("Bo", codes)
        version, table = ada.table()
        self.assertEqual(len(table), TABLE)
        self.assertEqual(entries(table)[0], ("Newton    ", 900))
        status, answer, _ = ada.result(game_line("Ada", 930))
        self.assertEqual((status, answer["place"], answer["already"]), (200, 1, False), answer)
        self.assertEqual(answer["table"]["version"], version + 1)
        self.assertEqual(entries(bytes.fromhex(answer["table"]["bytes"]))[0], ("Ada", 930))
        # Bo's comes after, into the table as it is now: nobody reads and writes it.
        status, answer, _ = bo.result(game_line("Bo", 920))
        self.assertEqual((status, answer["place"]), (200, 2), answer)
        self.assertEqual(entries(bo.table()[1])[:3], [("Ada", 930), ("Bo", 920), ("Newton    ", 900)])
        status, answer, _ = bo.result(game_line("Bo", 90))
        self.assertEqual((status, answer["place"]), (200, 0), answer)  # recorded, not in the table
        # A game left with Esc: recorded, never in the table.
        status, answer, _ = bo.result('2026-12-25,10:07:00,"Bo",3,,41,game,,4,0,"",left\n')
        self.assertEqual((status, answer["place"]), (200, 0), answer)
        sheet = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")[1].decode()
        self.assertIn('"Bo",3,,41,game,,4,0,"Bo",left', sheet)  # the account is the signed-in pupil's
        status, answer, _ = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/table")
        self.assertEqual([e["account"] for e in answer["entries"][:3]], ["Ada", "Bo", ""])
        # The table is no pupil's to write.
        self.assertIn(ada.request("PUT", "/api/table", {"version": version, "bytes": table.hex()})[0], (404, 405))

    def test_hostile_requests_get_a_one_line_reason_and_store_nothing(self):
        codes = self.make_class(["Ada", "Bo"])
        ada = self.pupil("Ada", codes)
        version, table = ada.table()
        good = {"id": "g1", "line": game_line("Ada", 930)}
        late = time.strftime("%Y-%m-%d,%H:%M:%S", time.localtime(time.time() + 3600))
        cases = [
            ("no CSRF token", dict(body=good, csrf=False), 403, "CSRF"),
            ("a wrong CSRF token", dict(body=good, headers={"X-CSRF-Token": "0" * 64}), 403, "CSRF"),
            ("not JSON", dict(raw=b"{id: 1", headers={"Content-Type": "application/json"}), 400, ""),
            ("not declared JSON", dict(raw=json.dumps(good).encode(), headers={"Content-Type": "text/plain"}), 415, ""),
            ("a body too large", dict(raw=b"{" + b" " * 70000 + b"}", headers={"Content-Type": "application/json"}),
             413, ""),
            ("no id", dict(body={"line": good["line"]}), 400, "id"),
            ("an id that is no text", dict(body={**good, "id": 7}), 400, "id"),
            ("an id with a blank", dict(body={**good, "id": "a b"}), 400, "id"),
            ("a line that is no text", dict(body={**good, "line": ["x"]}), 400, "line"),
            ("3 right, 900 points", dict(body={**good, "line": '2026-12-25,10:00:00,"Ada",3,900,100,game,,14,0,,finished\n'}),
             400, "not what 3 right answers in 100 seconds give (135)"),
            ("980 points in 97 s", dict(body={**good, "line": '2026-12-25,10:00:00,"Ada",14,980,97,game,,14,0,,finished\n'}),
             400, "(786)"),
            ("a score above the game's", dict(body={**good, "line": '2026-12-25,10:00:00,"Ada",14,981,0\n'}), 400, "980"),
            ("dated 2097", dict(body={**good, "line": game_line("Ada", 930, "2097-12-25,10:00:00")}), 400,
             "later than the server's clock"),
            ("dated an hour ahead", dict(body={**good, "line": game_line("Ada", 930, late)}), 400,
             "later than the server's clock"),
            ("a name too long", dict(body={**good, "line": game_line("A" * 24, 930)}), 400, "a game's name is 1 to 23 characters"),
            ("a name the entry cannot type", dict(body={**good, "line": game_line("A\u20acda", 930)}), 400, "a game's name is 1 to 23 characters"),
            ("Bo's line", dict(body={**good, "line": game_line("Ada", 930).replace('""', '"Bo"')}), 400,
             "another pupil's"),
            ("5000 helps", dict(body={**good, "line": '2026-12-25,10:06:00,"",3,,41,exercise,7,4,5000,"",finished\n'}),
             400, "helps"),
            ("exercise 4 of 6 problems", dict(body={**good, "line": '2026-12-25,10:06:00,"",5,,41,exercise,4,6,0,"",finished\n'}),
             400, "more than can be asked"),
            ("a bad record line", dict(body={**good, "line": '2026-12-25,10:00:00,"Ada",15,930,60'}), 400, ""),
        ]
        for what, request, expected, reason in cases:
            with self.subTest(what):
                status, answer, _ = ada.request("POST", "/api/results", **request)
                self.assertEqual(status, expected, answer)
                self.assertIsInstance(answer, dict)
                self.assertNotIn("\n", answer["error"])
                self.assertIn(reason, answer["error"])
        self.assertEqual(ada.table()[0], version)  # nothing stored
        status, answer, _ = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")
        self.assertEqual(answer.decode().count("\n"), 1)  # the header alone
        # A finished game goes only as a result, into the table; lines of other kinds are checked the same way.
        self.assertEqual(ada.request("POST", "/api/records", {"lines": [good["line"]]})[0], 400)
        self.assertEqual(ada.request("POST", "/api/records", {"lines": [cases[-2][1]["body"]["line"]]})[0], 400)
        # What a pupil may not do at all.
        for method, path in [("POST", f"/api/teacher/classes/{self.klass}/table/reset"),
                             ("GET", f"/api/teacher/classes/{self.klass}/records.csv"),
                             ("POST", f"/api/teacher/classes/{self.klass}/pupils/1/delete"),
                             ("GET", "/api/teacher/classes")]:
            with self.subTest(path):
                self.assertEqual(ada.request(method, path, {} if method == "POST" else None)[0], 401)
        # Odd paths and methods.
        for method, path in [("GET", "/api/classes/..%2f..%2fetc/pupils"), ("GET", "/c/x'%20OR%201=1-abcdefghjk/"),
                             ("DELETE", "/api/table"), ("GET", "/api/classes/nope/pupils")]:
            with self.subTest(path):
                self.assertIn(Client(self.server).request(method, path)[0], (400, 404, 405))
        self.assertEqual(self.server.process.poll(), None)

    def test_a_pupil_of_one_class_sees_only_that_class(self):
        codes_a = self.make_class(["Ada"])
        self.make_class(["Cy"], klass=self.klass + "x")
        ada = self.pupil("Ada", codes_a)
        self.assertEqual(ada.play("Ada", 930), 200)
        cy_codes = {p["name"]: p["code"] for p in
                    self.teacher.request("GET", f"/api/teacher/classes/{self.klass}x")[1]["pupils"]}
        cy = self.pupil("Cy", cy_codes, klass=self.klass + "x")
        self.assertEqual(entries(cy.table()[1])[0], ("Newton    ", 900))
        # Ada's code does not open the other class.
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass + "x", "Ada", codes_a["Ada"])[0], 403)

    def test_a_result_sent_again_under_its_id_is_recorded_and_merged_once(self):
        codes = self.make_class(["Ada", "Bo"])
        ada = self.pupil("Ada", codes)
        game = {"id": "1766656800000:0.5", "line": game_line("Ada", 930)}
        exercise = {"id": "ex-1", "line": '2026-12-25,10:06:00,"",3,,41,exercise,7,4,2,"",finished\n'}
        # The answer is lost after the server stored it, so the client sends the same lines again.
        for already in [False, True]:
            for sent in [game, exercise]:
                status, answer, _ = ada.request("POST", "/api/results", sent)
                self.assertEqual((status, answer["already"]), (200, already), answer)
        self.assertEqual([e for e in entries(ada.table()[1]) if e[0] == "Ada"], [("Ada", 930)])
        # Bo's result under the same id is his own.
        bo = self.pupil("Bo", codes)
        status, answer, _ = bo.request("POST", "/api/results", {"id": game["id"], "line": game_line("Bo", 920)})
        self.assertEqual((status, answer["place"], answer["already"]), (200, 2, False), answer)
        for line_id in ["b1", "b2"]:
            self.assertEqual(bo.request("POST", "/api/results", {**exercise, "id": line_id})[1]["already"], False)
        sheet = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")[1].decode()
        self.assertEqual(sheet.count('"Ada",finished'), 2, sheet)  # 930 and the exercise
        self.assertEqual(sheet.count('"Bo",finished'), 3, sheet)
        self.assertIn('exercise,7,4,2,"Ada",finished', sheet)  # the account is the signed-in pupil's

class SignInLimits(ServerCase):
    """Behind a proxy, so that each case chooses the addresses its pupils come from."""

    def setUp(self):
        super().setUp()
        self.server.stop()
        self.server = Server(BINARY, self.store, extra=["--behind-proxy"])
        self.server.start()
        self.teacher = Client(self.server)
        self.assertEqual(self.teacher.teacher_sign_in()[0], 200)
        self.names = [f"P{k}" for k in range(30)]
        self.codes = self.make_class(self.names)

    def sign_in(self, address, name, code):
        client = Client(self.server)
        status, answer, _ = client.request("POST", f"/api/classes/{self.server.link(self.klass)}/signin",
                                           {"name": name, "code": code}, headers={"X-Forwarded-For": address})
        return status, answer.get("error", "")

    def test_a_class_of_thirty_behind_one_address_never_meets_the_limit_by_typing(self):
        for name in self.names:
            with self.subTest(name):
                typos = [self.sign_in("10.1.1.1", name, "aaaaaa")[0] for _ in range(3)]
                self.assertEqual(typos + [self.sign_in("10.1.1.1", name, self.codes[name])[0]], [403] * 3 + [200])

    def test_a_prank_from_the_classes_address_locks_a_few_names_and_never_the_class(self):
        school = "10.2.2.2"
        for name in self.names[:10]:
            self.assertEqual([self.sign_in(school, name, "aaaaaa")[0] for _ in range(10)], [403] * 10)
        # The address's budget is spent: its wrong codes lock no more names,
        # and a name it has failed on may not be tried from there again.
        self.assertEqual(self.sign_in(school, "P10", "aaaaaa")[0], 403)
        status, reason = self.sign_in(school, "P10", "aaaaaa")
        self.assertEqual(status, 429)
        self.assertIn("from this network", reason)
        self.assertEqual(self.sign_in("10.3.3.3", "P10", self.codes["P10"])[0], 200)
        # Every name not locked signs in from the same address with its code.
        for name in self.names[11:]:
            self.assertEqual(self.sign_in(school, name, self.codes[name])[0], 200, name)
        self.assertEqual(self.sign_in("10.3.3.3", "P0", self.codes["P0"])[0], 429)
        self.assertEqual(self.teacher.request("GET", f"/api/teacher/classes/{self.klass}")[1]["locked"],
                         self.names[:10])


class IssuedGames(ServerCase):
    """A game the server issued: its answers counted on the problems drawn
    again from its seed, its time against the server's clock, used once; and
    a game without one, recorded as played away from the server."""

    @staticmethod
    def answers(seed, wrong=()):
        done = subprocess.run([os.environ["TUTOR_GAME_ANSWERS"], str(seed), *map(str, wrong)], capture_output=True,
                              text=True, check=True, timeout=30)
        return json.loads(done.stdout)["answers"]

    @staticmethod
    def line(name, right, seconds):
        score = max(70 * right - 2 * seconds, 45 * right)
        return f'2026-12-25,10:00:00,"{name}",{right},{score},{seconds},game,,14,0,"",finished\n'

    def issue(self, pupil):
        status, answer, _ = pupil.request("POST", "/api/games", {})
        self.assertEqual(status, 200, answer)
        return answer["game"], answer["seed"]

    def send(self, pupil, game, answers, line, line_id=None):
        return pupil.request("POST", "/api/results", {"id": line_id or uuid.uuid4().hex, "line": line, "game": game,
                                                      "answers": answers})

    def test_a_game_counts_only_as_issued_played_and_sent_once(self):
        codes = self.make_class(["Ada", "Bo"], away=False)
        ada, bo = self.pupil("Ada", codes), self.pupil("Bo", codes)
        # The game to be played: issued first, sent when its time has passed.
        played, played_seed = self.issue(ada)
        issued_at = time.monotonic()
        self.assertEqual(ada.request("POST", "/api/games", {}, csrf=False)[0], 403)  # a change needs the CSRF token
        game, seed = self.issue(ada)
        right = self.answers(seed, wrong=(2, 9))
        refusals = [
            ("a forged count", ada, game, right, self.line("Ada", 14, 30), "the line says 14 right answers, the answers give 12"),
            ("answers missing", ada, game, right[:13], self.line("Ada", 12, 30), "a finished game has 14 answers, not 13"),
            ("forged answers", ada, game, [["1"]] * 14, self.line("Ada", 12, 30), "answer"),
            ("a game faster than it could be played", ada, game, right, self.line("Ada", 12, 20), "at least 21 seconds"),
            ("seconds the server's clock did not see pass", ada, game, right, self.line("Ada", 12, 30),
             "seconds, but it was issued"),
            ("another pupil's game", bo, game, right, self.line("Bo", 12, 30), "the server issued this pupil no such game"),
            ("a game never issued", ada, "0" * 32, right, self.line("Ada", 12, 30), "no such game"),
        ]
        for what, pupil, game_id, answers, line, reason in refusals:
            status, answer, _ = self.send(pupil, game_id, answers, line)
            self.assertEqual(status, 400, what)
            self.assertIn(reason, answer["error"], what)
        # A result without a game: recorded, marked as away, not in the table.
        status, answer, _ = ada.result(self.line("Ada", 14, 40))
        self.assertEqual((status, answer["place"], answer["away"]), (200, 0, True), answer)
        self.assertNotIn("Ada", [name for name, _ in entries(ada.table()[1])])
        sheet = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")[1].decode()
        self.assertIn("problem,answer,played\n", sheet)
        self.assertIn('"Ada",14,900,40,game,,14,0,"Ada",finished,,,away\n', sheet)
        page = self.teacher.request("GET", f"/teacher/{self.klass}/pupils/" + str(
            self.teacher.request("GET", f"/api/teacher/classes/{self.klass}")[1]["pupils"][0]["id"]))[1].decode()
        self.assertIn("game (played away from the server)", page)
        # The game played: 12 right in the time that passed since it was issued.
        time.sleep(max(0.0, 22 - (time.monotonic() - issued_at)))
        line_id = uuid.uuid4().hex
        status, answer, _ = self.send(ada, played, self.answers(played_seed, wrong=(1, 14)), self.line("Ada", 12, 22),
                                      line_id)
        self.assertEqual((status, answer["away"], answer["already"]), (200, False, False), answer)
        self.assertGreater(answer["place"], 0, answer)
        self.assertIn(("Ada", 12 * 70 - 44), entries(ada.table()[1]))
        # Her best game is the issued one: the away 900, kept out of the table, is one of her games, not her best.
        api = f"/api/teacher/classes/{self.klass}"
        best = [(p["games"], p["best_score"]) for p in self.teacher.request("GET", api + "/report")[1]["pupils"]
                if p["account"] == "Ada"]
        self.assertEqual(best, [(2, 12 * 70 - 44)])
        self.assertIn(",2,0,12,14,796,", self.teacher.request("GET", api + "/report.csv")[1].decode())
        chart = self.teacher.request("GET", f"/teacher/{self.klass}")[1].decode()
        self.assertEqual(chart.count("(played away from the server, not in the table)"), 1)
        self.assertIn("A hollow dot: a game played away from the server", chart)
        # The same result again (its answer lost) is stored once; another result of the same game is refused.
        status, answer, _ = self.send(ada, played, self.answers(played_seed, wrong=(1, 14)), self.line("Ada", 12, 22),
                                      line_id)
        self.assertEqual((status, answer["already"]), (200, True), answer)
        status, answer, _ = self.send(ada, played, self.answers(played_seed), self.line("Ada", 14, 22))
        self.assertEqual(status, 400, answer)
        self.assertIn("sent before", answer["error"])
        # Exercise runs keep today's checks and make no table entry.
        status, answer, _ = ada.result('2026-12-25,10:09:00,"",4,,80,exercise,1,6,0,"",finished\n')
        self.assertEqual((status, answer["place"], answer["away"]), (200, 0, False), answer)

    def test_the_teacher_lets_games_played_away_enter_the_table(self):
        codes = self.make_class(["Ada"], away=False)
        ada = self.pupil("Ada", codes)
        api = f"/api/teacher/classes/{self.klass}"
        self.assertFalse(self.teacher.request("GET", api)[1]["away_results"])  # off by default
        self.assertEqual(ada.result(game_line("Ada", 930))[1]["place"], 0)
        self.assertEqual(ada.request("POST", api + "/away-results", {"allowed": True})[0], 401)  # the teacher's alone
        allow_away_results(self.teacher, self.klass)
        self.assertTrue(self.teacher.request("GET", api)[1]["away_results"])
        status, answer, _ = ada.result(game_line("Ada", 920))
        self.assertEqual((status, answer["place"], answer["away"]), (200, 1, True), answer)
        # Still no game faster than fourteen problems take: 14 right in 0 s, as the formula scores it, is refused.
        for seconds in (0, 20):
            status, answer, _ = ada.result(IssuedGames.line("Ada", 14, seconds))
            self.assertEqual(status, 400, answer)
            self.assertIn(f"a game takes at least 21 seconds, not {seconds}", answer["error"])
        self.assertEqual(entries(ada.table()[1])[0], ("Ada", 920))
        self.assertNotIn(",980,", self.teacher.request("GET", f"{api}/records.csv")[1].decode())
        self.assertIn('name="allowed" type="checkbox" checked', self.teacher.request("GET", f"/teacher/{self.klass}")[1]
                      .decode())


class ManyAtOnce(ServerCase):
    def check_thirty_pupils_at_once(self):
        names = [f"Pupil {k:02d}" for k in range(30)]
        codes = self.make_class(names)
        clients = [self.pupil(name, codes) for name in names]
        scores = {}
        failures = []

        def play(k):
            for g in range(3):
                score = 630 + 2 * ((k * 7 + g * 113) % 155)  # scores a game gives
                scores[(k, g)] = score
                try:
                    status = clients[k].play(f"P{k}g{g}", score)
                except OSError as error:  # told with the others, not lost in the thread
                    status = repr(error)
                if status != 200:
                    failures.append(status)

        threads = [threading.Thread(target=play, args=(k,)) for k in range(30)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])
        best = sorted([(f"P{k}g{g}", s) for (k, g), s in scores.items()] +
                      [(n, 900 - 40 * i) for i, n in enumerate(["Newton    ", "Gauss     ", "Euler     "])],
                      key=lambda e: -e[1])[:10]
        got = entries(clients[0].table()[1])
        self.assertEqual([s for _, s in got], [s for _, s in best])
        self.assertEqual(self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")[1]
                         .decode().count("\n"), 91)

    def test_thirty_pupils_finishing_games_at_once_lose_no_entry(self):
        self.check_thirty_pupils_at_once()


class ManyAtOncePostgres(ManyAtOnce):
    store_kind = "postgres"


class Durability(ServerCase):
    def test_kill_9_during_saves_tears_and_loses_no_acknowledged_entry(self):
        codes = self.make_class([f"P{k}" for k in range(8)])
        clients = [self.pupil(f"P{k}", codes) for k in range(8)]
        acknowledged, stop = [], threading.Event()

        def play(k):
            g = 0
            while not stop.is_set():
                score = 630 + 2 * ((k * 53 + g * 31) % 155)
                try:
                    if clients[k].play(f"P{k}-{g}", score) == 200:
                        acknowledged.append((f"P{k}-{g}", score))
                except Exception:
                    return  # the server is gone
                g += 1

        threads = [threading.Thread(target=play, args=(k,)) for k in range(8)]
        for t in threads:
            t.start()
        time.sleep(1.5)
        self.server.stop(signal.SIGKILL)
        stop.set()
        for t in threads:
            t.join()
        self.assertGreater(len(acknowledged), 10)
        self.server.start()
        teacher = Client(self.server)
        teacher.teacher_sign_in()
        status, answer, _ = teacher.request("GET", f"/api/teacher/classes/{self.klass}/table")
        table = [(e["name"], e["score"]) for e in answer["entries"]]
        self.assertEqual([s for _, s in table], sorted([s for _, s in table], reverse=True))
        for name, score in acknowledged:
            self.assertTrue((name, score) in table or table[-1][1] >= score, (name, score, table))
        sheet = teacher.request("GET", f"/api/teacher/classes/{self.klass}/records.csv")[1].decode()
        for name, _ in acknowledged:
            self.assertIn(f'"{name}"', sheet)

    def test_sigterm_stops_cleanly(self):
        self.make_class(["Ada"])
        self.assertEqual(self.server.stop(signal.SIGTERM), 0)
        self.assertIn("tutor-server stopped", self.server.read_log())
        self.server.start()  # and the data is there
        self.assertEqual(self.teacher.request("GET", "/api/teacher/classes")[1]["classes"], [self.klass])

    def test_a_locked_database_gets_a_clear_answer(self):
        codes = self.make_class(["Ada"])
        ada = self.pupil("Ada", codes)
        holder = sqlite3.connect(os.path.join(self.folder, "tutor-server.sqlite"), timeout=1, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            status, answer, _ = ada.result(game_line("Ada", 930))
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        self.assertEqual(status, 503)
        self.assertIn("busy", answer["error"])
        self.assertEqual(ada.play("Ada", 930), 200)

    def test_a_full_disk_gets_a_clear_answer_and_nothing_half_written(self):
        folder, remove = small_disk()
        if not folder:
            self.skipTest(remove)
        self.addCleanup(remove)
        server = Server(BINARY, ["--data", folder])
        server.init()
        server.start()
        self.addCleanup(server.stop)
        teacher = Client(server)
        teacher.teacher_sign_in()
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "4b", "roster": "Ada"})
        allow_away_results(teacher, "4b")
        ada = Client(server)
        self.assertEqual(ada.pupil_sign_in("4b", "Ada", answer["pupils"][0]["code"])[0], 200)
        self.assertEqual(ada.play("Ada", 700), 200)
        before = teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1]
        version, table = ada.table()
        filler = fill_disk(folder)
        game = game_line("Ada", 930, "2026-12-25,11:00:00")
        exercise = '2026-12-25,11:05:00,"",3,,41,exercise,7,4,2,"",finished\n'
        for what, method, path, body in [
            ("a game into the table", "POST", "/api/results", {"id": "g", "line": game}),
            ("an exercise's result", "POST", "/api/results", {"id": "e", "line": exercise}),
            ("an exercise's line", "POST", "/api/records", {"lines": [exercise]}),
        ]:
            with self.subTest(what):
                status, answer, _ = ada.request(method, path, body)
                self.assertEqual(status, 507, answer)
                self.assertEqual(answer["error"], "the server's disk is full; nothing was stored")
        # Nothing of them is in, and the server still reads.
        self.assertEqual(ada.table(), (version, table))
        self.assertEqual(teacher.request("GET", "/api/teacher/classes/4b/records.csv")[1], before)
        self.assertIn("store: SQLite: database or disk is full", server.read_log())
        # With room again, the same game goes in.
        os.remove(filler)
        self.assertEqual(ada.play("Ada", 930), 200)
        self.assertEqual(entries(ada.table()[1])[0], ("Ada", 930))
        self.assertEqual(server.stop(), 0)

    def test_the_log_has_a_line_a_request_and_no_secret(self):
        codes = self.make_class(["Ada"])
        ada = self.pupil("Ada", codes)
        ada.table()
        self.server.stop()
        log = self.server.read_log()
        self.assertIn("GET /api/table 200", log)
        for secret in [PASSWORD, codes["Ada"], ada.cookie.split("=")[1], ada.csrf, self.teacher.csrf]:
            self.assertNotIn(secret, log)


class TeacherSide(ServerCase):
    def test_the_teacher_removes_resets_and_undoes(self):
        codes = self.make_class(["Ada", "Bo"])
        ada, bo = self.pupil("Ada", codes), self.pupil("Bo", codes)
        ada.play("Ada", 930)
        bo.play("Bo", 920)
        api = f"/api/teacher/classes/{self.klass}"
        version = self.teacher.request("GET", api + "/table")[1]["version"]
        self.assertEqual(self.teacher.request("POST", api + "/table/remove", {"place": 1, "version": version - 1})[0], 409)
        status, answer, _ = self.teacher.request("POST", api + "/table/remove", {"place": 1, "version": version})
        self.assertEqual(answer["entries"][0]["name"], "Bo")
        self.assertEqual(self.teacher.request("POST", api + "/table/reset")[1]["entries"][0]["name"], "Newton    ")
        self.assertEqual(entries(ada.table()[1])[0], ("Newton    ", 900))
        self.assertEqual(self.teacher.request("POST", api + "/table/undo")[1]["entries"][0]["account"], "Bo")
        self.assertEqual(self.teacher.request("POST", api + "/table/undo")[0], 409)
        # Without the CSRF token nothing changes.
        self.assertEqual(self.teacher.request("POST", api + "/table/reset", csrf=False)[0], 403)

    def test_a_pupils_data_is_exported_and_deleted(self):
        codes = self.make_class(["Ada", "Bo"])
        ada = self.pupil("Ada", codes)
        ada.play("Ada", 930)
        api = f"/api/teacher/classes/{self.klass}"
        pupils = self.teacher.request("GET", api)[1]["pupils"]
        ada_id = [p["id"] for p in pupils if p["name"] == "Ada"][0]
        exported = json.loads(self.teacher.request("GET", f"{api}/pupils/{ada_id}/export")[1])
        self.assertEqual(len(exported["records"]), 1)
        self.assertEqual(exported["table_entries"][0]["score"], 930)
        self.assertEqual(self.teacher.request("POST", f"{api}/pupils/{ada_id}/delete")[0], 200)
        self.assertEqual(ada.request("GET", "/api/table")[0], 401)  # her session went too
        self.assertEqual(self.teacher.request("GET", api + "/records.csv")[1].decode().count("\n"), 1)
        self.assertEqual(self.teacher.request("GET", api + "/table")[1]["entries"][0]["name"], "Newton    ")

    def test_a_deleted_pupil_leaves_no_byte_in_the_servers_files_which_are_its_own(self):
        name = "Zebedee Quaxworth"
        codes = self.make_class([name, "Bo"])
        zeb = self.pupil(name, codes)
        self.assertEqual(zeb.play("Zebedee", 930), 200)
        self.teacher.request("POST", f"/api/teacher/classes/{self.klass}/table/reset")

        def files():
            found = {}
            for entry in os.scandir(self.folder):
                with open(entry.path, "rb") as f:
                    found[entry.name] = (f.read(), os.stat(entry.path).st_mode & 0o777)
            return found
        self.assertIn(name.encode(), b"".join(data for data, _ in files().values()))
        self.assertEqual(os.stat(self.folder).st_mode & 0o777, 0o700)
        self.assertEqual({n: mode for n, (_, mode) in files().items()},
                         {n: 0o600 for n in ["tutor-server.sqlite", "tutor-server.sqlite-wal",
                                             "tutor-server.sqlite-shm"]})
        pupils = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}")[1]["pupils"]
        zeb_id = [p["id"] for p in pupils if p["name"] == name][0]
        self.assertEqual(self.teacher.request("POST", f"/api/teacher/classes/{self.klass}/pupils/{zeb_id}/delete")[0],
                         200)
        left = b"".join(data for data, _ in files().values())
        for trace in [name, codes[name], "Zebedee"]:
            self.assertNotIn(trace.encode(), left)

    def test_a_class_moves_to_another_server(self):
        codes = self.make_class(["Ada", "Bo"])
        self.pupil("Ada", codes).play("Ada", 930)
        exported = self.teacher.request("GET", f"/api/teacher/classes/{self.klass}/export")[1]
        other_folder = tempfile.mkdtemp(prefix="tutor-server-other-")
        other = Server(BINARY, ["--data", other_folder])
        other.init()
        other.start()
        try:
            teacher = Client(other)
            teacher.teacher_sign_in()
            self.assertEqual(teacher.request("POST", "/api/teacher/import", raw=exported,
                                             headers={"Content-Type": "application/json"})[0], 201)
            self.assertEqual(teacher.request("POST", "/api/teacher/import", raw=exported,
                                             headers={"Content-Type": "application/json"})[0], 409)
            ada = self.pupil("Ada", codes, server=other)  # the same code signs her in there
            self.assertEqual(entries(ada.table()[1])[0], ("Ada", 930))
            report = teacher.request("GET", f"/api/teacher/classes/{self.klass}/report")[1]
            self.assertEqual(report["pupils"][0]["best_score"], 930)
        finally:
            other.stop()
            shutil.rmtree(other_folder, ignore_errors=True)

    def test_a_missing_field_or_one_of_another_type_is_400_naming_it(self):
        codes = self.make_class(["Ada"])
        ada = self.pupil("Ada", codes)
        api = f"/api/teacher/classes/{self.klass}"
        exported = json.loads(self.teacher.request("GET", api + "/export")[1])
        exported["name"] = self.klass + "i"
        without_pupils = {k: v for k, v in exported.items() if k != "pupils"}
        line = '2026-12-25,10:00:00,"Ada",14,950,60\n'
        cases = [
            (self.teacher, "POST", "/api/teacher/import", without_pupils, "the field pupils is missing"),
            (self.teacher, "POST", "/api/teacher/import", {**exported, "table": {"bytes": 1}},
             "the field table.bytes is not a text"),
            (self.teacher, "POST", "/api/teacher/classes", {"name": 5, "roster": "Ada"}, "the field name is not a text"),
            (self.teacher, "POST", "/api/teacher/classes", {"name": "x"}, "the field roster is missing"),
            (self.teacher, "POST", api + "/table/remove", {"version": 1}, "the field place is missing"),
            (self.teacher, "POST", api + "/table/remove", {"place": 1.0, "version": 1},
             "the field place is not a whole number from 1 to 10"),
            (ada, "POST", "/api/records", {"lines": "x"}, "the field lines is not a list of at most 200 items"),
            (ada, "POST", "/api/records", {"lines": [{"id": "a1"}]}, "the field lines[0].line is missing"),
            (ada, "POST", "/api/records", {"lines": [7]}, "the field lines[0] is not a text or an object"),
            (ada, "POST", "/api/results", {"line": line}, "the field id is missing"),
            (ada, "POST", "/api/results", {"id": "r1", "line": 7}, "the field line is not a text"),
            (Client(self.server), "POST", f"/api/classes/{self.klass}/signin", {"name": "Ada", "code": None},
             "the field code is not a text"),
            (Client(self.server), "POST", "/api/teacher/signin", [], "the request is not a JSON object"),
        ]
        for client, method, path, body, reason in cases:
            with self.subTest(reason):
                status, answer, _ = client.request(method, path, body)
                self.assertEqual((status, answer["error"]), (400, reason))
        self.assertEqual(self.teacher.request("GET", "/api/teacher/classes")[1]["classes"], [self.klass])
        self.assertEqual(self.teacher.request("GET", api + "/records.csv")[1].decode().count("\n"), 1)
        self.assertEqual(self.server.process.poll(), None)

    def test_wrong_passwords_are_limited_and_the_right_one_gets_in_after_a_wait_or_init(self):
        guesser = Client(self.server)
        self.assertEqual([guesser.teacher_sign_in("guess")[0] for _ in range(6)], [403] * 5 + [429])
        status, answer, response = guesser.request("POST", "/api/teacher/signin", {"name": "admin", "password": PASSWORD})
        self.assertEqual(status, 429)
        self.assertTrue(0 < int(response.getheader("Retry-After")) <= 60)
        # The server's shell always lets the teacher in again, while the server runs.
        self.server.init()
        self.assertEqual(Client(self.server).teacher_sign_in()[0], 200)


class Terms(ServerCase):
    """Teachers with their own passwords and classes, and a class that changes over a term."""

    def new_teacher(self, name, password="a teacher's password"):
        status, answer, _ = self.teacher.request("POST", "/api/teacher/teachers", {"name": name, "password": password})
        self.assertEqual(status, 201, answer)
        client = Client(self.server)
        self.assertEqual(client.teacher_sign_in(password, name.upper())[0], 200)  # the name in any case
        return client, answer["id"]

    def test_each_teacher_sees_and_changes_only_their_own_classes(self):
        # Names of this case's own: the PostgreSQL cases share one database.
        smith_name, jones_name = "Ms Smith " + self.klass, "Mr Jones " + self.klass
        smith, smith_id = self.new_teacher(smith_name)
        jones, _ = self.new_teacher(jones_name)
        api = f"/api/teacher/classes/{self.klass}"
        self.assertEqual(smith.request("POST", "/api/teacher/classes", {"name": self.klass, "roster": "Ada"})[0], 201)
        self.assertEqual(jones.request("GET", api)[0], 404)
        self.assertEqual(jones.request("POST", api + "/table/reset")[0], 404)
        self.assertNotIn(self.klass, jones.request("GET", "/api/teacher/classes")[1]["classes"])
        self.assertIn(self.klass, self.teacher.request("GET", "/api/teacher/classes")[1]["classes"])  # the administrator
        self.assertEqual(self.teacher.request("GET", api)[0], 200)
        # Another teacher's class name is taken, in any case.
        self.assertEqual(jones.request("POST", "/api/teacher/classes", {"name": self.klass.upper(), "roster": "Bo"})[0], 409)
        # Only the administrator adds teachers.
        self.assertEqual(smith.request("POST", "/api/teacher/teachers", {"name": "X", "password": "12345678"})[0], 403)
        self.assertEqual(self.teacher.request("POST", "/api/teacher/teachers",
                                              {"name": smith_name.lower(), "password": "12345678"})[0], 409)
        # Her own password: the present one first; then only the new one signs in.
        self.assertEqual(smith.request("POST", "/api/teacher/password", {"old": "wrong", "new": "new password"})[0], 403)
        self.assertEqual(smith.request("POST", "/api/teacher/password",
                                       {"old": "a teacher's password", "new": "short"})[0], 400)
        status, answer, _ = smith.request("POST", "/api/teacher/password",
                                          {"old": "a teacher's password", "new": "new password"})
        self.assertEqual(status, 200, answer)
        smith.csrf = answer["csrf"]
        self.assertEqual(smith.request("GET", api)[0], 200)  # this browser stays signed in
        self.assertEqual(Client(self.server).teacher_sign_in("a teacher's password", smith_name)[0], 403)
        self.assertEqual(Client(self.server).teacher_sign_in("new password", smith_name)[0], 200)
        # Removed: signed out, her classes the administrator's.
        admin_id = self.teacher.request("GET", "/api/teacher/me")[1]["id"]
        self.assertEqual(smith.request("POST", f"/api/teacher/teachers/{admin_id}/remove")[0], 403)
        self.assertEqual(self.teacher.request("POST", f"/api/teacher/teachers/{admin_id}/remove")[0], 409)
        self.assertEqual(self.teacher.request("POST", f"/api/teacher/teachers/{smith_id}/remove")[0], 200)
        self.assertEqual(smith.request("GET", api)[0], 401)
        listed = self.teacher.request("GET", "/api/teacher/teachers")[1]["teachers"]
        names = [t["name"] for t in listed]
        self.assertIn(jones_name, names)
        self.assertNotIn(smith_name, names)
        self.assertEqual(self.teacher.request("GET", api)[0], 200)

    def test_a_class_changes_over_the_term(self):
        codes = self.make_class(["Ada Lovelace", "Bo Li", "Bo Svensson"])
        api = f"/api/teacher/classes/{self.klass}"
        pupils = {p["name"]: p["id"] for p in self.teacher.request("GET", api)[1]["pupils"]}
        # A first name of her own, in any case, at the class's address in any case.
        ada = Client(self.server)
        self.assertEqual(ada.pupil_sign_in(self.klass.upper(), "ADA", codes["Ada Lovelace"])[0], 200)
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "bo", codes["Bo Li"])[0], 403)  # two Bos
        ada.play("Ada", 930)
        # Renamed, her record and her entry go with her.
        status, answer, _ = self.teacher.request("POST", f"{api}/pupils/{pupils['Ada Lovelace']}/rename",
                                                 {"name": "Lovelace, Ada K."})
        self.assertEqual((status, answer["name"]), (200, "Ada K. Lovelace"))
        self.assertEqual(self.teacher.request("POST", f"{api}/pupils/{pupils['Bo Li']}/rename",
                                              {"name": "bo svensson"})[0], 409)
        self.assertEqual(self.teacher.request("GET", api + "/table")[1]["entries"][0]["account"], "Ada K. Lovelace")
        report = self.teacher.request("GET", api + "/report")[1]["pupils"]
        self.assertEqual([p["best_score"] for p in report if p["account"] == "Ada K. Lovelace"], [930])
        # A new code: the old card and her session stop working.
        status, answer, _ = self.teacher.request("POST", f"{api}/pupils/{pupils['Ada Lovelace']}/code")
        self.assertEqual(status, 200)
        self.assertNotEqual(answer["code"], codes["Ada Lovelace"])
        self.assertEqual(ada.request("GET", "/api/table")[0], 401)
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "Ada K. Lovelace", codes["Ada Lovelace"])[0], 403)
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "ada k. lovelace", answer["code"])[0], 200)
        # A pupil joins.
        status, added, _ = self.teacher.request("POST", api + "/pupils", {"name": "Cy"})
        self.assertEqual(status, 201)
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "cy", added["code"])[0], 200)
        self.assertEqual(self.teacher.request("POST", api + "/pupils", {"name": "CY"})[0], 409)

        # The end of the year: a new class of the same pupils, the old one archived.
        new = self.klass[:24] + "_next"
        status, answer, _ = self.teacher.request("POST", api + "/new-year", {"name": new})
        self.assertEqual((status, answer["pupils"]), (201, 4))
        names = [p["name"] for p in self.teacher.request("GET", f"/api/teacher/classes/{new}")[1]["pupils"]]
        self.assertEqual(names, ["Ada K. Lovelace", "Bo Li", "Bo Svensson", "Cy"])
        self.assertEqual(self.teacher.request("GET", f"/api/teacher/classes/{new}/table")[1]["entries"][0]["name"],
                         "Newton    ")
        bo = self.pupil("Bo Li", codes)
        self.assertEqual(self.teacher.request("POST", api + "/archive", {"archived": True})[0], 200)
        self.assertEqual(bo.request("GET", "/api/table")[0], 401)
        self.assertEqual(Client(self.server).pupil_sign_in(self.klass, "Bo Li", codes["Bo Li"])[0], 410)
        self.assertEqual(self.teacher.request("POST", api + "/table/reset")[0], 409)  # read-only
        self.assertEqual(self.teacher.request("POST", api + "/pupils", {"name": "Di"})[0], 409)
        self.assertEqual(self.teacher.request("GET", api + "/records.csv")[0], 200)  # still kept
        listed = self.teacher.request("GET", "/api/teacher/classes")[1]
        self.assertNotIn(self.klass, listed["classes"])
        self.assertIn(self.klass, listed["archived"])
        # Deleted, once its name is typed again.
        self.assertEqual(self.teacher.request("POST", api + "/delete", {"confirm": "yes"})[0], 400)
        self.assertEqual(self.teacher.request("POST", api + "/delete", {"confirm": self.klass.upper()})[0], 200)
        self.assertEqual(self.teacher.request("GET", api)[0], 404)

    def test_wrong_passwords_for_one_teacher_are_limited_from_every_address(self):
        smith_name = "Ms Smith " + self.klass
        self.new_teacher(smith_name)
        proxied = Server(BINARY, self.store, extra=["--behind-proxy"])
        proxied.start()
        try:
            def sign_in(address, name, password):
                return Client(proxied).request("POST", "/api/teacher/signin", {"name": name, "password": password},
                                               headers={"X-Forwarded-For": address})[0]
            # Twenty wrong passwords for her name, two from each of ten computers: then not even hers.
            answers = [sign_in(f"192.0.2.{k // 2}", smith_name.upper(), "guess") for k in range(20)]
            self.assertEqual(answers, [403] * 20)
            self.assertEqual(sign_in("198.51.100.1", smith_name, "a teacher's password"), 429)
            self.assertEqual(sign_in("198.51.100.1", "admin", PASSWORD), 200)  # another teacher signs in
        finally:
            proxied.stop()

    def test_a_roster_is_shown_before_the_class_is_made(self):
        roster = "Surname\tFirst name\tForm\nLovelace\tAda\t7b\nLi\tBo\t7b\n"
        status, answer, _ = self.teacher.request("POST", "/api/teacher/classes",
                                                 {"name": self.klass, "roster": roster, "preview": True})
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer["names"], ["Ada Lovelace", "Bo Li"])
        self.assertTrue(any("Form" in note for note in answer["notes"]), answer["notes"])
        self.assertEqual(self.teacher.request("GET", f"/api/teacher/classes/{self.klass}")[0], 404)  # nothing made
        status, answer, _ = self.teacher.request("POST", "/api/teacher/classes", {"name": self.klass, "roster": "Ada\nada"})
        self.assertEqual(status, 400)
        self.assertIn("twice", answer["error"])


class TermsPostgres(Terms):
    store_kind = "postgres"


class Upgrade(unittest.TestCase):
    """A database of the release before teachers had names: its one password is the administrator's."""

    def test_the_one_password_of_before_signs_the_administrator_in(self):
        import sqlite3
        folder = tempfile.mkdtemp(prefix="tutor-server-old-")
        try:
            # The password's hash as the server writes it, taken from a database of today.
            fresh = tempfile.mkdtemp(prefix="tutor-server-fresh-")
            Server(BINARY, ["--data", fresh]).init()
            with sqlite3.connect(os.path.join(fresh, "tutor-server.sqlite")) as db:
                (hashed,) = db.execute("SELECT password_hash FROM teachers").fetchone()
            shutil.rmtree(fresh)
            with sqlite3.connect(os.path.join(folder, "tutor-server.sqlite")) as db:
                db.executescript(OLD_SCHEMA)
                db.execute("INSERT INTO settings VALUES ('teacher', ?)", (hashed,))
                db.execute("INSERT INTO settings VALUES ('schema steps', '2')")
                db.execute("INSERT INTO classes (name) VALUES ('7b')")
                db.execute("INSERT INTO pupils (class_id, name, code) VALUES (1, 'Ada', 'abcdef')")
                db.execute("INSERT INTO sessions VALUES ('old', 'teacher', 0, 0, 'csrf', 99999999999)")
            server = Server(BINARY, ["--data", folder])
            server.start()
            try:
                teacher = Client(server)
                self.assertEqual(teacher.teacher_sign_in()[0], 200)
                self.assertEqual(teacher.request("GET", "/api/teacher/classes")[1]["classes"], ["7b"])
                self.assertTrue(teacher.request("GET", "/api/teacher/me")[1]["administrator"])
                self.assertEqual(Client(server).pupil_sign_in("7b", "Ada", "abcdef")[0], 200)
            finally:
                server.stop()
        finally:
            shutil.rmtree(folder, ignore_errors=True)


# The schema of 1.1.0, before teachers had names.
OLD_SCHEMA = """
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE classes (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);
CREATE TABLE pupils (id INTEGER PRIMARY KEY AUTOINCREMENT, class_id BIGINT NOT NULL REFERENCES classes(id),
  name TEXT NOT NULL, code TEXT NOT NULL, UNIQUE (class_id, name));
CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, class_id BIGINT NOT NULL,
  pupil_id BIGINT NOT NULL, csrf TEXT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE score_tables (id INTEGER PRIMARY KEY AUTOINCREMENT, class_id BIGINT NOT NULL REFERENCES classes(id),
  generation BIGINT NOT NULL, version BIGINT NOT NULL, bytes TEXT NOT NULL, accounts TEXT NOT NULL,
  is_current INTEGER NOT NULL);
CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, class_id BIGINT NOT NULL REFERENCES classes(id),
  account TEXT NOT NULL, date TEXT NOT NULL, time TEXT NOT NULL, name TEXT NOT NULL, right_answers INTEGER NOT NULL,
  score INTEGER NOT NULL, seconds INTEGER NOT NULL, kind TEXT NOT NULL, item INTEGER NOT NULL, asked INTEGER NOT NULL,
  helps INTEGER NOT NULL, ended TEXT NOT NULL, line_id TEXT);
CREATE TABLE signin_failures (scope TEXT NOT NULL, key TEXT NOT NULL, at_ms BIGINT NOT NULL);
"""


class TwoServersOnePostgres(unittest.TestCase):
    def test_two_servers_serve_one_class_table(self):
        address = postgres_address()
        self.assertIsNotNone(address)
        first, second = Server(BINARY, ["--database", address]), Server(BINARY, ["--database", address])
        first.init()
        first.start()
        second.start()
        try:
            teacher = Client(first)
            self.assertEqual(teacher.teacher_sign_in()[0], 200)
            klass = f"two{os.getpid()}"
            names = [f"P{k}" for k in range(10)]
            status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": klass, "roster": "\n".join(names)})
            allow_away_results(teacher, klass)
            codes = {p["name"]: p["code"] for p in answer["pupils"]}
            clients = []
            for k, name in enumerate(names):
                client = Client(first if k % 2 else second)
                self.assertEqual(client.pupil_sign_in(klass, name, codes[name])[0], 200)
                clients.append(client)
            threads = [threading.Thread(target=lambda k=k: [clients[k].play(f"P{k}g{g}", 878 + 2 * (k * 3 + g))
                                                            for g in range(3)]) for k in range(10)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            for server in (first, second):
                reader = Client(server)
                reader.pupil_sign_in(klass, "P0", codes["P0"])
                self.assertEqual([s for _, s in entries(reader.table()[1])],
                                 sorted([878 + 2 * (k * 3 + g) for k in range(10) for g in range(3)], reverse=True)[:10])
        finally:
            first.stop()
            second.stop()

    def test_two_servers_count_wrong_codes_together(self):
        address = postgres_address()
        self.assertIsNotNone(address)
        # Behind a proxy, as a school's would be: the failures count for an
        # address of this test's own, not for the other cases' 127.0.0.1 on
        # the shared database.
        first, second = [Server(BINARY, ["--database", address], extra=["--behind-proxy"]) for _ in range(2)]
        first.init()
        first.start()
        second.start()
        pid = os.getpid()
        guesser = {"X-Forwarded-For": f"10.{pid >> 16 & 255}.{pid >> 8 & 255}.{pid & 255}"}

        def sign_in(server, path, body):
            return Client(server).request("POST", path, body, headers=guesser)[0]

        try:
            teacher = Client(first)
            self.assertEqual(teacher.teacher_sign_in()[0], 200)
            klass = f"limit{pid}"
            status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": klass, "roster": "Ada"})
            code = answer["pupils"][0]["code"]
            # Ten wrong codes for one name, five at each server: both refuse
            # the name then, from any address, until the teacher unlocks it
            # on either.
            pupil = f"/api/classes/{first.link(klass)}/signin"
            answers = [sign_in(first if k % 2 else second, pupil, {"name": "Ada", "code": "aaaaaa"}) for k in range(10)]
            self.assertEqual(answers, [403] * 10)
            for server in (first, second):
                self.assertEqual(sign_in(server, pupil, {"name": "Ada", "code": code}), 429)
            self.assertEqual(Client(second).pupil_sign_in(klass, "Ada", code)[0], 429)  # another address
            ada_id = teacher.request("GET", f"/api/teacher/classes/{klass}")[1]["pupils"][0]["id"]
            self.assertEqual(teacher.request("POST", f"/api/teacher/classes/{klass}/pupils/{ada_id}/unlock")[0], 200)
            self.assertEqual(Client(second).pupil_sign_in(klass, "Ada", code)[0], 200)
            # The teacher's password likewise: five wrong, three here and two there.
            answers = [sign_in(first if k < 3 else second, "/api/teacher/signin", {"name": "admin", "password": "guess"})
                       for k in range(5)]
            self.assertEqual(answers, [403] * 5)
            self.assertEqual(sign_in(first, "/api/teacher/signin", {"name": "admin", "password": PASSWORD}), 429)
            self.assertEqual(Client(first).teacher_sign_in()[0], 200)
        finally:
            first.stop()
            second.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
