#!/usr/bin/env python3
"""The teacher's live class on the real server: the event stream of a class
says "ready", then "change" when a pupil's game or exercise is stored, on
this server or on another of the same PostgreSQL; it is the class's own
teacher's alone.

    TUTOR_SERVER=build/server/tutor-server TUTOR_TEST_POSTGRES=<state file> test_events.py
"""
import http.client
import json
import os
import queue
import subprocess
import threading
import unittest

from server_driver import Client, Server, allow_away_results
from test_server import BINARY, ServerCase, postgres_address


class EventStream:
    """The events of one open stream, read on a thread of their own."""

    def __init__(self, client, path):
        self.connection = http.client.HTTPConnection("127.0.0.1", client.server.port, timeout=30)
        headers = {"Accept": "text/event-stream"}
        if client.cookie:
            headers["Cookie"] = client.cookie
        self.connection.request("GET", path, headers=headers)
        self.response = self.connection.getresponse()
        self.events = queue.Queue()
        if self.response.status == 200:
            threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        kind, data = None, None
        try:
            for raw in self.response:
                line = raw.decode().rstrip("\r\n")
                if line.startswith("event: "):
                    kind = line[7:]
                elif line.startswith("data: "):
                    data = json.loads(line[6:])
                elif line == "" and kind:
                    self.events.put((kind, data))
                    kind, data = None, None
        except (OSError, ValueError):
            pass
        self.events.put(("closed", None))

    def next(self, timeout=10):
        return self.events.get(timeout=timeout)

    def close(self):
        self.connection.close()


class LiveEvents(ServerCase):
    def open(self, client, klass=None):
        stream = EventStream(client, f"/api/teacher/classes/{klass or self.klass}/events")
        self.addCleanup(stream.close)
        return stream

    def test_a_game_and_an_exercise_stored_are_told_to_the_teacher(self):
        codes = self.make_class(["Ada", "Bo"])
        stream = self.open(self.teacher)
        self.assertEqual(stream.response.getheader("Content-Type"), "text/event-stream")
        kind, ready = stream.next()
        self.assertEqual((kind, ready["class"]), ("ready", self.klass))
        ada = self.pupil("Ada", codes)
        self.assertEqual(ada.play("Ada", 700), 200)
        kind, change = stream.next()
        self.assertEqual(kind, "change")
        self.assertNotEqual(change["mark"], ready["mark"])
        # An exercise's record line alone (no table written) is a change too.
        line = '2026-12-25,10:05:00,"",3,,41,exercise,7,4,2,"",finished\n'
        bo = self.pupil("Bo", codes)
        status, answer, _ = bo.request("POST", "/api/records", {"lines": [line]})
        self.assertEqual(status, 200, answer)
        kind, again = stream.next()
        self.assertEqual(kind, "change")
        self.assertNotEqual(again["mark"], change["mark"])
        # Nothing stored, nothing told.
        with self.assertRaises(queue.Empty):
            stream.next(timeout=2)

    def test_the_stream_is_the_classs_own_teachers_alone(self):
        self.make_class(["Ada"])
        self.assertEqual(self.open(Client(self.server)).response.status, 401)
        self.assertEqual(self.open(self.teacher, "no_such_class").response.status, 404)

    def test_a_server_stopping_ends_the_stream(self):
        self.make_class(["Ada"])
        stream = self.open(self.teacher)
        self.assertEqual(stream.next()[0], "ready")
        self.server.stop()
        self.assertEqual(stream.next()[0], "closed")
        self.assertIn("tutor-server stopped", self.server.read_log())


class LiveEventsTwoServers(unittest.TestCase):
    def test_a_game_stored_through_another_server_is_told(self):
        address = postgres_address()
        self.assertIsNotNone(address, "no PostgreSQL cluster (ctest's fixture starts one)")
        # A database of its own: --init on the shared one would forget the other tests' wrong passwords.
        db = f"live{os.getpid()}"
        subprocess.run((["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []) +
                       ["psql", "-h", address.split("host=")[1], "-U", "tutor", "-d", "postgres", "-q", "-c",
                        f"CREATE DATABASE {db}"], check=True)
        address = address.replace("/tutor?", f"/{db}?")
        first, second = Server(BINARY, ["--database", address]), Server(BINARY, ["--database", address])
        first.init()
        for server in (first, second):
            server.start()
            self.addCleanup(server.stop)
        teacher = Client(first)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        klass = "live_two_%d" % id(self)
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": klass, "roster": "Ada"})
        self.assertEqual(status, 201, answer)
        allow_away_results(teacher, klass)
        code = answer["pupils"][0]["code"]
        stream = EventStream(teacher, f"/api/teacher/classes/{klass}/events")
        self.addCleanup(stream.close)
        self.assertEqual(stream.next()[0], "ready")
        ada = Client(second)
        self.assertEqual(ada.pupil_sign_in(klass, "Ada", code)[0], 200)
        self.assertEqual(ada.play("Ada", 650), 200)
        self.assertEqual(stream.next()[0], "change")


if __name__ == "__main__":
    unittest.main(verbosity=2)
