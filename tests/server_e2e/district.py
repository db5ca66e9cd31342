"""A district's set-up on one machine: tutor-servers behind a private pgbouncer on one PostgreSQL.

    district.py start STATE_FILE [--servers 4] [--server build/server/tutor-server]
                                 starts a private PostgreSQL cluster with fsync on, pgbouncer in
                                 front of it and the servers on free ports; writes what runs where
                                 to STATE_FILE (JSON) and keeps running until stopped
    district.py stop STATE_FILE  stops them all, and the folders go

pgbouncer here is a process of this set-up alone: a configuration file written for it in a
temporary folder, a Unix socket in that folder and no TCP port, the cluster's socket behind it
(never the system's pgbouncer service or its /etc/pgbouncer). As root it runs as `nobody`, as the
cluster does (neither runs as root).

Pooling is by session: the store prepares each statement once on each of its connections and sets
its statement timeout for the connection's session, and the pgbouncer of Debian 12 (1.18) keeps
neither across transactions in transaction pooling. Each server holds its store's connections
(8) for as long as it runs, so pgbouncer's pool for the database is at least 8 a server.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "server"))
sys.path.insert(0, HERE)
import pg_cluster  # noqa: E402
from server_driver import PASSWORD, Server  # noqa: E402

STORE_CONNECTIONS = 8  # each server's pool of store connections on PostgreSQL (server/store)


def psql(host, database, sql, port=None):
    """Runs `sql` through psql on the socket folder `host`; its rows, fields split on '|'."""
    command = pg_cluster.as_owner([pg_cluster.bin_dir() + "/psql", "-h", host, "-U", "tutor", "-d", database,
                                   "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql] +
                                  (["-p", str(port)] if port else []))
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"psql: {done.stderr.strip()}")
    return [line.split("|") for line in done.stdout.splitlines() if line]


def cluster_socket(state):
    """The socket folder of the cluster that pg_cluster.py started into `state`."""
    with open(state) as f:
        return f.read().split("\n")[1].split("host=")[1]


class Pgbouncer:
    """A private pgbouncer in front of the cluster whose socket folder is `upstream`."""

    def __init__(self, upstream, pool_size, pool_mode="session", port=6543):
        self.upstream, self.pool_size, self.pool_mode, self.port = upstream, pool_size, pool_mode, port
        self.folder = tempfile.mkdtemp(prefix="tutor-pgbouncer-")
        self.process = None

    def config(self):
        return "\n".join([
            "[databases]",
            f"* = host={self.upstream}",
            "[pgbouncer]",
            "listen_addr =",  # no TCP: the socket in the folder alone
            f"listen_port = {self.port}",
            f"unix_socket_dir = {self.folder}",
            "unix_socket_mode = 0777",
            "auth_type = trust",
            "admin_users = tutor",  # SHOW POOLS on its console (database pgbouncer)
            f"auth_file = {self.folder}/users.txt",
            f"pool_mode = {self.pool_mode}",
            f"default_pool_size = {self.pool_size}",
            f"max_db_connections = {self.pool_size}",
            "reserve_pool_size = 0",
            f"max_client_conn = {self.pool_size * 4 + 20}",
            "server_reset_query = DISCARD ALL",
            "query_wait_timeout = 30",
            f"logfile = {self.folder}/pgbouncer.log",
            "log_connections = 0",
            "log_disconnections = 0",
            "",
        ])

    def start(self):
        with open(os.path.join(self.folder, "pgbouncer.ini"), "w") as f:
            f.write(self.config())
        with open(os.path.join(self.folder, "users.txt"), "w") as f:
            f.write('"tutor" ""\n')
        if os.geteuid() == 0:
            for name in ("", "pgbouncer.ini", "users.txt"):
                shutil.chown(os.path.join(self.folder, name), "nobody")
        # Started as `nobody` directly (not through runuser), so that its signals reach it.
        owner = {"user": "nobody", "group": "nogroup", "extra_groups": []} if os.geteuid() == 0 else {}
        self.process = subprocess.Popen(["/usr/sbin/pgbouncer", self.folder + "/pgbouncer.ini"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **owner)
        socket_file = os.path.join(self.folder, f".s.PGSQL.{self.port}")
        deadline = time.time() + 20
        while not os.path.exists(socket_file):
            if self.process.poll() is not None or time.time() > deadline:
                raise AssertionError("pgbouncer did not start: " + self.read_log())
            time.sleep(0.05)
        return self

    def address(self, database):
        """The connection address of `database` through this pgbouncer, as --database takes it."""
        return f"postgresql://tutor@/{database}?host={self.folder}&port={self.port}"

    def read_log(self):
        try:
            with open(os.path.join(self.folder, "pgbouncer.log")) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()  # SIGTERM: at once (SIGINT would wait for every client)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        shutil.rmtree(self.folder, ignore_errors=True)


class District:
    """`servers` tutor-servers on one database through pgbouncer, on the cluster of `state`; with
    `bouncers` above 1 the servers are spread over that many pgbouncers, with 0 they go to
    PostgreSQL directly (to compare)."""

    def __init__(self, binary, state, database, servers=4, extra=(), bouncers=1):
        self.binary, self.state, self.database, self.count = binary, state, database, servers
        self.extra, self.bouncer_count = list(extra), bouncers
        self.bouncers, self.servers = [], []

    @property
    def bouncer(self):
        return self.bouncers[0] if self.bouncers else None

    def start(self):
        upstream = cluster_socket(self.state)
        psql(upstream, "postgres", f"CREATE DATABASE {self.database}")
        for k in range(self.bouncer_count):
            # Its servers' store connections, and one for a server's --init beside them.
            theirs = len(range(k, self.count, self.bouncer_count))
            self.bouncers.append(Pgbouncer(upstream, STORE_CONNECTIONS * theirs + 2).start())
        for k in range(self.count):
            address = self.bouncers[k % len(self.bouncers)].address(self.database) if self.bouncers else \
                f"postgresql://tutor@/{self.database}?host={upstream}"
            self.servers.append(Server(self.binary, ["--database", address], extra=self.extra))
        self.servers[0].init(PASSWORD)
        for server in self.servers:  # one after another: the first makes the schema
            server.start()
        return self

    def query(self, sql):
        """Rows of `sql` on the district's database, asked of PostgreSQL itself (not through pgbouncer)."""
        return psql(cluster_socket(self.state), self.database, sql)

    def stop(self):
        for server in self.servers:
            if server.process:
                server.stop()
            if os.path.exists(server.log_path):
                os.remove(server.log_path)
        for bouncer in self.bouncers:
            bouncer.stop()
        try:
            psql(cluster_socket(self.state), "postgres", f"DROP DATABASE IF EXISTS {self.database} WITH (FORCE)")
        except (RuntimeError, OSError, IndexError):
            pass


def main():
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("state")
    parser.add_argument("--servers", type=int, default=4)
    parser.add_argument("--server", default="build/server/tutor-server")
    args = parser.parse_args()
    if args.action == "stop":
        with open(args.state) as f:
            os.kill(json.load(f)["pid"], signal.SIGTERM)
        return
    cluster = args.state + ".postgres"
    pg_cluster.start(cluster, durable=True)
    district = District(os.path.abspath(args.server), cluster, "district", args.servers)
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
    try:
        district.start()
        with open(args.state, "w") as f:
            json.dump({"pid": os.getpid(), "database": district.bouncer.address("district"),
                       "servers": [s.url() for s in district.servers], "password": PASSWORD}, f)
        print(open(args.state).read(), flush=True)
        while not stopping:
            signal.pause()
    finally:
        district.stop()
        pg_cluster.stop(cluster)
        if os.path.exists(args.state):
            os.remove(args.state)


if __name__ == "__main__":
    main()
