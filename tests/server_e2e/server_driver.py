"""Drives the real tutor-server: a process on a free port, and clients that
speak its API as the page and the teacher's pages do (a cookie, the CSRF
token, JSON)."""
import glob
import http.client
import itertools
import json
import os
import signal
import socket
import subprocess
import tempfile
import time
import uuid

RECORD = 258
TABLE = RECORD * 10
PASSWORD = "correct horse battery"

_databases = itertools.count()


def psql_command(address):
    """psql on the tests' PostgreSQL cluster, on the database of `address` (postgres_address)."""
    psql = sorted(glob.glob("/usr/lib/postgresql/*/bin/psql"))[-1]
    return [psql, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", address]


def postgres_address():
    """A database of its own on the tests' PostgreSQL cluster, made for the caller: the cases run
    at once, and one case's --init, teachers or wrong passwords must not reach another's."""
    state = os.environ.get("TUTOR_TEST_POSTGRES")
    if not state or not os.path.exists(state):
        return None
    with open(state) as f:
        folder, shared = f.read().split("\n")[:2]
    name = "case_%d_%d" % (os.getpid(), next(_databases))
    psql = sorted(glob.glob("/usr/lib/postgresql/*/bin/psql"))[-1]
    subprocess.run([psql, "-h", folder, "-U", "tutor", "-d", "postgres", "-q", "-c", f"CREATE DATABASE {name}"],
                   check=True)
    return shared.replace("/tutor?", f"/{name}?")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def small_disk(size="8m"):
    """A folder on a tmpfs of its own (`size`), and the function that takes it
    away again; (None, reason) when none can be mounted (not root, or not
    allowed here)."""
    if os.geteuid() != 0:
        return None, "a small disk needs root to mount it"
    folder = tempfile.mkdtemp(prefix="tutor-small-disk-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", folder],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        return None, "no tmpfs could be mounted: " + mounted.stderr.strip()

    def remove():
        if subprocess.run(["umount", folder], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", folder], capture_output=True)
        os.rmdir(folder)

    return folder, remove


def fill_disk(folder):
    """Fills the disk under `folder` to its last byte with one file; its path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        for chunk in (1 << 20, 4096, 1):
            while True:
                try:
                    f.write(b"\0" * chunk)
                except OSError:
                    break
    return path


class Server:
    """One tutor-server process; `store` is ["--data", folder] or ["--database", url]."""

    def __init__(self, binary, store, page=None, extra=()):
        self.binary, self.store, self.page, self.extra = binary, store, page, list(extra)
        self.port = free_port()
        self.log_path = tempfile.mktemp(prefix="tutor-server-", suffix=".log")
        self.process = None
        self.links = {}

    def link(self, klass):
        """The class as its link names it, NAME-KEY (the teacher's API tells the key); the name
        alone for a class there is not."""
        if klass not in self.links:
            teacher = Client(self)
            teacher.teacher_sign_in()
            status, answer, _ = teacher.request("GET", f"/api/teacher/classes/{klass}")
            if status != 200:
                return klass
            self.links[klass] = f"{klass}-{answer['key']}"
        return self.links[klass]

    def init(self, password=PASSWORD):
        # One PostgreSQL serves many cases, so its administrator may be there already.
        done = subprocess.run([self.binary, *self.store, "--init", "--replace"], input=password + "\n", text=True,
                              capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr
        return done

    def start(self):
        args = [self.binary, *self.store, "--listen", f"127.0.0.1:{self.port}", *self.extra]
        if self.page:
            args += ["--page", self.page]
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=self.log)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return self
            except OSError:
                if self.process.poll() is not None:
                    raise AssertionError("tutor-server ended at start: " + self.read_log())
                time.sleep(0.05)
        raise AssertionError("tutor-server did not listen")

    def stop(self, sig=signal.SIGTERM):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(timeout=20)
        code = self.process.returncode if self.process else None
        if self.process:
            self.log.close()
        self.process = None
        return code

    def read_log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}{path}"


class Client:
    """A browser of its own: one cookie, the CSRF token it was given."""

    def __init__(self, server):
        self.server, self.cookie, self.csrf = server, None, None

    def request(self, method, path, body=None, headers=None, raw=None, csrf=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=30)
        all_headers = dict(headers or {})
        if self.cookie:
            all_headers["Cookie"] = self.cookie
        if csrf and self.csrf and method != "GET":
            all_headers.setdefault("X-CSRF-Token", self.csrf)
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
            all_headers.setdefault("Content-Type", "application/json")
        connection.request(method, path, body=data, headers=all_headers)
        response = connection.getresponse()
        payload = response.read()
        cookie = response.getheader("Set-Cookie")
        if cookie:
            self.cookie = cookie.split(";")[0]
            self.set_cookie = cookie
        connection.close()
        try:
            attachment = "attachment" in (response.getheader("Content-Disposition") or "")
            answer = json.loads(payload) if payload[:1] in (b"{", b"[") and not attachment else payload
        except ValueError:
            answer = payload
        return response.status, answer, response

    def teacher_sign_in(self, password=PASSWORD, name="admin"):
        status, answer, _ = self.request("POST", "/api/teacher/signin", {"name": name, "password": password})
        if status == 200:
            self.csrf = answer["csrf"]
        return status, answer

    def pupil_sign_in(self, klass, name, code):
        """Signs in through the class's link, as the codes sheet gives it."""
        status, answer, _ = self.request("POST", f"/api/classes/{self.server.link(klass)}/signin",
                                         {"name": name, "code": code})
        if status == 200:
            self.csrf = answer["csrf"]
        return status, answer

    def table(self):
        status, answer, _ = self.request("GET", "/api/table")
        assert status == 200, answer
        return answer["version"], bytes.fromhex(answer["bytes"])

    def result(self, line, line_id=None):
        """One result as every client sends it: its line with its id."""
        return self.request("POST", "/api/results", {"id": line_id or uuid.uuid4().hex, "line": line})

    def play(self, name, score, when="2026-12-25,10:00:00", line_id=None):
        """A finished game sent as its result; the server merges it into the table."""
        status, answer, _ = self.result(game_line(name, score, when), line_id)
        return status


def allow_away_results(teacher, klass, allowed=True):
    """Lets the class's table take games the server did not issue, such as
    the made-up lines of the tests that are about the table, not the games."""
    status, answer, _ = teacher.request("POST", f"/api/teacher/classes/{klass}/away-results", {"allowed": allowed})
    assert status == 200, answer


def game_line(name, score, when="2026-12-25,10:00:00"):
    """A finished game's record line as the game writes it: right answers and
    seconds that the game's formula (70 a right answer, 2 less a second,
    never below 45 a right answer) turns into `score`, in no less time than
    the fastest game takes (21 s)."""
    for right in range(14, 0, -1):
        twice = 70 * right - score
        if twice >= 2 * 21 and twice % 2 == 0 and score >= 45 * right:
            return f'{when},"{name}",{right},{score},{twice // 2},game,,14,0,"",finished\n'
    raise ValueError(f"no game gives {score} points")


def entries(table):
    """(name, score) of the ten records."""
    out = []
    for k in range(10):
        record = table[k * RECORD:(k + 1) * RECORD]
        out.append((record[3:3 + record[2]].decode("cp437"), record[0] | record[1] << 8))
    return out


def merge(table, name, score):
    """The game's merge: before the first lower score, the last one out."""
    records = [table[k * RECORD:(k + 1) * RECORD] for k in range(10)]
    for k, record in enumerate(records):
        if score > (record[0] | record[1] << 8):
            fresh = bytearray(RECORD)
            fresh[0], fresh[1] = score & 0xFF, score >> 8
            encoded = name.encode("cp437")
            fresh[2] = len(encoded)
            fresh[3:3 + len(encoded)] = encoded
            records.insert(k, bytes(fresh))
            return b"".join(records[:10])
    return table
