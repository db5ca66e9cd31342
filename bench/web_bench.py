#!/usr/bin/python3
"""Figures of the browser edition in headless Chromium, each printed with
its goal; pass or fail is for the reader.

    /usr/bin/python3 bench/web_bench.py [build-web]

  - page size: the single file and the served page + wasm, plain and gzipped
  - navigation to the first complete frame (the first present, the title
    whole), five fresh browsers, and beside it, browser for browser in turn,
    a bare page that puts one 640x400 picture on a canvas at once: the
    tutor's first frame against the bare one's
  - renderer CPU while the tutor waits ten seconds at the title (its
    letters blink), at the main menu and at an answer prompt (the cursor
    blinks): the renderer processes' own CPU time from /proc (the
    scheduler's nanoseconds of all their threads), the GPU process's (where
    Chromium composites the frames), and the main thread's task time that
    Chromium reports; beside them the bare canvas page with one cell's
    underline blinking as the cursor does (shown 2/15 s, hidden 2/15 s):
    what a frame of one changed cell costs this browser
  - the title animation: steps presented per pass and pass time against
    144 x 60 ms, from the page's log of presents and delays (?figures)
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "web_e2e"))

from page_driver import Browser, Server  # noqa: E402
import pupil  # noqa: E402

STEP_MS = 60
LETTER_GLYPHS = set("█▀▄")


# A page that draws one picture on a canvas as soon as it can: what a first
# frame costs the browser with no program behind it.
BARE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#000"><canvas id="c" width="640" height="400"></canvas><script>
const c = document.getElementById('c').getContext('2d', { alpha: false });
const image = c.createImageData(640, 400);
for (let i = 0; i < image.data.length; i += 4) { image.data[i + 2] = 170; image.data[i + 3] = 255; }
c.putImageData(image, 0, 0);
window.figures = { firstFrameMs: performance.now() };
requestAnimationFrame(() => { window.figures.firstPaintMs = performance.now(); });
</script></body></html>
"""

# The bare page with one cell's underline blinking at the cursor's pace.
BLINK_PAGE = BARE_PAGE.replace("</script>", """
const line = document.createElement('div');
line.style.cssText = 'position:absolute;left:80px;top:206px;width:8px;height:2px;background:#aaa';
document.body.appendChild(line);
setInterval(() => { line.hidden = !line.hidden; }, 2000 / 15);
</script>""")


def first_frame(server, page, figures):
    """Milliseconds from navigation to the first frame drawn and to the
    animation frame after it, in a fresh browser."""
    b = Browser()
    try:
        b.driver.get(server.url(page))
        b.wait(lambda: b.js(f"return !!({figures} && {figures}.firstPaintMs)"), "the first frame", timeout=30)
        f = b.js(f"return {figures}")
        return f["firstFrameMs"], f["firstPaintMs"]
    finally:
        b.quit()


def size_line(label, paths, goal):
    data = b"".join(open(p, "rb").read() for p in paths)
    zipped = sum(len(gzip.compress(open(p, "rb").read(), 9)) for p in paths)
    print(f"  {label:38} {len(data) / 1000:8.1f} kB  gzipped (level 9) {zipped / 1000:7.1f} kB   {goal}")


def process_tree_cpu(root_pid, kind):
    """CPU seconds of all threads of the descendants of root_pid whose
    command line has --type=<kind>, from the scheduler's own count
    (/proc/PID/task/TID/schedstat, nanoseconds: the 10 ms ticks of
    /proc/PID/stat miss or double short wakes that come with the ticks)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    total, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if f"--type={kind}".encode() not in f.read():
                    continue
            for thread in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                    total += int(f.read().split()[0])
        except OSError:
            continue
    return total / 1e9


def idle_line(browser, label, seconds=10):
    """The renderer's (and the GPU process's) CPU while the page waits
    `seconds` where it is."""
    time.sleep(1.0)
    root = browser.driver.service.process.pid

    def sample():
        return (process_tree_cpu(root, "renderer"), process_tree_cpu(root, "gpu-process"), task_duration(browser),
                time.monotonic())
    before = sample()
    time.sleep(seconds)
    after = sample()
    renderer, gpu, task, elapsed = (a - b for a, b in zip(after, before))
    print(f"  {label:24} main thread tasks (CDP) {task * 1000 / elapsed:7.3f} ms/s   "
          f"renderer processes (/proc) {renderer * 1000 / elapsed:7.3f} ms/s   "
          f"GPU process {gpu * 1000 / elapsed:7.3f} ms/s")


def task_duration(browser):
    metrics = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in metrics}["TaskDuration"]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web")
    page_folder = os.path.join(build, "platform", "web")
    served = os.path.join(build, "served")
    print(f"browser edition figures of {build}")
    print(f"reproduce: /usr/bin/python3 bench/web_bench.py {sys.argv[1] if len(sys.argv) > 1 else 'build-web'}\n")

    print("Page size")
    size_line("single file tutor.html", [os.path.join(page_folder, "tutor.html")],
              "(goal <= 300 kB, <= 100 kB gzipped)")
    size_line("served index.html + tutor.wasm", [os.path.join(served, "index.html"),
                                                 os.path.join(served, "tutor.wasm")], "(for comparison)")
    print()

    bare_folder = tempfile.mkdtemp(prefix="tutor-bare-")
    with open(os.path.join(bare_folder, "bare.html"), "w") as f:
        f.write(BARE_PAGE)
    with open(os.path.join(bare_folder, "blink.html"), "w") as f:
        f.write(BLINK_PAGE)
    server, bare_server = Server(page_folder), Server(bare_folder)
    try:
        # Navigation to the first complete frame, five fresh browsers, each
        # followed by one for the bare page.
        firsts, bares = [], []
        for _ in range(5):
            firsts.append(first_frame(server, "tutor.html", "window.tutor && window.tutor.figures"))
            bares.append(first_frame(bare_server, "bare.html", "window.figures"))
        firsts.sort()
        bares.sort()
        print("Navigation to the first complete frame (title drawn whole), 5 fresh browsers, in turn with a bare")
        print("canvas page drawing one 640x400 picture at once")
        for label, runs in (("tutor", firsts), ("bare canvas", bares)):
            print(f"  {label:12} drawn best {runs[0][0]:6.1f} ms  median {statistics.median(f for f, _ in runs):6.1f} ms"
                  f"  worst {runs[-1][0]:6.1f} ms;  next animation frame median "
                  f"{statistics.median(p for _, p in runs):6.1f} ms")
            print(f"  {'':12} all five, drawn: " + ", ".join(f"{f:.1f}" for f, _ in runs) + " ms")
        ratio = statistics.median(f for f, _ in firsts) / statistics.median(f for f, _ in bares)
        best = firsts[0][0] / bares[0][0]
        print(f"  tutor / bare canvas: {ratio:.2f}x by the medians, {best:.2f}x by the bests   (goal <= 2x)")
        print(f"  (load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} processors)\n")

        # The title animation, two passes, then the main menu and its idle time.
        b = Browser()
        try:
            b.driver.execute_cdp_cmd("Performance.enable", {})
            b.open(server.url("tutor.html?figures"))
            b.wait_for_text("press [Enter]")
            letters = sum(ch in LETTER_GLYPHS for row in b.screen()["chars"][5:16] for ch in row)
            pass_ms = letters * STEP_MS
            time.sleep(2 * pass_ms / 1000 + 1.5)
            log = b.js("return window.tutor.figures.log")
            print(f"Title animation: {letters} letter cells, a pass should present each and take "
                  f"{letters} x {STEP_MS} ms = {pass_ms} ms (goal every step, pass time within 5 %)")
            delays = [i for i, e in enumerate(log) if e[0] == "D" and e[2] == STEP_MS]
            print(f"  {'pass':5} {'steps shown':>12} {'changed':>8} {'all presents':>13} {'time ms':>10} {'vs goal':>9}")
            k = 0
            while letters and (k + 1) * letters < len(delays):
                first, nxt = delays[k * letters], delays[(k + 1) * letters]
                shown = changed = every = 0
                for i in range(first - 1, nxt - 1):
                    if log[i][0] != "P":
                        continue
                    every += 1
                    if log[i + 1][0] == "D":
                        shown += 1
                        changed += log[i][2] > 0
                ms = log[nxt][1] - log[first][1]
                print(f"  {k + 1:<5} {shown:5} of {letters:<3} {changed:8} {every:13} {ms:10.1f} "
                      f"{(ms / pass_ms - 1) * 100:+8.2f}%")
                k += 1
            if k == 0:
                print("  no whole pass was seen")
            print()

            print(f"Renderer CPU waiting ten seconds (goal <= 2 ms/s at the main menu and for the cursor's blink at an"
                  f" answer prompt;"
                  f" load average {os.getloadavg()[0]:.2f})")
            idle_line(b, "title (letters blink)")
            pupil.title_to_menu(b)
            idle_line(b, "main menu")
            b.press("3")
            b.wait_for_text("Choose an exercise:")
            b.press("1")
            b.wait(lambda: "?" in b.text(), "the first question")
            idle_line(b, "answer prompt (cursor)")
        finally:
            b.quit()
        # What a blinking cell costs the browser with no program behind it.
        b = Browser()
        try:
            b.driver.execute_cdp_cmd("Performance.enable", {})
            b.driver.get(bare_server.url("blink.html"))
            b.wait(lambda: b.js("return !!(window.figures && window.figures.firstPaintMs)"), "the bare page")
            idle_line(b, "bare page, one cell")
        finally:
            b.quit()
    finally:
        server.close()
        bare_server.close()
        shutil.rmtree(bare_folder, ignore_errors=True)


if __name__ == "__main__":
    main()
