#!/usr/bin/env python3
"""Simulated pupils against a real tutor-server on the loopback; prints figures, passes nothing.

    bench/server_bench.py [--server build/server/tutor-server] [--pupils 1000,10000] [--seconds 30]
                          [--postgres]   (also on a private PostgreSQL cluster, tests/server/pg_cluster.py)

Each pupil reads the top ten every 10 s, sends an exercise record a minute and finishes a game
every five minutes (sent once as its result: the server merges it into the table), each at a
random phase. Pupils are in classes of 200. Requests go over a few keep-alive connections (the
server has a thread per connection). Reported: requests per second done against offered, the
latency of each request from its send to its answer (p50, p99, max), conflicts, failures, and the
server's resident memory (now and peak) from /proc.
"""
import argparse
import asyncio
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "server_e2e"))
from server_driver import PASSWORD, Client, Server, merge  # noqa: E402

CLASS_SIZE = 200
CONNECTIONS = 24  # in all, shared out among the client processes
CLIENTS = 6       # client processes: one event loop alone cannot offer 10,000 pupils' requests


class Connection:
    def __init__(self, port):
        self.port, self.reader, self.writer = port, None, None

    async def request(self, method, path, cookie, body=None, csrf=None):
        """One request; once more on a new connection when the server closed the old one."""
        try:
            return await self.send(method, path, cookie, body, csrf)
        except (OSError, asyncio.IncompleteReadError, IndexError):
            self.writer = None
            return await self.send(method, path, cookie, body, csrf)

    async def send(self, method, path, cookie, body, csrf):
        if self.writer is None:
            self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port)
        data = json.dumps(body).encode() if body is not None else b""
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: {cookie}\r\nContent-Length: {len(data)}\r\n"
        if body is not None:
            head += "Content-Type: application/json\r\n"
        if csrf:
            head += f"X-CSRF-Token: {csrf}\r\n"
        self.writer.write(head.encode() + b"\r\n" + data)
        status_line = await self.reader.readline()
        length = 0
        while True:
            line = await self.reader.readline()
            if line in (b"\r\n", b""):
                break
            name, _, value = line.decode().partition(":")
            if name.lower() == "content-length":
                length = int(value)
        payload = await self.reader.readexactly(length)
        return int(status_line.split()[1]), payload


class Pool:
    def __init__(self, port, size):
        self.free = asyncio.Queue()
        for _ in range(size):
            self.free.put_nowait(Connection(port))
        self.latencies, self.failures, self.conflicts = [], 0, 0

    async def call(self, method, path, pupil, body=None):
        connection = await self.free.get()
        try:
            start = time.perf_counter()
            status, payload = await connection.request(method, path, pupil["cookie"], body, pupil["csrf"])
            self.latencies.append(time.perf_counter() - start)
            if status == 409:
                self.conflicts += 1
            elif status >= 400:
                self.failures += 1
            return status, payload
        except (OSError, asyncio.IncompleteReadError):
            connection.writer = None
            self.failures += 1
            return 0, b""
        finally:
            self.free.put_nowait(connection)


async def pupil_life(pool, pupil, until, offered):
    now = time.monotonic()
    next_read = now + random.uniform(0, 10)
    next_record = now + random.uniform(0, 60)
    next_game = now + random.uniform(0, 300)
    while True:
        at = min(next_read, next_record, next_game)
        if at >= until:
            return
        await asyncio.sleep(max(0, at - time.monotonic()))
        if at == next_read:
            offered[0] += 1
            await pool.call("GET", "/api/table", pupil)
            next_read += 10
        elif at == next_record:
            offered[0] += 1
            await pool.call("POST", "/api/records", pupil,
                            {"lines": ['2026-12-25,10:00:00,"",3,,41,exercise,%d,4,1,"",finished\n' % random.randint(1, 7)]})
            next_record += 60
        else:
            # A finished game: 14 right in some seconds, scored as the game
            # scores it, sent once as its result; the server merges it.
            seconds = random.randint(0, 175)
            line = f'2026-12-25,10:00:00,"{pupil["name"][:20]}",14,{980 - 2 * seconds},{seconds},game,,14,0,"",finished\n'
            offered[0] += 1
            await pool.call("POST", "/api/results", pupil, {"id": uuid.uuid4().hex, "line": line})
            next_game += 300


def memory_kb(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                figures[key] = int(value.split()[0])
    return figures


def set_up(server, pupils):
    teacher = Client(server)
    teacher.teacher_sign_in()
    people = []
    for c in range((pupils + CLASS_SIZE - 1) // CLASS_SIZE):
        names = [f"Pupil {c}-{k}" for k in range(min(CLASS_SIZE, pupils - c * CLASS_SIZE))]
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": f"b{c}", "roster": "\n".join(names)})
        assert status == 201, answer
        for entry in answer["pupils"]:
            client = Client(server)
            status, _ = client.pupil_sign_in(f"b{c}", entry["name"], entry["code"])
            assert status == 200
            people.append({"name": entry["name"].replace(" ", "").replace("-", "")[-20:],
                           "cookie": client.cookie, "csrf": client.csrf})
    return people


async def run_part(port, people, until, connections):
    pool = Pool(port, connections)
    offered = [0]
    await asyncio.gather(*(pupil_life(pool, p, until, offered) for p in people))
    return pool.latencies, offered[0], pool.conflicts, pool.failures


def client_process(job):
    port, people, until_wall, connections = job
    until = time.monotonic() + (until_wall - time.time())
    return asyncio.run(run_part(port, people, until, connections))


def run(server, people, seconds):
    import multiprocessing
    start = time.time()
    parts = [people[k::CLIENTS] for k in range(CLIENTS)]
    with multiprocessing.Pool(CLIENTS) as workers:
        results = workers.map(client_process, [(server.port, part, start + seconds, CONNECTIONS // CLIENTS)
                                               for part in parts])
    latencies = [value for r in results for value in r[0]]
    return latencies, sum(r[1] for r in results), sum(r[2] for r in results), sum(r[3] for r in results), \
        time.time() - start


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def bench(binary, store, pupils, seconds, label):
    server = Server(binary, store)
    server.init(PASSWORD)
    server.start()
    try:
        people = set_up(server, pupils)
        before = memory_kb(server.process.pid)
        lat, offered, conflicts, failures, took = run(server, people, seconds)
        after = memory_kb(server.process.pid)
        print(f"| {label} | {pupils} | {len(lat) / took:.0f} of {offered / took:.0f} offered | "
              f"{percentile(lat, 0.5) * 1000:.2f} | {percentile(lat, 0.99) * 1000:.2f} | {max(lat) * 1000:.1f} | "
              f"{conflicts} | {failures} | {after['VmRSS'] / 1024:.1f} (peak {after['VmHWM'] / 1024:.1f}; "
              f"{before['VmRSS'] / 1024:.1f} after sign-in) |", flush=True)
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default="build/server/tutor-server")
    parser.add_argument("--pupils", default="1000,10000")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--postgres", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(args.server)
    if not os.path.exists(binary):
        sys.exit(f"{args.server}: no such server (build it first)")
    print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.0f}; {args.seconds:.0f} s a run; "
          f"{CLIENTS} client processes, {CONNECTIONS} connections in all; loopback\n")
    print("| store | pupils | requests/s | p50 ms | p99 ms | max ms | conflicts (409) | failures | server memory MB |")
    print("|---|---|---|---|---|---|---|---|---|")
    state = None
    try:
        if args.postgres:
            state = tempfile.mktemp(prefix="tutor-bench-pg-")
            subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "server", "pg_cluster.py"), "start", state],
                           check=True)
        for pupils in [int(n) for n in args.pupils.split(",")]:
            folder = tempfile.mkdtemp(prefix="tutor-bench-")
            try:
                bench(binary, ["--data", folder], pupils, args.seconds, "SQLite")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            if state:
                with open(state) as f:
                    address = f.read().split("\n")[1]
                # A database of its own for each run.
                db = f"bench{pupils}"
                host = address.split("host=")[1]
                subprocess.run((["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []) +
                               ["psql", "-h", host, "-U", "tutor", "-d", "postgres", "-q", "-c", f"CREATE DATABASE {db}"],
                               check=True)
                bench(binary, ["--database", address.replace("/tutor?", f"/{db}?")], pupils, args.seconds, "PostgreSQL")
    finally:
        if state:
            subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "server", "pg_cluster.py"), "stop", state])


if __name__ == "__main__":
    main()
