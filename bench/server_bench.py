#!/usr/bin/env python3
"""Simulated pupils against a real tutor-server on the loopback; prints figures, passes nothing.

    bench/server_bench.py [--server build/server/tutor-server] [--parts schedule,burst,idle,slow]
                          [--pupils 1000,10000] [--seconds 60] [--browsers 2000] [--idle 10000]
                          [--postgres]   (also on a private PostgreSQL cluster with fsync on)

Every simulated pupil, and every browser, has a connection of its own, kept alive, as a browser
keeps one: no requests of many pupils share a connection.

- schedule: classes of 30 arrive as a class does, their pupils within 10 s (sign in, read the top
  ten), many classes at once (every class begins within the first third of the run); then each
  pupil reads the top ten every 10 s, sends an exercise's record line a minute and finishes a game
  every five minutes (sent once as its result: the server merges it into the table).
- burst: --browsers browsers (their pupils signed in before) open at once, each on its own new
  connection: the session, then the top ten.
- idle: --idle connections opened, each sends one request and is then kept open and idle; the
  server's memory is read, and one more pupil's requests are timed meanwhile.
- slow: one pupil's requests timed alone, then again while 100 connections send a request's head
  one line a second.

Reported: latency of each request from its send to its answer (p50, p99, max), requests done of
offered, failures, and the server's resident memory from /proc (now and peak).
"""
import argparse
import asyncio
import json
import multiprocessing
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "server_e2e"))
from server_driver import PASSWORD, Client, Server, allow_away_results  # noqa: E402

CLASS_SIZE = 30


def problems_per_run():
    """Each exercise's problems in a run, as the record's rules have them (record/record_line.h): a
    finished run's line answers all of them, or the server refuses it."""
    with open(os.path.join(HERE, "..", "record", "record_line.h")) as f:
        found = re.search(r"problems_per_run\[[^]]*\] = \{([0-9, ]+)\}", f.read())
    return [int(n) for n in found.group(1).split(",")]


PROBLEMS = problems_per_run()


def exercise_line():
    """A finished exercise's run: some right of all its problems, with a help."""
    item = random.randint(1, len(PROBLEMS) - 1)
    asked = PROBLEMS[item]
    return f'2026-12-25,10:00:00,"",{random.randint(0, asked)},,41,exercise,{item},{asked},1,"",finished\n'


FAILED = []  # the failures of every run by kind, printed under the table
CLIENTS = 8  # client processes: one event loop alone cannot keep up with 10,000 pupils


def more_files():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


class Connection:
    """One pupil's (or browser's) own kept-alive connection."""

    def __init__(self, port):
        self.port, self.reader, self.writer = port, None, None
        self.cookie, self.csrf = "", None

    async def open(self):
        self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port)

    async def request(self, method, path, body=None):
        if self.writer is None:
            await self.open()
        data = json.dumps(body).encode() if body is not None else b""
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: {len(data)}\r\n"
        if self.cookie:
            head += f"Cookie: {self.cookie}\r\n"
        if body is not None:
            head += "Content-Type: application/json\r\n"
        if self.csrf and method != "GET":
            head += f"X-CSRF-Token: {self.csrf}\r\n"
        self.writer.write(head.encode() + b"\r\n" + data)
        status_line = await self.reader.readline()
        if not status_line:
            raise ConnectionError("closed")
        length, cookie = 0, None
        while True:
            line = await self.reader.readline()
            if line in (b"\r\n", b""):
                break
            name, _, value = line.decode().partition(":")
            if name.lower() == "content-length":
                length = int(value)
            elif name.lower() == "set-cookie":
                cookie = value.strip().split(";")[0]
        payload = await self.reader.readexactly(length)
        if cookie:
            self.cookie = cookie
        return int(status_line.split()[1]), payload


def route_of(path):
    """A request's path with its class named as the route names it."""
    parts = path.split("/")
    return "/".join("NAME" if k == 3 and parts[2] == "classes" else part for k, part in enumerate(parts)) \
        if len(parts) > 3 else path


class Tally:
    def __init__(self):
        self.latencies, self.failures, self.conflicts, self.offered = [], 0, 0, 0
        self.kinds = {}  # "METHOD route: what" -> how many

    def failed(self, method, path, what):
        self.failures += 1
        key = f"{method} {route_of(path)}: {what}"
        self.kinds[key] = self.kinds.get(key, 0) + 1

    async def call(self, connection, method, path, body=None):
        self.offered += 1
        start = time.perf_counter()
        try:
            status, payload = await connection.request(method, path, body)
        except (OSError, asyncio.IncompleteReadError, ConnectionError, ValueError, IndexError) as error:
            connection.writer = None
            self.failed(method, path, f"no answer ({type(error).__name__})")
            return 0, b""
        self.latencies.append(time.perf_counter() - start)
        if status == 409:
            self.conflicts += 1
        elif status >= 400:
            self.refused(method, path, status, payload)
        return status, payload

    def refused(self, method, path, status, payload):
        """A failure by its status and the reason the server gave."""
        try:
            reason = json.loads(payload)["error"]
        except (ValueError, KeyError, TypeError):
            reason = payload[:60].decode(errors="replace")
        self.failed(method, path, f"{status} {reason}")

    def merge_from(self, other):
        self.latencies += other["latencies"]
        self.failures += other["failures"]
        self.conflicts += other["conflicts"]
        self.offered += other["offered"]
        for key, count in other["kinds"].items():
            self.kinds[key] = self.kinds.get(key, 0) + count

    def out(self):
        return {"latencies": self.latencies, "failures": self.failures, "conflicts": self.conflicts,
                "offered": self.offered, "kinds": self.kinds}

    def failure_lines(self, label):
        """The failures by kind, most first, under the table."""
        return [f"    {label}: {count} × {key}" for key, count in sorted(self.kinds.items(), key=lambda kv: -kv[1])]


async def sign_in(tally, connection, pupil):
    status, payload = await tally.call(connection, "POST", f"/api/classes/{pupil['class']}/signin",
                                       {"name": pupil["name"], "code": pupil["code"]})
    if status == 200:
        connection.csrf = json.loads(payload)["csrf"]
    return status


async def play_game(tally, connection, name):
    """A finished game: 14 right in some seconds, scored as the game scores it, sent once as its
    result (the server merges it into the table)."""
    seconds = random.randint(21, 175)  # no game is faster
    line = f'2026-12-25,10:00:00,"{name}",14,{980 - 2 * seconds},{seconds},game,,14,0,"",finished\n'
    await tally.call(connection, "POST", "/api/results", {"id": uuid.uuid4().hex, "line": line})


async def pupil_life(tally, port, pupil, arrive, until):
    """Arrives at `arrive` (sign in, read the table), then plays to the schedule until `until`."""
    await asyncio.sleep(max(0, arrive - time.monotonic()))
    connection = Connection(port)
    try:
        await connection.open()
    except OSError as error:
        tally.failed("connect", "", type(error).__name__)
        return
    if await sign_in(tally, connection, pupil) != 200:
        return
    await tally.call(connection, "GET", "/api/table")
    name = pupil["name"].replace(" ", "")[:20]
    now = time.monotonic()
    next_read, next_record, next_game = now + random.uniform(0, 10), now + random.uniform(0, 60), \
        now + random.uniform(0, 300)
    while True:
        at = min(next_read, next_record, next_game)
        if at >= until:
            break
        await asyncio.sleep(max(0, at - time.monotonic()))
        if at == next_read:
            await tally.call(connection, "GET", "/api/table")
            next_read += 10
        elif at == next_record:
            await tally.call(connection, "POST", "/api/records", {"lines": [exercise_line()]})
            next_record += 60
        else:
            await play_game(tally, connection, name)
            next_game += 300
    if connection.writer:
        connection.writer.close()


def schedule_part(job):
    more_files()
    port, pupils, start_wall, seconds = job
    offset = time.monotonic() - time.time()

    async def go():
        tally = Tally()
        until = start_wall + offset + seconds
        await asyncio.gather(*(pupil_life(tally, port, p, start_wall + p["arrive"] + offset, until) for p in pupils))
        return tally.out()

    return asyncio.run(go())


async def one_browser(tally, port, pupil, gate):
    """A pupil's browser opened again (signed in before): its session, then the top ten."""
    connection = Connection(port)
    connection.cookie, connection.csrf = pupil["cookie"], pupil["csrf"]
    await gate.wait()
    try:
        await connection.open()
    except OSError as error:
        tally.failed("connect", "", type(error).__name__)
        return
    if (await tally.call(connection, "GET", "/api/session"))[0] == 200:
        await tally.call(connection, "GET", "/api/table")
    connection.writer.close()


def signed_in(port, people):
    """Each of `people` signed in (50 at a time): their cookie and CSRF token added."""

    async def one(pupil, gate):
        async with gate:
            connection, tally = Connection(port), Tally()
            assert await sign_in(tally, connection, pupil) == 200
            pupil["cookie"], pupil["csrf"] = connection.cookie, connection.csrf
            connection.writer.close()

    async def go():
        gate = asyncio.Semaphore(50)
        await asyncio.gather(*(one(p, gate) for p in people))

    asyncio.run(go())
    return people


def burst_part(job):
    more_files()
    port, pupils, start_wall = job

    async def go():
        tally, gate = Tally(), asyncio.Event()
        tasks = [asyncio.ensure_future(one_browser(tally, port, p, gate)) for p in pupils]
        await asyncio.sleep(max(0, start_wall - time.time()))
        gate.set()
        await asyncio.gather(*tasks)
        return tally.out()

    return asyncio.run(go())


def idle_part(job):
    """Opens connections, one request each, and keeps them until told through the file."""
    more_files()
    port, count, ready_file, stop_file = job

    async def go():
        connections, tally = [], Tally()
        for k in range(count):
            connection = Connection(port)
            try:
                await connection.open()
                await tally.call(connection, "GET", "/api/session")
                connections.append(connection)
            except OSError as error:
                tally.failed("connect", "", type(error).__name__)
        with open(ready_file, "a") as f:
            f.write(f"{len(connections)}\n")
        while not os.path.exists(stop_file):
            await asyncio.sleep(0.2)
        alive = 0
        for connection in connections:
            try:
                status, _ = await connection.request("GET", "/api/session")
                alive += status == 401
            except (OSError, ConnectionError, asyncio.IncompleteReadError):
                pass
        return alive, tally.failures

    return asyncio.run(go())


def memory_mb(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                figures[key] = int(value.split()[0]) / 1024
    return figures


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def figures(tally):
    lat = tally.latencies
    return (f"{percentile(lat, 0.5) * 1000:.2f} | {percentile(lat, 0.99) * 1000:.2f} | "
            f"{(max(lat) if lat else float('nan')) * 1000:.1f}")


def make_classes(server, pupils, prefix):
    teacher = Client(server)
    assert teacher.teacher_sign_in()[0] == 200
    people = []
    for c in range((pupils + CLASS_SIZE - 1) // CLASS_SIZE):
        names = [f"Pupil {c} {k}" for k in range(min(CLASS_SIZE, pupils - c * CLASS_SIZE))]
        klass = f"{prefix}{c}"
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": klass, "roster": "\n".join(names)})
        assert status == 201, answer
        # The made-up games of the simulated pupils are played without a game the server issued.
        allow_away_results(teacher, klass)
        # NAME-KEY: the pupils sign in at the class's link
        link = f"{klass}-{teacher.request('GET', f'/api/teacher/classes/{klass}')[1]['key']}"
        people += [{"class": link, "name": p["name"], "code": p["code"], "class_index": c} for p in answer["pupils"]]
    return people


def timed_pupil(port, pupil, seconds):
    """One signed-in pupil's table reads, one after another on its connection, for `seconds`."""

    async def go():
        connection, tally = Connection(port), Tally()
        connection.cookie, connection.csrf = pupil["cookie"], pupil["csrf"]
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            await tally.call(connection, "GET", "/api/table")
            await asyncio.sleep(0.02)
        return tally

    return asyncio.run(go())


def run_schedule(server, label, pupils, seconds):
    people = make_classes(server, pupils, "s")
    classes = people[-1]["class_index"] + 1
    ramp = seconds / 3
    starts = [random.uniform(0, max(0.0, ramp - 10)) for _ in range(classes)]
    for p in people:
        p["arrive"] = starts[p["class_index"]] + random.uniform(0, 10)
    random.shuffle(people)
    start = time.time() + 2
    parts = [(server.port, people[k::CLIENTS], start, seconds) for k in range(CLIENTS)]
    with multiprocessing.Pool(CLIENTS) as workers:
        results = workers.map(schedule_part, parts)
    tally = Tally()
    for r in results:
        tally.merge_from(r)
    took = time.time() - start
    memory = memory_mb(server.process.pid)
    print(f"| schedule | {label} | {pupils} pupils, {classes} classes | {len(tally.latencies) / took:.0f}/s of "
          f"{tally.offered / took:.0f}/s | {figures(tally)} | {tally.conflicts} | {tally.failures} | "
          f"{memory['VmRSS']:.0f} (peak {memory['VmHWM']:.0f}) |", flush=True)
    FAILED.extend(tally.failure_lines(f"schedule, {label}, {pupils} pupils"))


def run_burst(server, label, browsers):
    people = signed_in(server.port, make_classes(server, browsers, "b"))
    start = time.time() + 3
    with multiprocessing.Pool(CLIENTS) as workers:
        results = workers.map(burst_part, [(server.port, people[k::CLIENTS], start) for k in range(CLIENTS)])
    tally = Tally()
    for r in results:
        tally.merge_from(r)
    memory = memory_mb(server.process.pid)
    print(f"| burst | {label} | {browsers} browsers at once | {len(tally.latencies)} of {tally.offered} | "
          f"{figures(tally)} | {tally.conflicts} | {tally.failures} | {memory['VmRSS']:.0f} "
          f"(peak {memory['VmHWM']:.0f}) |", flush=True)
    FAILED.extend(tally.failure_lines(f"burst, {label}"))


def run_idle(server, label, count):
    folder = tempfile.mkdtemp(prefix="tutor-bench-idle-")
    ready, stop = os.path.join(folder, "ready"), os.path.join(folder, "stop")
    pupil = signed_in(server.port, make_classes(server, 1, "i"))[0]
    before = memory_mb(server.process.pid)["VmRSS"]
    with multiprocessing.Pool(CLIENTS) as workers:
        pending = workers.map_async(idle_part, [(server.port, count // CLIENTS, ready, stop)] * CLIENTS)
        while not os.path.exists(ready) or len(open(ready).read().split()) < CLIENTS:
            time.sleep(0.2)
        held = sum(int(n) for n in open(ready).read().split())
        time.sleep(1)
        memory = memory_mb(server.process.pid)
        tally = timed_pupil(server.port, pupil, 5)
        open(stop, "w").close()
        results = pending.get()
    shutil.rmtree(folder, ignore_errors=True)
    alive = sum(r[0] for r in results)
    print(f"| idle | {label} | {held} idle connections held ({alive} still served after) | "
          f"{len(tally.latencies)} of {tally.offered} | {figures(tally)} | - | {tally.failures} | "
          f"{memory['VmRSS']:.0f} ({before:.0f} before) |", flush=True)
    FAILED.extend(tally.failure_lines(f"idle, {label}"))


def run_slow(server, label):
    pupil = signed_in(server.port, make_classes(server, 1, "w"))[0]
    alone = timed_pupil(server.port, pupil, 5)

    async def dribble(stop):
        writers = []
        for _ in range(100):
            _, writer = await asyncio.open_connection("127.0.0.1", server.port)
            writer.write(b"GET /api/session HTTP/1.1\r\n")
            writers.append(writer)
        while not stop.is_set():
            for writer in writers:
                if not writer.is_closing():
                    writer.write(b"X-Slow: a\r\n")
            await asyncio.sleep(1)

    import threading
    loop = asyncio.new_event_loop()
    stop = asyncio.Event()
    thread = threading.Thread(target=lambda: loop.run_until_complete(dribble(stop)), daemon=True)
    thread.start()
    time.sleep(1)
    slowed = timed_pupil(server.port, pupil, 5)
    loop.call_soon_threadsafe(stop.set)
    thread.join(5)
    print(f"| slow heads | {label} | a pupil alone | {len(alone.latencies)} of {alone.offered} | {figures(alone)} "
          f"| - | {alone.failures} | - |")
    print(f"| slow heads | {label} | the same pupil beside 100 slow heads | {len(slowed.latencies)} of "
          f"{slowed.offered} | {figures(slowed)} | - | {slowed.failures} | "
          f"{memory_mb(server.process.pid)['VmRSS']:.0f} |", flush=True)
    FAILED.extend(alone.failure_lines(f"slow heads, {label}, alone") + slowed.failure_lines(f"slow heads, {label}"))


def with_server(binary, store, label, action):
    # Every simulated pupil comes from the loopback address: no limit per address.
    server = Server(binary, store, extra=("--header-timeout", "5", "--max-connections-per-address", "20000"))
    server.init(PASSWORD)
    server.start()
    try:
        action(server, label)
    finally:
        server.stop()


def stores(args, state):
    """(label, store arguments, clean-up) for each store asked for, each a fresh database."""
    count = [0]

    def sqlite():
        folder = tempfile.mkdtemp(prefix="tutor-bench-")
        return ["--data", folder], lambda: shutil.rmtree(folder, ignore_errors=True)

    def postgres():
        count[0] += 1
        with open(state) as f:
            address = f.read().split("\n")[1]
        db = f"bench{os.getpid()}_{count[0]}"
        host = address.split("host=")[1]
        subprocess.run((["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []) +
                       ["psql", "-h", host, "-U", "tutor", "-d", "postgres", "-q", "-c", f"CREATE DATABASE {db}"],
                       check=True)
        return ["--database", address.replace("/tutor?", f"/{db}?")], lambda: None

    found = [("SQLite", sqlite)]
    if state:
        found.append(("PostgreSQL, fsync on", postgres))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default="build/server/tutor-server")
    parser.add_argument("--parts", default="schedule,burst,idle,slow")
    parser.add_argument("--pupils", default="1000,10000")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--browsers", type=int, default=2000)
    parser.add_argument("--idle", type=int, default=10000)
    parser.add_argument("--postgres", action="store_true")
    args = parser.parse_args()
    more_files()
    binary = os.path.abspath(args.server)
    if not os.path.exists(binary):
        sys.exit(f"{args.server}: no such server (build it first)")
    parts = args.parts.split(",")
    print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.0f}; schedule runs of {args.seconds:.0f} s; "
          f"{CLIENTS} client processes, one connection per pupil or browser; loopback\n")
    print("| part | store | what | requests done | p50 ms | p99 ms | max ms | 409s | failures | server MB |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    state = None
    try:
        if args.postgres:
            state = tempfile.mktemp(prefix="tutor-bench-pg-")
            subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "server", "pg_cluster.py"), "start", state,
                            "--fsync"], check=True)
        for label, make in stores(args, state):
            if "schedule" in parts:
                for pupils in [int(n) for n in args.pupils.split(",")]:
                    store, clean = make()
                    with_server(binary, store, label, lambda s, l: run_schedule(s, l, pupils, args.seconds))
                    clean()
            if "burst" in parts:
                store, clean = make()
                with_server(binary, store, label, lambda s, l: run_burst(s, l, args.browsers))
                clean()
            if "idle" in parts and label == "SQLite":
                store, clean = make()
                with_server(binary, store, label, lambda s, l: run_idle(s, l, args.idle))
                clean()
            if "slow" in parts and label == "SQLite":
                store, clean = make()
                with_server(binary, store, label, run_slow)
                clean()
        print("\nFailures by kind (request: status and the server's reason, or no answer):" if FAILED else "\nNo failures.")
        print("\n".join(FAILED))
    finally:
        if state:
            subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "server", "pg_cluster.py"), "stop", state])


if __name__ == "__main__":
    main()
