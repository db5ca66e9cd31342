#!/usr/bin/env python3
"""The class server as an admin runs it: --init's password rule and
questions, the configuration file, --backup while pupils play and
--restore, the database of the first release upgraded in place (SQLite and
the tests' PostgreSQL cluster), and a
server older than its database refused.

    TUTOR_SERVER=build/server/tutor-server TUTOR_TEST_POSTGRES=<state file> test_administration.py
"""
import os
import pty
import re
import select
import shutil
import sqlite3
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from server_driver import (PASSWORD, Client, Server, allow_away_results, entries, free_port, game_line, postgres_address,
                           psql_command)

BINARY = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def postgres_dump(dump):
    """The first release's SQLite dump as that release's PostgreSQL database holds the same: its key
    columns BIGSERIAL, each sequence where SQLite's counter was."""
    statements = []
    for line in dump.splitlines():
        if line.startswith(("--", "PRAGMA", "DELETE FROM sqlite_sequence")):
            continue
        counter = re.fullmatch(r"INSERT INTO sqlite_sequence VALUES\('(\w+)',(\d+)\);", line)
        if counter:
            statements.append(f"SELECT setval('{counter[1]}_id_seq', {counter[2]});")
            continue
        statements.append(line.replace("BEGIN TRANSACTION;", "BEGIN;")
                          .replace("INTEGER PRIMARY KEY AUTOINCREMENT", "BIGSERIAL PRIMARY KEY"))
    return "\n".join(statements) + "\n"


def run(*args, stdin=""):
    return subprocess.run([BINARY, *args], input=stdin, text=True, capture_output=True, timeout=60)


def on_terminal(args, answers):
    """Runs the server on a terminal of its own; `answers` is a list of
    (text awaited, line typed). Its whole output and exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(BINARY, [BINARY, *args])
    seen = b""

    def read_until(text, seconds=20):
        nonlocal seen
        deadline = time.time() + seconds
        while text.encode() not in seen and time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    break
        return text.encode() in seen

    for awaited, typed in answers:
        if not read_until(awaited):
            break
        os.write(fd, typed.encode() + b"\n")
    read_until("\0", 5)  # the rest, until it ends
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return seen.decode(errors="replace"), os.waitstatus_to_exitcode(status)


class Administration(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tutor-server-admin-")
        self.data = os.path.join(self.folder, "data")
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def serve(self, data=None, extra=()):
        server = Server(BINARY, ["--data", data or self.data], extra=extra)
        self.servers.append(server)
        return server.start()

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_init_says_the_rule_first_asks_before_replacing_and_reads_a_file(self):
        short = self.write("short", "seven77\n")
        done = run("--data", self.data, "--init", "--password-file", short)
        self.assertEqual(done.returncode, 1)
        self.assertIn("needs at least 8 characters", done.stderr)
        first = self.write("first", PASSWORD + "\n")
        self.assertEqual(run("--data", self.data, "--init", "--password-file", first).returncode, 0)
        # Set already: the same again is no fault, another is refused without --replace.
        self.assertEqual(run("--data", self.data, "--init", stdin=PASSWORD + "\n").returncode, 0)
        other = self.write("other", "another password\n")
        done = run("--data", self.data, "--init", "--password-file", other)
        self.assertEqual(done.returncode, 1)
        self.assertIn("--replace", done.stderr)
        # On a terminal: a no keeps it, and nothing is asked after it.
        output, code = on_terminal(["--data", self.data, "--init"], [("Replace it? [y/N]", "n")])
        self.assertEqual(code, 1, output)
        self.assertNotIn("password:", output)
        server = self.serve()
        self.assertEqual(Client(server).teacher_sign_in()[0], 200)
        server.stop()
        # A yes, then the rule before the question, then the password twice.
        output, code = on_terminal(["--data", self.data, "--init"],
                                   [("Replace it? [y/N]", "y"), ("password: ", "new password 2"),
                                    ("Once more: ", "new password 2")])
        self.assertEqual(code, 0, output)
        self.assertLess(output.index("needs at least 8 characters"), output.index("The teacher's password: "))
        self.assertEqual(run("--data", self.data, "--init", "--replace", "--password-file", "-",
                             stdin="from standard input\n").returncode, 0)
        server = self.serve()
        self.assertNotEqual(Client(server).teacher_sign_in("new password 2")[0], 200)
        self.assertEqual(Client(server).teacher_sign_in("from standard input")[0], 200)

    def test_the_configuration_file_gives_the_settings_and_the_command_line_wins(self):
        port = free_port()
        config = self.write("server.conf", f"# the school's server\nlisten = 127.0.0.1:{port}\n"
                                           f"data = {self.data}\n\nbehind-proxy = no\n")
        self.assertEqual(run("--config", config, "--init", stdin=PASSWORD + "\n").returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(self.data, "tutor-server.sqlite")))
        # The file alone: its address and its data.
        alone = subprocess.Popen([BINARY, "--config", config], stderr=subprocess.PIPE, text=True)
        try:
            probe = Server(BINARY, [])
            probe.port = port
            deadline = time.time() + 20
            while True:
                try:
                    if Client(probe).teacher_sign_in()[0] == 200:
                        break
                except OSError:
                    pass
                self.assertLess(time.time(), deadline, "the server of the file alone does not answer")
                time.sleep(0.1)
        finally:
            alone.terminate()
            self.assertEqual(alone.wait(timeout=20), 0)
        self.assertIn(f"127.0.0.1:{port}", alone.stderr.read())
        # Server.start adds a --listen of its own: the command line's wins over the file's.
        server = Server(BINARY, ["--config", config])
        self.servers.append(server)
        server.start()
        self.assertEqual(Client(server).teacher_sign_in()[0], 200)
        for text, fault in [("listen 127.0.0.1:1\n", "line 1: not a setting"),
                            ("# ok\nport = 8080\n", "line 2: no such setting: port"),
                            ("init = yes\n", "no such setting: init"),
                            ("behind-proxy = maybe\n", "yes or no"),
                            ("page =\n", "page has no value")]:
            done = run("--config", self.write("bad.conf", text), "--data", self.data)
            self.assertEqual(done.returncode, 2, text)
            self.assertIn(fault, done.stderr)
        self.assertIn("No such file", run("--config", os.path.join(self.folder, "none.conf")).stderr)

    def test_a_backup_made_while_pupils_play_is_whole_and_restores(self):
        self.assertEqual(run("--data", self.data, "--init", stdin=PASSWORD + "\n").returncode, 0)
        server = self.serve()
        teacher = Client(server)
        teacher.teacher_sign_in()
        names = [f"Pupil {k}" for k in range(6)]
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "7b", "roster": "\n".join(names)})
        self.assertEqual(status, 201, answer)
        allow_away_results(teacher, "7b")
        codes = {p["name"]: p["code"] for p in answer["pupils"]}
        stop = threading.Event()
        played, failures = [], []

        def play(name):
            pupil = Client(server)
            pupil.pupil_sign_in("7b", name, codes[name])
            k = 0
            while not stop.is_set():
                score = 630 + 2 * (k % 155)  # a score a game gives, above the default table's last, 580
                k += 1
                status = pupil.play(name, score)
                if status != 200:
                    failures.append(status)
                    return
                played.append(name)

        threads = [threading.Thread(target=play, args=(name,)) for name in names]
        for thread in threads:
            thread.start()
        backups = []
        try:
            while len(played) < 20 and not failures:
                time.sleep(0.05)
            for k in range(3):
                backup = os.path.join(self.folder, f"backup-{k}.sqlite")
                done = run("--data", self.data, "--backup", backup)
                self.assertEqual(done.returncode, 0, done.stderr)
                backups.append(backup)
        finally:
            stop.set()
            for thread in threads:
                thread.join()
        self.assertEqual(failures, [])
        for backup in backups:
            self.assertEqual(stat.S_IMODE(os.stat(backup).st_mode), 0o600)
            self.assertFalse(os.path.exists(backup + "-wal"))
            db = sqlite3.connect(backup)
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            self.assertEqual(db.execute("PRAGMA journal_mode").fetchone()[0], "delete")
            # One moment: each entry of the table has the record line written with it.
            table = bytes.fromhex(db.execute("SELECT bytes FROM score_tables WHERE is_current = 1").fetchone()[0])
            lines = set(db.execute("SELECT name, score FROM records").fetchall())
            played_entries = [(name, score) for name, score in entries(table) if name.startswith("Pupil")]
            self.assertGreater(len(played_entries), 0)
            for name, score in played_entries:
                self.assertIn((name, score), lines)
            db.close()
        # The last copy brought back into another folder serves that class.
        elsewhere = os.path.join(self.folder, "restored")
        done = run("--data", elsewhere, "--restore", backups[-1])
        self.assertEqual(done.returncode, 0, done.stderr)
        db = sqlite3.connect(backups[-1])
        kept = db.execute("SELECT count(*) FROM records").fetchone()[0]
        db.close()
        restored = self.serve(elsewhere)
        teacher = Client(restored)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        sheet = teacher.request("GET", "/api/teacher/classes/7b/records.csv")[1].decode()
        self.assertEqual(sheet.strip().count("\n"), kept)  # a heading and every line
        pupil = Client(restored)
        self.assertEqual(pupil.pupil_sign_in("7b", "Pupil 0", codes["Pupil 0"])[0], 200)
        # What is not a class server's database is refused, and the folder's stays.
        junk = self.write("junk.sqlite", "not a database at all\n" * 100)
        done = run("--data", elsewhere, "--restore", junk)
        self.assertEqual(done.returncode, 1)
        self.assertIn("junk.sqlite", done.stderr)
        other = os.path.join(self.folder, "other.sqlite")
        sqlite3.connect(other).execute("CREATE TABLE pupils (name TEXT)").connection.commit()
        self.assertIn("not a class server's database", run("--data", elsewhere, "--restore", other).stderr)
        self.assertEqual(Client(restored).teacher_sign_in()[0], 200)

    def load_first_release(self):
        os.makedirs(self.data)
        db = sqlite3.connect(os.path.join(self.data, "tutor-server.sqlite"))
        with open(os.path.join(FIXTURES, "release-1.1.0.sql"), encoding="utf-8") as f:
            db.executescript(f.read())
        db.close()

    def play_on_the_first_release(self, server):
        """The class of the first release's database served as it was, and a game sent twice under one id."""
        teacher = Client(server)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        ada = Client(server)
        self.assertEqual(ada.pupil_sign_in("7b", "Ada Lovelace", "nzudkk")[0], 200)
        table = entries(ada.table()[1])
        self.assertEqual(table[0], ("Ada Lovelace", 950))
        self.assertEqual(table[1], ("Newton    ", 900))  # 420 stayed out of the default table
        sheet = teacher.request("GET", "/api/teacher/classes/7b/records.csv")[1].decode()
        self.assertIn("Bjorn Aero", sheet)
        self.assertIn("exercise,7,4,2", sheet)
        # What came after: a line sent again under its id is stored once.
        line = game_line("Ada Lovelace", 860, "2027-01-04,09:00:00")
        for _ in range(2):
            status, answer, _ = ada.result(line, "upgrade-1")
            self.assertEqual(status, 200, answer)
        server.stop()

    def test_the_first_releases_database_is_upgraded_in_place(self):
        self.load_first_release()
        self.play_on_the_first_release(self.serve())
        db = sqlite3.connect(os.path.join(self.data, "tutor-server.sqlite"))
        self.assertEqual(db.execute("SELECT count(*) FROM records WHERE line_id = 'upgrade-1'").fetchone()[0], 1)
        self.assertEqual(db.execute("SELECT count(*) FROM records WHERE line_id IS NULL").fetchone()[0], 3)
        db.close()

    def test_the_first_releases_postgresql_database_is_upgraded_in_place(self):
        address = postgres_address()
        self.assertIsNotNone(address, "no PostgreSQL cluster (ctest's fixture starts one)")
        with open(os.path.join(FIXTURES, "release-1.1.0.sql"), encoding="utf-8") as f:
            dump = postgres_dump(f.read())
        subprocess.run(psql_command(address), input=dump, text=True, check=True, capture_output=True)
        server = Server(BINARY, ["--database", address])
        self.servers.append(server)
        self.play_on_the_first_release(server.start())

        def count(where):
            done = subprocess.run(psql_command(address) + ["-t", "-A", "-c", f"SELECT count(*) FROM records WHERE {where}"],
                                  text=True, check=True, capture_output=True)
            return int(done.stdout.strip())

        self.assertEqual(count("line_id = 'upgrade-1'"), 1)
        self.assertEqual(count("line_id IS NULL"), 3)
        # New rows take keys past the old ones: the sequences went on from the release's.
        self.assertEqual(count("id > 3"), 1)

    def test_a_server_older_than_its_database_refuses_to_start_and_to_restore_it(self):
        self.load_first_release()
        self.serve().stop()  # upgraded
        path = os.path.join(self.data, "tutor-server.sqlite")
        db = sqlite3.connect(path)
        db.execute("UPDATE settings SET value = '999' WHERE key = 'schema steps'")
        db.commit()
        db.close()
        newer = os.path.join(self.folder, "newer.sqlite")
        self.assertEqual(run("--data", self.data, "--backup", newer).returncode, 0)
        done = subprocess.run([BINARY, "--data", self.data, "--listen", f"127.0.0.1:{free_port()}"],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("upgraded by a newer tutor-server (schema step 999", done.stderr)
        done = run("--data", os.path.join(self.folder, "fresh"), "--restore", newer)
        self.assertEqual(done.returncode, 1)
        self.assertIn("made by a newer tutor-server", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "fresh", "tutor-server.sqlite")))


if __name__ == "__main__":
    unittest.main()
