#!/usr/bin/env python3
"""A private PostgreSQL cluster for the server's tests.

    pg_cluster.py start STATE_FILE [--fsync]
                                      initdb and pg_ctl start in a new temporary folder,
                                      listening on a socket there only; writes the
                                      connection address to STATE_FILE; the tests run
                                      without fsync, the benchmarks with it (--fsync)
    pg_cluster.py stop STATE_FILE     pg_ctl stop, and the folder goes

initdb refuses to run as root: as root the cluster belongs to `nobody` (runuser).
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def bin_dir():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not found:
        sys.exit("PostgreSQL is not installed (Debian package postgresql-15)")
    return os.path.dirname(found[-1])


def as_owner(command):
    if os.geteuid() == 0:
        return ["runuser", "-u", "nobody", "--"] + command
    return command


def start(state, durable=False):
    folder = tempfile.mkdtemp(prefix="tutor-pg-")
    os.chmod(folder, 0o755)
    if os.geteuid() == 0:
        shutil.chown(folder, "nobody")
    data = os.path.join(folder, "data")
    tools = bin_dir()
    subprocess.run(as_owner([tools + "/initdb", "-D", data, "-A", "trust", "-U", "tutor", "--no-sync"]),
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(as_owner([tools + "/pg_ctl", "-D", data, "-w", "-l", folder + "/log",
                             "-o", f"-k {folder} -c listen_addresses= -c fsync={'on' if durable else 'off'} "
                             "-c max_connections=200",
                             "start"]), check=True, stdout=subprocess.DEVNULL)
    subprocess.run(as_owner([tools.replace("/bin", "/bin") + "/psql", "-h", folder, "-U", "tutor", "-d", "postgres",
                             "-q", "-c", "CREATE DATABASE tutor"]), check=True)
    with open(state, "w") as f:
        f.write(f"{folder}\npostgresql://tutor@/tutor?host={folder}\n")


def stop(state):
    if not os.path.exists(state):
        return
    folder = open(state).read().split("\n")[0]
    subprocess.run(as_owner([bin_dir() + "/pg_ctl", "-D", folder + "/data", "-m", "fast", "-w", "stop"]),
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)
    os.remove(state)


if __name__ == "__main__":
    if sys.argv[1] == "start":
        start(sys.argv[2], "--fsync" in sys.argv[3:])
    else:
        stop(sys.argv[2])
