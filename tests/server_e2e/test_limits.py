#!/usr/bin/env python3
"""The real tutor-server against a pupil with a script: heads sent slowly,
bodies too large (announced or streamed), a Content-Length that lies, too
many connections, plain http on the https port, a database that does not
answer. Behaviours, not speeds: what is refused, what is closed, and that
the others are still answered.

    TUTOR_SERVER=build/server/tutor-server test_limits.py
"""
import os
import shutil
import socket
import sqlite3
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from server_driver import Client, Server, postgres_address, psql_command

BINARY = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def first_line(sock):
    """The status line of the answer on `sock`, or b"" when it closed without one."""
    data = b""
    try:
        while b"\r\n" not in data:
            got = sock.recv(4096)
            if not got:
                break
            data += got
    except (ConnectionResetError, socket.timeout):
        pass
    return data.split(b"\r\n")[0]


def closed_without_answer(sock):
    """True when the server closes `sock` sending nothing more."""
    try:
        return sock.recv(4096) == b""
    except ConnectionResetError:
        return True


class LimitCase(unittest.TestCase):
    extra = ()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tutor-server-limits-")
        self.server = Server(BINARY, ["--data", self.folder], extra=self.extra)
        self.server.init()
        self.server.start()
        self.sockets = []

    def tearDown(self):
        for s in self.sockets:
            s.close()
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def connect(self, source="127.0.0.1"):
        s = socket.create_connection(("127.0.0.1", self.server.port), timeout=20, source_address=(source, 0))
        self.sockets.append(s)
        return s

    def answered(self):
        """A teacher's ordinary request is answered."""
        status, _, _ = Client(self.server).request("GET", "/api/session")
        return status == 401


class Heads(LimitCase):
    extra = ("--header-timeout", "1")

    def test_a_head_sent_a_line_at_a_time_is_cut_off_while_the_others_are_answered(self):
        slow = [self.connect() for _ in range(100)]
        for s in slow:
            s.sendall(b"GET /api/session HTTP/1.1\r\n")
        cut = set()
        started = time.time()
        while len(cut) < len(slow) and time.time() - started < 15:
            self.assertTrue(self.answered(), "a pupil was not answered while heads dribbled in")
            for k, s in enumerate(slow):
                if k in cut:
                    continue
                try:
                    s.sendall(b"X-Dribble: a\r\n")
                except OSError:
                    cut.add(k)
            time.sleep(0.3)
        self.assertEqual(len(cut), len(slow), "slow heads were not cut off")

    def test_an_idle_kept_alive_connection_is_kept_past_the_head_time_and_then_served(self):
        s = self.connect()
        time.sleep(2)  # longer than --header-timeout, shorter than the idle time
        s.sendall(b"GET /api/session HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertIn(b" 401 ", first_line(s))

    def test_a_head_too_large_is_refused_431(self):
        s = self.connect()
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 40000 + b"\r\n\r\n")
        self.assertIn(b" 431 ", first_line(s))


class Bodies(LimitCase):
    extra = ("--body-timeout", "1")

    def test_a_chunked_body_past_the_limit_ends_the_connection_and_the_memory_stays(self):
        before = resident_kb(self.server.process.pid)
        s = self.connect()
        s.sendall(b"POST /api/teacher/signin HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  b"Transfer-Encoding: chunked\r\n\r\n")
        chunk = b"%x\r\n" % 65536 + b"{" * 65536 + b"\r\n"
        sent = 0
        with self.assertRaises(OSError):
            while sent < 300 << 20:
                s.sendall(chunk)
                sent += 65536
        self.assertLess(sent, 64 << 20, "the server read far past its limit")
        grown = resident_kb(self.server.process.pid) - before
        self.assertLess(grown, 8 * 1024, f"the server grew by {grown} KiB")
        self.assertTrue(self.answered())

    def test_an_announced_length_past_the_limit_is_refused_before_the_body(self):
        for path, length in (("/api/teacher/signin", 100 << 20), ("/api/teacher/signin", 64 * 1024 + 1),
                             ("/api/teacher/import", 4 * 1024 * 1024 + 1)):
            s = self.connect()
            s.sendall(f"POST {path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                      f"Content-Length: {length}\r\n\r\n".encode())
            self.assertIn(b" 413 ", first_line(s), (path, length))

    def test_a_body_shorter_than_announced_closes_the_connection_and_the_others_are_answered(self):
        s = self.connect()
        s.sendall(b"POST /api/teacher/signin HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  b"Content-Length: 50\r\n\r\n{}")
        self.assertTrue(self.answered())
        self.assertTrue(closed_without_answer(s))

    def test_a_body_within_the_limit_is_read_whole_and_answered(self):
        s = self.connect()
        body = b'{"name": "admin", "password": "' + b"x" * 900 + b'"}'
        s.sendall(b"POST /api/teacher/signin HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  b"Expect: 100-continue\r\nContent-Length: %d\r\n\r\n" % len(body))
        self.assertIn(b" 100 ", first_line(s))
        s.sendall(body)
        self.assertIn(b" 403 ", first_line(s))  # the password is wrong


class Connections(LimitCase):
    extra = ("--max-connections-per-address", "3", "--max-connections", "5")

    def test_connections_past_the_limits_per_address_and_in_all_are_refused_503(self):
        # The start's own probe from this address counts until the server has
        # seen it close: take the three once every one of them is answered.
        for _ in range(100):
            mine = [self.connect("127.0.0.1") for _ in range(3)]
            answers = []
            for s in mine:
                s.sendall(b"GET /api/session HTTP/1.1\r\nHost: x\r\n\r\n")
                answers.append(first_line(s))
            if all(b" 401 " in a for a in answers):
                break
            for s in mine:
                s.close()
            time.sleep(0.05)
        for a in answers:
            self.assertIn(b" 401 ", a)
        fourth = self.connect("127.0.0.1")
        self.assertIn(b" 503 ", first_line(fourth))
        others = [self.connect("127.0.0.2") for _ in range(2)]
        for s in others:
            s.sendall(b"GET /api/session HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertIn(b" 401 ", first_line(s))
        sixth = self.connect("127.0.0.3")
        self.assertIn(b" 503 ", first_line(sixth))
        # One closed makes room again, once the server has seen it close.
        mine[0].close()
        answers = []
        for _ in range(50):
            again = self.connect("127.0.0.1")
            again.sendall(b"GET /api/session HTTP/1.1\r\nHost: x\r\n\r\n")
            answers.append(first_line(again))
            if b" 401 " in answers[-1]:
                break
            time.sleep(0.1)
        self.assertIn(b" 401 ", answers[-1], answers)


class PlainOnTheTlsPort(unittest.TestCase):
    def test_plain_http_to_the_https_port_is_sent_to_https_and_https_is_served(self):
        folder = tempfile.mkdtemp(prefix="tutor-server-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=localhost", "-keyout", key, "-out", cert], check=True, capture_output=True)
        server = Server(BINARY, ["--data", os.path.join(folder, "data")], extra=("--tls-cert", cert, "--tls-key", key))
        server.init()
        server.start()
        self.addCleanup(server.stop)
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(b"GET /teacher?x=1 HTTP/1.1\r\nHost: school.example:%d\r\n\r\n" % server.port)
            answer = s.recv(4096)
        self.assertIn(b" 301 ", answer.split(b"\r\n")[0])
        self.assertIn(b"\r\nLocation: https://school.example:%d/teacher?x=1\r\n" % server.port, answer)
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.0\r\n\r\n")
            answer = s.recv(4096)
        self.assertIn(b" 400 ", answer.split(b"\r\n")[0])
        self.assertIn(b"https", answer.split(b"\r\n\r\n", 1)[1])
        context = ssl.create_default_context(cafile=cert)
        context.check_hostname = False
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as raw:
            with context.wrap_socket(raw, server_hostname="localhost") as s:
                s.sendall(b"GET /api/session HTTP/1.1\r\nHost: localhost\r\n\r\n")
                self.assertIn(b" 401 ", s.recv(4096).split(b"\r\n")[0])


class HungDatabase(LimitCase):
    extra = ("--worker-wait", "1", "--answer-timeout", "2")

    def test_a_database_locked_by_another_answers_503_in_seconds_and_the_server_serves_on(self):
        teacher = Client(self.server)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        holder = sqlite3.connect(os.path.join(self.folder, "tutor-server.sqlite"), timeout=1, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            results = []

            def make(k):
                started = time.time()
                status, _, _ = teacher.request("POST", "/api/teacher/classes", {"name": f"k{k}", "roster": "Ada"})
                results.append((status, time.time() - started))

            threads = [threading.Thread(target=make, args=(k,)) for k in range(20)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(60)
            self.assertEqual(sorted({status for status, _ in results}), [503], results)
            self.assertLess(max(seconds for _, seconds in results), 30, results)
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "after", "roster": "Ada"})
        self.assertEqual(status, 201, answer)


class HungPostgres(unittest.TestCase):
    """--statement-timeout on PostgreSQL: a table held by another's lock is answered 503 once a
    statement has waited that long, well before the default of 5 s, and the server serves on."""

    def test_a_shorter_statement_timeout_answers_503_while_the_lock_is_held(self):
        address = postgres_address()
        self.assertIsNotNone(address, "no PostgreSQL cluster (ctest's fixture starts one)")
        server = Server(BINARY, ["--database", address], extra=["--statement-timeout", "1"])
        server.init()
        server.start()
        holder = subprocess.Popen(psql_command(address) + ["-t", "-A"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            teacher = Client(server)
            self.assertEqual(teacher.teacher_sign_in()[0], 200)
            holder.stdin.write("BEGIN;\nLOCK TABLE classes IN ACCESS EXCLUSIVE MODE;\nSELECT 'held';\n")
            holder.stdin.flush()
            self.assertEqual(holder.stdout.readline().strip(), "held")
            started = time.monotonic()
            status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "held", "roster": "Ada"})
            waited = time.monotonic() - started
            self.assertEqual(status, 503, answer)
            self.assertLess(waited, 4.5)  # the default statement timeout (5 s) would still be waiting
            self.assertIsNone(holder.poll())  # answered while the lock was still held
            holder.communicate("ROLLBACK;\n", timeout=20)
            status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "held", "roster": "Ada"})
            self.assertEqual(status, 201, answer)
        finally:
            if holder.poll() is None:
                holder.kill()
                holder.wait()
            holder.stdout.close()
            server.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
