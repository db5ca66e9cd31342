#!/usr/bin/env python3
"""The sheets a teacher downloads, opened in LibreOffice headless as a
spreadsheet opens them: the class server's report.csv and records.csv and
scoreclean --report --csv over the same record lines. Each is UTF-8 with the
byte-order mark and its date in its name; LibreOffice reads names as typed,
right answers and problems asked as numbers in columns of their own (never a
date such as "6/6"), and both reports have the same columns and, for the same
lines, the same cells.

TUTOR_SERVER and TUTOR_SCORECLEAN name the programs; soffice is Debian's
libreoffice-calc-nogui (./dev installs it with the test packages)."""
import datetime
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

from server_driver import Client, Server, allow_away_results

SERVER = os.environ.get("TUTOR_SERVER", "build/server/tutor-server")
SCORECLEAN = os.environ.get("TUTOR_SCORECLEAN", "build/platform/terminal/scoreclean")
BOM = b"\xef\xbb\xbf"

# One pupil's morning, as the tutor writes it (the account is the signed-in pupil's).
LINES = [
    '2026-12-25,09:00:00,"",2,,20,exercise,1,2,1,"{account}",left\n',
    '2026-12-25,09:05:00,"",4,,60,exercise,1,6,2,"{account}",finished\n',
    '2026-12-25,09:06:00,"",1,,9,answer,3,1,0,"{account}",right,"10^4 x 10^-2","2"\n',
    '2026-12-25,09:06:30,"",6,,70,exercise,3,6,0,"{account}",finished\n',
    '2026-12-25,09:30:00,"Zo\u00eb",12,640,100,game,,14,0,"{account}",finished\n',  # as the game scores it
]

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def spreadsheet_cells(csv_path, work):
    """The sheet's rows as LibreOffice reads the CSV: (type, value) a cell, the
    encoding detected as when a teacher opens the file."""
    out = os.path.join(work, "converted")
    done = subprocess.run(["soffice", "--headless", "--norestore", "--infilter=CSV:44,34,,1",
                           "--convert-to", "ods", "--outdir", out, csv_path],
                          capture_output=True, text=True, timeout=120, env=dict(os.environ, HOME=work))
    assert done.returncode == 0, done.stderr
    ods = os.path.join(out, os.path.splitext(os.path.basename(csv_path))[0] + ".ods")
    with zipfile.ZipFile(ods) as z:
        root = ET.fromstring(z.read("content.xml"))
    rows = []
    for row in root.iter(f"{{{TABLE}}}table-row"):
        cells = []
        for cell in row.findall(f"{{{TABLE}}}table-cell"):
            repeat = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
            kind = cell.get(f"{{{OFFICE}}}value-type")
            value = cell.get(f"{{{OFFICE}}}value") or cell.get(f"{{{OFFICE}}}date-value") or \
                "".join("".join(p.itertext()) for p in cell.findall(f"{{{TEXT}}}p"))
            cells += [(kind, value)] * min(repeat, 64)
        while cells and cells[-1][0] is None:
            cells.pop()
        if cells:
            rows.append(cells)
    return rows


class Sheets(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tutor-sheets-")
        self.server = Server(SERVER, ["--data", os.path.join(self.work, "data")])
        self.server.init()
        self.server.start()

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def download(self, teacher, path):
        status, body, response = teacher.request("GET", path)
        self.assertEqual(status, 200)
        name = re.search(r'filename="([^"]+)"', response.getheader("Content-Disposition")).group(1)
        return name, body

    def test_the_servers_and_scorecleans_sheets_open_with_numbers_dates_and_names_as_they_are(self):
        teacher = Client(self.server)
        self.assertEqual(teacher.teacher_sign_in()[0], 200)
        status, answer, _ = teacher.request("POST", "/api/teacher/classes", {"name": "7b", "roster": "Zo\u00eb\nAda"})
        self.assertEqual(status, 201, answer)
        allow_away_results(teacher, "7b")
        code = {p["name"]: p["code"] for p in answer["pupils"]}["Zo\u00eb"]
        pupil = Client(self.server)
        self.assertEqual(pupil.pupil_sign_in("7b", "Zo\u00eb", code)[0], 200)
        # The game goes as a result, into the table; the other lines as lines.
        status, answer, _ = pupil.request("POST", "/api/records", {"lines": [l.format(account="") for l in LINES[:-1]]})
        self.assertEqual(status, 200, answer)
        status, answer, _ = pupil.result(LINES[-1].format(account=""))
        self.assertEqual(status, 200, answer)

        today = datetime.date.today().isoformat()
        report_name, report = self.download(teacher, "/api/teacher/classes/7b/report.csv")
        records_name, records = self.download(teacher, "/api/teacher/classes/7b/records.csv")
        self.assertEqual(report_name, f"7b-report-{today}.csv")
        self.assertEqual(records_name, f"7b-pfile-{today}.csv")
        self.assertTrue(report.startswith(BOM), report[:20])
        self.assertTrue(records.startswith(BOM), records[:20])

        # scoreclean over the same lines in a record beside a table.
        folder = os.path.join(self.work, "class")
        os.makedirs(folder)
        with open(os.path.join(folder, "pfile.csv"), "w", encoding="utf-8") as f:
            f.write("".join(l.format(account="Zo\u00eb") for l in LINES))
        done = subprocess.run([SCORECLEAN, "--report", "--csv", "--table", os.path.join(folder, "pfile.dat")],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.startswith(BOM), done.stdout[:20])

        paths = {}
        for name, body in [(report_name, report), (records_name, records), ("scoreclean-report.csv", done.stdout)]:
            paths[name] = os.path.join(self.work, name)
            with open(paths[name], "wb") as f:
                f.write(body)
        server_rows = spreadsheet_cells(paths[report_name], self.work)
        terminal_rows = spreadsheet_cells(paths["scoreclean-report.csv"], self.work)

        # The same columns, the first named without a stray mark before it.
        self.assertEqual(server_rows[0], terminal_rows[0])
        header = [value for _, value in server_rows[0]]
        self.assertEqual(header[:6], ["account", "activity", "exercise", "name", "runs", "left"])
        self.assertIn("helps", header)
        self.assertIn("seconds", header)
        # The same cells for the same lines; the server adds Ada, who did nothing yet.
        zoe = [row for row in server_rows[1:] if row[0] == ("string", "Zo\u00eb")]
        self.assertEqual(zoe, terminal_rows[1:])
        self.assertIn(("string", "(nothing yet)"), [c for row in server_rows for c in row if row[0][1] == "Ada"])

        column = {name: k for k, name in enumerate(header)}
        first = [row for row in zoe if row[column["exercise"]] == ("float", "1")][0]
        self.assertEqual(first[column["runs"]], ("float", "2"))
        self.assertEqual(first[column["left"]], ("float", "1"))
        self.assertEqual(first[column["best right"]], ("float", "4"), "the best is the finished 4 of 6")
        self.assertEqual(first[column["best asked"]], ("float", "6"))
        self.assertEqual(first[column["helps"]], ("float", "3"))
        self.assertEqual(first[column["seconds"]], ("float", "80"))
        self.assertEqual(first[column["last date"]], ("date", "2026-12-25"))
        third = [row for row in zoe if row[column["exercise"]] == ("float", "3")][0]
        self.assertEqual(third[column["answers"]], ("float", "1"))
        self.assertEqual(third[column["answers right"]], ("float", "1"))
        game = [row for row in zoe if row[column["activity"]] == ("string", "game")][0]
        self.assertEqual(game[column["best score"]], ("float", "640"))

        # The record as lines: the name as typed, the counts numbers, the answer's problem text.
        lines = spreadsheet_cells(paths[records_name], self.work)
        self.assertEqual([v for _, v in lines[0]][-3:], ["problem", "answer", "played"])
        game_line = [row for row in lines[1:] if ("string", "game") in row][0]
        self.assertEqual(game_line[2], ("string", "Zo\u00eb"))
        self.assertEqual(game_line[3], ("float", "12"))
        self.assertEqual(game_line[4], ("float", "640"))
        answer_line = [row for row in lines[1:] if ("string", "answer") in row][0]
        self.assertEqual(answer_line[-2:], [("string", "10^4 x 10^-2"), ("float", "2")])


if __name__ == "__main__":
    unittest.main()
