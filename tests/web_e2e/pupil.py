"""What a pupil does on the page: the way from the title to the menus, and a
pupil who reads each game problem off the screen and types its right answer
(the same reading as tests/game/game_solver.h)."""
import math
import time


def at(screen, x, y, length):
    """The text of `length` cells from column x, row y (counted from 1)."""
    return screen["chars"][y - 1][x - 1:x - 1 + length]


def attr(screen, x, y):
    return screen["attrs"][y - 1][x - 1]


def title_to_menu(browser, sound=False):
    browser.wait_for_text("press [Enter]")
    browser.press("Enter")
    browser.wait_for_text("Otherwise, press")
    browser.press("s" if sound else "Enter")
    browser.wait_for_text("Make a choise")


# ---- the game


def _number(text):
    text = text.strip()
    try:
        return int(text)
    except ValueError:
        return 0


def _decimal(digits, power):
    s = str(digits)
    if power >= 0:
        return s + "0" * power
    shift = -power
    s = s.rjust(shift + 1, "0")
    s = s[:len(s) - shift] + "," + s[len(s) - shift:]
    s = s.rstrip("0").rstrip(",")
    return s


def _tenths(d):
    if d % 10 == 0:
        return str(d // 10)
    return ("-" if d < 0 else "") + f"{abs(d) // 10},{abs(d) % 10}"


def _factor(text):
    try:
        return float(text.strip().replace(",", "."))
    except ValueError:
        return 0.0


def _window(screen):
    """The game window (16, 5)-(64, 17) as the pupil reads it."""
    return lambda x, y, length: at(screen, 15 + x, 4 + y, length)


def exercise_on_screen(screen):
    w = _window(screen)
    if w(12, 6, 8) == "10     =":
        return 1
    if w(15, 6, 10) == " x 10    =":
        return 2
    if w(10, 6, 8) == ".10   x ":
        return 4
    if w(12, 6, 7) == "───────":
        return 6
    if w(13, 4, 1) == "┌":
        return 7
    if w(12, 6, 5) == "10  x" and w(19, 6, 10) == "10   =  10":
        return 5 if w(11, 6, 1) == "V" or w(18, 6, 1) == "V" else 3
    return 0


def asks_for_an_answer(screen):
    return at(screen, 20, 20, 33) == "  Please answer and press [Enter]" and exercise_on_screen(screen) != 0


def answer_fields(screen):
    """The right answer, one text per field (kind 4 has two)."""
    w = _window(screen)
    kind = exercise_on_screen(screen)
    if kind == 1:
        return [_decimal(1, _number(w(14, 5, 2)))]
    if kind == 2:
        factor = w(11, 6, 3).strip()
        digits = int(factor.replace(",", ""))
        return [_decimal(digits, _number(w(20, 5, 2)) - (1 if "," in factor else 0))]
    if kind == 3:
        return [str(_number(w(13, 5, 4)) + _number(w(20, 5, 4)))]
    if kind == 4:
        product = _factor(w(6, 6, 4)) * _factor(w(18, 6, 4))
        return [_tenths(int(math.floor(product * 10 + 0.5))), str(_number(w(12, 5, 4)) + _number(w(24, 5, 4)))]
    if kind == 5:
        e1, e2 = w(14, 5, 2).strip(), w(21, 5, 2).strip()
        n = _number(e1 or e2)
        return [(f"-{-n - 1}" if n < 0 else str(n)) + ",5"]
    if kind == 6:
        return [str(_number(w(15, 4, 3)) - _number(w(15, 7, 3)))]
    if kind == 7:
        return [str(_number(w(16, 5, 3)) * _number(w(21, 4, 3)))]
    raise AssertionError("no problem on the screen")


def start_a_game(browser, name):
    browser.press("4")
    browser.wait_for_text("A lot of luck!")
    browser.press("Enter")
    browser.wait_for_text("What is your name?")
    browser.press(name, "Enter")


def answer_problems(browser, count):
    """Answers `count` problems right, closing each Right! pop-up."""
    for problem in range(count):
        browser.wait(lambda: asks_for_an_answer(browser.screen()), f"problem {problem + 1}")
        for field in answer_fields(browser.screen()):
            browser.press(field, "Enter")
        browser.wait_for_text("Right!")
        browser.press("Enter")
        browser.wait(lambda: "Right!" not in browser.text(), "the Right! box to close")


# The class server takes a game it issued only when it lasted at least as
# long as fourteen problems take (21 s); the game counts whole seconds.
ISSUED_GAME_SECONDS = 22


def answer_a_whole_game(browser, seconds=ISSUED_GAME_SECONDS):
    """Answers the fourteen problems of a game just begun, the last no sooner
    than `seconds` after the first was shown (the game's clock started before)."""
    browser.wait(lambda: asks_for_an_answer(browser.screen()), "problem 1")
    began = time.monotonic()
    answer_problems(browser, 13)
    time.sleep(max(0.0, began + seconds - time.monotonic()))
    answer_problems(browser, 1)
