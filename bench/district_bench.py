#!/usr/bin/env python3
"""A district on one machine: tutor-servers behind a private pgbouncer on one PostgreSQL with fsync
on, many schools' classes at once, one server killed with -9 in the middle; prints figures and
checks the database against the log of answered results, passes nothing.

    bench/district_bench.py [--server build/server/tutor-server] [--pupils 20000] [--servers 4]
                            [--seconds 60] [--kill-at 0.5] [--clients 12] [--bouncers 1]
                            [--bouncer-nice N]

The set-up is tests/server_e2e/district.py's (pgbouncer in session pooling). Classes of 30 arrive
as in bench/server_bench.py's schedule (within 10 s each, every class within the first third of
the run), each pupil on a connection of its own to its class's server (the classes spread over
the servers, as a load balancer spreads them); then each pupil reads the top ten every 10 s,
sends an exercise's record line a minute and a finished game every five minutes, each result with
an id of its own. At --kill-at of the run the second server is killed with SIGKILL; a pupil whose
request gets no answer goes to another server, as a load balancer sends it, and sends the same
request again (the same id), as the tutors do.

Afterwards: every answered result's line must be in the database once (lost: answered and not
stored; doubled: stored twice), and each class's table the best ten of its stored games, none
twice. Reported: latency of each answered request (p50, p99, max) in all, before and after the
kill; requests answered and cut off by the kill; failures by kind; each server's memory; what
pgbouncer's pools held.
"""
import argparse
import asyncio
import multiprocessing
import os
import random
import signal
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "server_e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "server"))
import pg_cluster  # noqa: E402
import server_bench as bench  # noqa: E402
from district import District, psql  # noqa: E402
from server_driver import Client  # noqa: E402


class Pupil:
    """A pupil's own connection to one server of the district, and the others to go to."""

    def __init__(self, ports, home):
        self.ports, self.at = ports, home
        self.connection = bench.Connection(ports[home])

    def move(self):
        """To another server than the one that gave no answer, as a load balancer would."""
        others = [k for k in range(len(self.ports)) if k != self.at]
        self.at = random.choice(others)
        cookie, csrf = self.connection.cookie, self.connection.csrf
        self.connection = bench.Connection(self.ports[self.at])
        self.connection.cookie, self.connection.csrf = cookie, csrf


class Log:
    def __init__(self):
        self.before, self.after = bench.Tally(), bench.Tally()
        self.cut = 0  # requests that got no answer from the server killed, sent again elsewhere
        self.answered = []  # (id, class, account, score or None) of each answered result
        self.killed_at = None

    def tally(self):
        return self.after if self.killed_at is not None and time.time() >= self.killed_at else self.before


async def send(log, pupil, method, path, body=None):
    """Sends until a server answers; a request that had none goes again, the same, elsewhere."""
    for _ in range(len(pupil.ports) * 3):
        tally = log.tally()
        start = time.perf_counter()
        try:
            if pupil.connection.writer is None:
                await pupil.connection.open()
            status, payload = await pupil.connection.request(method, path, body)
        except (OSError, asyncio.IncompleteReadError, ConnectionError, ValueError, IndexError):
            log.cut += 1
            pupil.move()
            continue
        tally.offered += 1
        tally.latencies.append(time.perf_counter() - start)
        if status >= 400:
            tally.refused(method, path, status, payload)
        return status, payload
    log.tally().failed(method, path, "no server answered")
    return 0, b""


async def pupil_life(log, ports, person, arrive, until):
    await asyncio.sleep(max(0, arrive - time.monotonic()))
    pupil = Pupil(ports, person["home"])
    status, payload = await send(log, pupil, "POST", f"/api/classes/{person['class']}/signin",
                                 {"name": person["name"], "code": person["code"]})
    if status != 200:
        return
    pupil.connection.csrf = bench.json.loads(payload)["csrf"]
    await send(log, pupil, "GET", "/api/table")
    name = person["name"].replace(" ", "")[:20]
    now = time.monotonic()
    next_read, next_record, next_game = now + random.uniform(0, 10), now + random.uniform(0, 60), \
        now + random.uniform(0, 300)
    while True:
        at = min(next_read, next_record, next_game)
        if at >= until:
            break
        await asyncio.sleep(max(0, at - time.monotonic()))
        if at == next_read:
            await send(log, pupil, "GET", "/api/table")
            next_read += 10
            continue
        line_id = uuid.uuid4().hex
        if at == next_record:
            status, _ = await send(log, pupil, "POST", "/api/records",
                                   {"lines": [{"id": line_id, "line": bench.exercise_line()}]})
            score = None
            next_record += 60
        else:
            seconds = random.randint(21, 175)  # no game is faster
            score = 980 - 2 * seconds
            line = f'2026-12-25,10:00:00,"{name}",14,{score},{seconds},game,,14,0,"",finished\n'
            status, _ = await send(log, pupil, "POST", "/api/results", {"id": line_id, "line": line})
            next_game += 300
        if status == 200:
            log.answered.append((line_id, person["class_name"], person["name"], score))
    if pupil.connection.writer:
        pupil.connection.writer.close()


def client_part(job):
    bench.more_files()
    ports, people, start_wall, seconds, killed_file = job
    offset = time.monotonic() - time.time()

    async def watch(log):
        while log.killed_at is None:
            if os.path.exists(killed_file):
                log.killed_at = float(open(killed_file).read() or time.time())
            await asyncio.sleep(0.1)

    async def go():
        log = Log()
        watcher = asyncio.ensure_future(watch(log))
        until = start_wall + offset + seconds
        await asyncio.gather(*(pupil_life(log, ports, p, start_wall + p["arrive"] + offset, until) for p in people))
        watcher.cancel()
        return {"before": log.before.out(), "after": log.after.out(), "cut": log.cut, "answered": log.answered}

    return asyncio.run(go())


def check(district, answered, first_scores):
    """(lost, doubled, stored but never answered, classes whose table is wrong, classes with games)
    against the database; `first_scores` are those of the table a class starts with."""
    stored = {row[0]: int(row[1]) for row in district.query(
        "SELECT line_id, count(*) FROM records WHERE line_id IS NOT NULL GROUP BY line_id")}
    ids = {a[0] for a in answered}
    lost = len(ids - stored.keys())
    doubled = sum(1 for n in stored.values() if n > 1)
    unanswered = len(stored.keys() - ids)
    games = {}
    for klass, account, score in district.query(
            "SELECT c.name, r.account, r.score FROM records r JOIN classes c ON c.id = r.class_id"
            " WHERE r.kind = 'game' AND r.ended = 'finished'"):
        games.setdefault(klass, []).append((account, int(score)))
    wrong = 0
    reader = Client(next(s for s in district.servers if s.process))
    reader.teacher_sign_in()
    for klass, played in games.items():
        status, table, _ = reader.request("GET", f"/api/teacher/classes/{klass}/table")
        if status != 200:
            wrong += 1
            continue
        shown = [(e["account"], e["score"]) for e in table["entries"] if e["account"]]
        best = sorted(first_scores + [score for _, score in played], reverse=True)[:10]
        if [e["score"] for e in table["entries"]] != best or any(shown.count(e) > played.count(e) for e in shown):
            wrong += 1
    return lost, doubled, unanswered, wrong, len(games)


def cpu_seconds(pids):
    """User and system CPU seconds of the processes `pids` (those gone count nothing)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def postgres_pids(state):
    """The cluster's postmaster and its backends."""
    folder = open(state).read().split("\n")[0]
    with open(os.path.join(folder, "data", "postmaster.pid")) as f:
        postmaster = int(f.readline())
    found = [postmaster]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == postmaster:
                        found.append(int(entry))
            except OSError:
                pass
    return found


def pools(district):
    """pgbouncer's SHOW POOLS for the district's database: clients active and waiting, servers
    active and idle, the longest wait."""
    rows = []
    for bouncer in district.bouncers:
        rows += psql(bouncer.folder, "pgbouncer", "SHOW POOLS", port=bouncer.port)
    return [r for r in rows if r[0] == district.database]


class Sampler(threading.Thread):
    """The busiest second's CPU of each named group of processes, as a share of one processor."""

    def __init__(self, groups):
        super().__init__(daemon=True)
        self.groups, self.busiest, self.done = groups, {name: 0.0 for name in groups}, threading.Event()

    def run(self):
        last = {name: cpu_seconds(pids()) for name, pids in self.groups.items()}
        while not self.done.wait(1.0):
            for name, pids in self.groups.items():
                now = cpu_seconds(pids())
                self.busiest[name] = max(self.busiest[name], now - last[name])
                last[name] = now


def server_times(servers):
    """The servers' own milliseconds for each request, from their logs (the listener's time from a
    request's head to its answer written)."""
    found = []
    for server in servers:
        with open(server.log_path, errors="replace") as f:
            for line in f:
                last = line.rsplit(" ", 1)[-1].strip()
                if last.endswith("ms"):
                    found.append(float(last[:-2]) / 1000)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default="build/server/tutor-server")
    parser.add_argument("--pupils", type=int, default=20000)
    parser.add_argument("--servers", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--kill-at", type=float, default=0.5)
    parser.add_argument("--clients", type=int, default=12)
    parser.add_argument("--bouncer-nice", type=int, default=None,
                        help="pgbouncer's niceness (default the bench's own): 0 under `nice -n 10` gives the one "
                             "process that every query passes through its share on a busy machine")
    parser.add_argument("--bouncers", type=int, default=1,
                        help="pgbouncer processes, the servers spread over them; 0: straight to PostgreSQL")
    args = parser.parse_args()
    bench.more_files()
    binary = os.path.abspath(args.server)
    if not os.path.exists(binary):
        sys.exit(f"{args.server}: no such server (build it first)")
    state = tempfile.mktemp(prefix="tutor-district-pg-")
    killed_file = tempfile.mktemp(prefix="tutor-district-killed-")
    pg_cluster.start(state, durable=True)
    district = District(binary, state, "district", args.servers,
                        extra=("--header-timeout", "5", "--max-connections-per-address", "30000",
                               "--max-connections", "30000"), bouncers=args.bouncers)
    try:
        district.start()
        if args.bouncer_nice is not None:
            for bouncer in district.bouncers:
                os.setpriority(os.PRIO_PROCESS, bouncer.process.pid, args.bouncer_nice)
        people = bench.make_classes(district.servers[0], args.pupils, "d")
        classes = people[-1]["class_index"] + 1
        teacher = Client(district.servers[0])
        teacher.teacher_sign_in()
        first_scores = [e["score"] for e in teacher.request("GET", "/api/teacher/classes/d0/table")[1]["entries"]]
        for p in people:
            p["home"] = p["class_index"] % args.servers
            p["class_name"] = p["class"].rsplit("-", 1)[0]
        ramp = args.seconds / 3
        starts = [random.uniform(0, max(0.0, ramp - 10)) for _ in range(classes)]
        for p in people:
            p["arrive"] = starts[p["class_index"]] + random.uniform(0, 10)
        random.shuffle(people)
        ports = [s.port for s in district.servers]
        print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.0f}; {args.pupils} pupils in "
              f"{classes} classes on {args.servers} servers through "
              f"{f'{args.bouncers} pgbouncer (session pooling)' if args.bouncers else 'no pgbouncer'}"
              f"{'' if args.bouncer_nice is None else f' at nice {args.bouncer_nice}'} on PostgreSQL "
              f"with fsync on; {args.seconds:.0f} s; server 2 killed with -9 at {args.kill_at * args.seconds:.0f} s; "
              f"{args.clients} client processes, one connection per pupil; loopback\n", flush=True)
        start = time.time() + 2
        victim = district.servers[1]
        sampler = Sampler({
            "pgbouncer": lambda: [b.process.pid for b in district.bouncers],
            "PostgreSQL": lambda: postgres_pids(state),
            "servers": lambda: [s.process.pid for s in district.servers if s.process]})
        sampler.start()
        with multiprocessing.Pool(args.clients) as workers:
            pending = workers.map_async(client_part, [(ports, people[k::args.clients], start, args.seconds, killed_file)
                                                      for k in range(args.clients)])
            time.sleep(max(0, start + args.kill_at * args.seconds - time.time()))
            memory_before = bench.memory_mb(victim.process.pid)
            victim_cpu = cpu_seconds([victim.process.pid])
            shown_pools = pools(district)
            with open(killed_file + ".part", "w") as f:
                f.write(str(time.time()))
            os.rename(killed_file + ".part", killed_file)
            victim.process.send_signal(signal.SIGKILL)
            victim.process.wait()
            victim.stop()
            results = pending.get()
        sampler.done.set()
        took = time.time() - start
        database_cpu = cpu_seconds(postgres_pids(state))
        before, after, whole = bench.Tally(), bench.Tally(), bench.Tally()
        cut, answered = 0, []
        for r in results:
            before.merge_from(r["before"])
            after.merge_from(r["after"])
            whole.merge_from(r["before"])
            whole.merge_from(r["after"])
            cut += r["cut"]
            answered += r["answered"]
        print("| requests | answered | p50 ms | p99 ms | max ms | failures |")
        print("|---|---|---|---|---|---|")
        for label, tally in (("all", whole), ("before the kill", before), ("after the kill", after)):
            print(f"| {label} | {len(tally.latencies)} ({len(tally.latencies) / took:.0f}/s in all) | "
                  f"{bench.figures(tally)} | {tally.failures} |" if label == "all" else
                  f"| {label} | {len(tally.latencies)} | {bench.figures(tally)} | {tally.failures} |")
        own = bench.Tally()
        own.latencies = server_times(district.servers)
        print(f"| the servers' own time (their logs) | {len(own.latencies)} | {bench.figures(own)} | - |")
        print(f"\nRequests that found their server killed (no answer, or no connection) and went again to "
              f"another: {cut}.")
        lost, doubled, unanswered, wrong, tables = check(district, answered, first_scores)
        print(f"Answered results: {len(answered)}; lost {lost}, doubled {doubled}; stored without an answer "
              f"(the kill took it, the run ended before it went again) {unanswered}; class tables not the best ten "
              f"of their stored games, or with a game twice: {wrong} of {tables}.")
        for k, server in enumerate(district.servers):
            memory = bench.memory_mb(server.process.pid) if server.process else memory_before
            cpu = cpu_seconds([server.process.pid]) if server.process else victim_cpu
            print(f"Server {k + 1}: {memory['VmRSS']:.0f} MB (peak {memory['VmHWM']:.0f}), {cpu:.1f} CPU s"
                  + (" when killed" if server is victim else ""))
        print(f"PostgreSQL: {database_cpu:.1f} CPU s in all (its processes), its busiest second "
              f"{sampler.busiest['PostgreSQL']:.2f} processors; the servers' busiest second "
              f"{sampler.busiest['servers']:.2f} processors")
        for k, bouncer in enumerate(district.bouncers):
            memory = bench.memory_mb(bouncer.process.pid)
            print(f"pgbouncer {k + 1}: {memory['VmRSS']:.0f} MB (peak {memory['VmHWM']:.0f}), "
                  f"{cpu_seconds([bouncer.process.pid]):.1f} CPU s")
        if district.bouncers:
            print(f"pgbouncer's busiest second: {sampler.busiest['pgbouncer']:.2f} processors (one process uses one); "
                  f"the pools before the kill (database, user, clients active, waiting, servers active, idle, used, "
                  f"tested, login, longest wait s, µs, mode): {' '.join('|'.join(r) for r in shown_pools)}")
        for line in whole.failure_lines("failures"):
            print(line)
    finally:
        district.stop()
        pg_cluster.stop(state)
        for path in (killed_file, killed_file + ".part"):
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
