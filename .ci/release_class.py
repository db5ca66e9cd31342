#!/usr/bin/env python3
"""A class on an installed class server, as a teacher and a pupil meet it:
the administrator signs in and makes class 7b of one pupil, the pupil signs
in to the terminal tutor with name and code and plays a whole game, every
problem answered right, and the game's line is in the class's record.

    release_class.py PORT PASSWORD TMUX-SOCKET TUTOR-COMMAND

TUTOR-COMMAND starts the tutor in an 80x25 tmux pane (tutor --server ...
--class), CLASS in it standing for the class's link (7b-KEY). The pupil reads each problem off the screen as the page tests'
pupil does (tests/web_e2e/pupil.py)."""
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "tests", "web_e2e"), os.path.join(here, "..", "tests", "server_e2e")]
import pupil  # noqa: E402
from server_driver import Client  # noqa: E402

port, password, socket, command = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


class Where:
    pass


where = Where()
where.port = port


def fail(text):
    print("release_class: " + text, file=sys.stderr)
    print(screen_text(), file=sys.stderr)
    sys.exit(1)


def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True).stdout


def screen_text():
    return tmux("capture-pane", "-p")


def screen():
    lines = screen_text().split("\n")[:25]
    lines += [""] * (25 - len(lines))
    return {"chars": [line.ljust(80) for line in lines]}


def wait(test, what, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if test():
            return
        time.sleep(0.1)
    fail("waited in vain for " + what)


def wait_for_text(text, seconds=15):
    wait(lambda: text in screen_text(), repr(text), seconds)


def press(*keys):
    for key in keys:
        if key in ("Enter", "Escape"):
            tmux("send-keys", key)
        else:
            tmux("send-keys", "-l", "--", key)


teacher = Client(where)
status, answer, _ = teacher.request("POST", "/api/teacher/signin", {"name": "admin", "password": password})
if status != 200:
    fail(f"the administrator made by --init cannot sign in: {status} {answer}")
teacher.csrf = answer["csrf"]
status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "7b", "roster": "Ada Lovelace"})
if status != 201:
    fail(f"the administrator cannot make a class: {status} {answer}")
code = answer["pupils"][0]["code"]
status, answer, _ = teacher.request("GET", "/api/teacher/classes/7b")
if status != 200 or "key" not in answer:
    fail(f"the class's key is not told: {status} {answer}")
link = "7b-" + answer["key"]  # the class as the codes sheet names it

tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", command.replace("CLASS", link))
wait_for_text("Name:")
press("Ada Lovelace", "Enter")
wait_for_text("Code:")
press(code, "Enter")
wait_for_text("press [Enter]")
press("Enter")
wait_for_text("Otherwise, press")
press("Enter")
wait_for_text("Make a choise")
pupil.start_a_game(type("keys", (), {"press": staticmethod(press), "wait_for_text": staticmethod(wait_for_text)}),
                   "Ada")
for problem in range(14):
    wait(lambda: pupil.asks_for_an_answer(screen()), f"problem {problem + 1}")
    if problem == 0:
        first_asked = time.time()
    if problem == 13:
        # The server takes a game of at least 21 seconds (the game counts whole ones).
        time.sleep(max(0.0, first_asked + 22 - time.time()))
    for field in pupil.answer_fields(screen()):
        press(field, "Enter")
    wait_for_text("Right!")
    press("Enter")
    wait(lambda: "Right!" not in screen_text(), "the Right! box to close")
wait_for_text("You have solved all problems!")
press("Enter")
wait_for_text("2   =  Print your score")
press("Escape")
wait_for_text("Make a choise")
press("9")

sheet = teacher.request("GET", "/api/teacher/classes/7b/records.csv")[1]
sheet = sheet.decode() if isinstance(sheet, bytes) else str(sheet)
games = [line for line in sheet.splitlines() if '"Ada"' in line and ",game," in line]
if len(games) != 1 or ",14," not in games[0]:
    fail("the class's record does not hold the pupil's game of fourteen right answers:\n" + sheet)
print(f"release_class: the administrator made class 7b; Ada Lovelace signed in and played into it: {games[0]}")
