#!/usr/bin/env python3
"""A district's safety: two tutor-servers through a private pgbouncer on one PostgreSQL, one
killed with -9 while its pupils send results; its pupils go to the other and send again what was
not answered, and every answered result is stored once.

    TUTOR_SERVER=build/server/tutor-server TUTOR_TEST_POSTGRES=<state file> test_district.py
"""
import http.client
import os
import random
import signal
import threading
import unittest
import uuid

from district import District
from server_driver import Client, allow_away_results, game_line

BINARY = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")
PUPILS = 12
RESULTS = 8  # each pupil's, games and exercises' runs alternately
KILL_AFTER = 30  # answered results, of the 96, before the first server is killed


class District2(unittest.TestCase):
    def setUp(self):
        state = os.environ.get("TUTOR_TEST_POSTGRES")
        self.assertTrue(state and os.path.exists(state), "no PostgreSQL cluster (ctest's fixture starts one)")
        self.district = District(os.path.abspath(BINARY), state, f"district_{os.getpid()}", servers=2).start()
        self.addCleanup(self.district.stop)

    def test_a_server_killed_while_results_come_loses_and_doubles_none(self):
        first, second = self.district.servers
        teacher = Client(first)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        names = [f"Pupil{k}" for k in range(PUPILS)]
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "d", "roster": "\n".join(names)})
        self.assertEqual(status, 201, answer)
        codes = {p["name"]: p["code"] for p in answer["pupils"]}
        allow_away_results(teacher, "d")  # made-up games, not games the server issued
        second.link("d")
        status, table, _ = teacher.request("GET", "/api/teacher/classes/d/table")
        self.assertEqual(status, 200, table)
        first_scores = [e["score"] for e in table["entries"]]  # the table a class starts with
        pupils = []
        for k, name in enumerate(names):  # half on each server, as a load balancer spreads them
            client = Client(first if k % 2 == 0 else second)
            self.assertEqual(client.pupil_sign_in("d", name, codes[name])[0], 200)
            pupils.append(client)

        lock, answered, moved, errors = threading.Lock(), [], [], []
        killed = threading.Event()
        enough = threading.Event()

        def send(client, method, path, body):
            """Sends until answered, going to the other server when this one gives no answer."""
            while True:
                try:
                    return client.request(method, path, body)[:2]
                except (OSError, http.client.HTTPException) as error:
                    if not killed.is_set() or client.server is second:
                        raise AssertionError(f"no answer from a server that was not killed: {error!r}")
                    with lock:
                        moved.append(client.server.port)
                    client.server = second

        def pupil(k):
            try:
                play(k)
            except Exception as error:  # told to the test's thread below
                with lock:
                    errors.append(f"{names[k]}: {error!r}")
                enough.set()

        def play(k):
            client, name = pupils[k], names[k]
            for n in range(RESULTS):
                line_id = uuid.uuid4().hex
                if n % 2 == 0:
                    score = random.randrange(630, 939, 2)
                    status, body = send(client, "POST", "/api/results", {"id": line_id, "line": game_line(name, score)})
                    record = ("game", line_id, name, score)
                else:
                    line = '2026-12-25,10:00:00,"",4,,41,exercise,4,4,0,"",finished\n'
                    status, body = send(client, "POST", "/api/records", {"lines": [{"id": line_id, "line": line}]})
                    record = ("exercise", line_id, name, None)
                if status != 200:
                    raise AssertionError(f"{status} {body}")
                with lock:
                    answered.append(record)
                    if len(answered) >= KILL_AFTER:
                        enough.set()

        threads = [threading.Thread(target=pupil, args=(k,)) for k in range(PUPILS)]
        for thread in threads:
            thread.start()
        enough.wait(120)
        killed.set()
        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        for thread in threads:
            thread.join(120)
        self.assertFalse(any(thread.is_alive() for thread in threads))
        self.assertEqual(errors, [])
        self.assertEqual(len(answered), PUPILS * RESULTS)
        # The first server's pupils all came to the second, and it served them.
        self.assertTrue(all(port == first.port for port in moved) and moved)

        # Every answered result's line in the database once, and no line but those.
        stored = {row[0]: int(row[1]) for row in self.district.query(
            "SELECT line_id, count(*) FROM records WHERE line_id IS NOT NULL GROUP BY line_id")}
        self.assertEqual(stored, {line_id: 1 for _, line_id, _, _ in answered})

        # The class's table: the best ten of the table it began with and the answered games, each
        # game once, credited to its pupil.
        reader = Client(second)
        self.assertEqual(reader.teacher_sign_in()[0], 200)
        status, table, _ = reader.request("GET", "/api/teacher/classes/d/table")
        self.assertEqual(status, 200, table)
        games = [(name, score) for kind, _, name, score in answered if kind == "game"]
        self.assertEqual([e["score"] for e in table["entries"]],
                         sorted(first_scores + [score for _, score in games], reverse=True)[:10])
        shown = [(e["account"], e["score"]) for e in table["entries"] if e["account"]]
        self.assertTrue(shown)
        for entry in shown:
            self.assertLessEqual(shown.count(entry), games.count(entry), entry)

if __name__ == "__main__":
    unittest.main()
