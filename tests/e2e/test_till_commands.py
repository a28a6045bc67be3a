"""The till's command-line tools with the real services: `kovratill --doctor`
against a private CUPS scheduler and a virtual network printer, and the
journal commands against a running till."""

import json
import os
import re
import signal
import sqlite3
import subprocess
import time

import pytest

import sanitizer_env
from kovra_session import BUILD_DIR, HERE, wait_for
from test_print_journal import IDLE, copies, net_task_page, power_cut
from test_virtual_printer import VirtualPrinter
from till_pages import wait_for_results, write_page

STOPPED_QUEUE = "KITCHEN"
AWAY_PRINTER = "127.0.0.113"
# Not the other tests' virtual printer address: the doctor asks whatever listens there.
VIRTUAL_PRINTER = "127.0.0.183"


@pytest.fixture(autouse=True)
def needs_root():
    if os.geteuid() != 0:
        pytest.skip("the till page is provided in a private mount namespace, which needs root")


def kovratill(workdir, *arguments, page_dir=None, env=None):
    """One run of a command-line tool of kovratill; with page_dir it sees that
    folder as the till page's, as the till does in the tests."""
    command = [os.path.join(BUILD_DIR, "kovratill"), "--working-dir=" + workdir] + list(arguments)
    environment = dict(os.environ, **(env or {}))
    command, environment = sanitizer_env.wrap(command, environment)
    if page_dir is not None:
        command = ["unshare", "-m", "--propagation", "private",
                   os.path.join(HERE, "run_in_namespace.sh"), page_dir] + command
    result = subprocess.run(command, capture_output=True, text=True, timeout=60, env=environment,
                            stdin=subprocess.DEVNULL)
    assert "runtime error" not in result.stderr and "Sanitizer" not in result.stderr, result.stderr
    return result


def seed_journal(workdir, printer, summary):
    """A waiting ticket for the printer, written through the print journal."""
    result = subprocess.run([os.path.join(BUILD_DIR, "kovra_journal_writer"), os.path.join(workdir, "print-journal.db"),
                             "--add", printer, summary], capture_output=True, text=True, timeout=30)
    assert result.returncode == 0 and result.stdout.startswith("added "), result


def checks_by_name(output):
    report = json.loads(output)
    return report, {check["name"]: check for check in report["checks"]}


def table_row(output, name):
    rows = [line for line in output.splitlines() if line.startswith(name + " ")]
    assert len(rows) == 1, output
    return rows[0]


def test_the_doctor_names_a_stopped_queue_and_a_printer_out_of_paper_until_both_are_fixed(
        private_cups, page_dir, till_workdir, tmp_path):
    write_page(page_dir)
    private_cups.add_raw_queue(STOPPED_QUEUE, "socket://127.0.0.182:9100")
    private_cups.tool("/usr/sbin/cupsdisable", STOPPED_QUEUE)
    printer_key = VIRTUAL_PRINTER + ":9100"
    seed_journal(till_workdir.path, printer_key, "1 bowl of noodles")
    printer = VirtualPrinter(tmp_path / "tickets", "--paper=out", address=VIRTUAL_PRINTER)
    try:
        doctor = lambda *more: kovratill(till_workdir.path, "--doctor", *more, page_dir=page_dir,
                                         env=private_cups.env())
        table = doctor()
        assert table.returncode == 1, table
        assert "FAIL" in table_row(table.stdout, "queue " + STOPPED_QUEUE)
        assert "stopped" in table_row(table.stdout, "queue " + STOPPED_QUEUE)
        assert "paused" in table_row(table.stdout, "queue " + STOPPED_QUEUE)
        assert "FAIL" in table_row(table.stdout, "printer " + printer_key)
        assert "media-empty" in table_row(table.stdout, "printer " + printer_key)

        found = doctor("--json")
        assert found.returncode == 1
        report, checks = checks_by_name(found.stdout)
        assert report["ok"] is False
        assert checks["queue " + STOPPED_QUEUE]["status"] == "FAIL"
        assert "paused" in checks["queue " + STOPPED_QUEUE]["reasons"]
        assert checks["queue " + STOPPED_QUEUE]["printerState"] == 5
        assert checks["printer " + printer_key]["status"] == "FAIL"
        assert checks["printer " + printer_key]["reasons"] == ["media-empty"]
        # Everything else the till needs is in order here.
        failed = sorted(name for name, check in checks.items() if check["status"] == "FAIL")
        assert failed == sorted(["queue " + STOPPED_QUEUE, "printer " + printer_key]), checks
        assert checks["cups scheduler"]["status"] == "OK"
        assert checks["till page"]["status"] == "OK"
        assert checks["print journal"]["waiting"] == 1
        assert all(checks["profile dev/%s.ini" % model]["status"] == "OK" for model in ("58T", "8007M", "normal"))

        private_cups.tool("/usr/sbin/cupsenable", STOPPED_QUEUE)
        printer.set_state("paper=ok")
        fixed = doctor("--json")
        report, checks = checks_by_name(fixed.stdout)
        assert fixed.returncode == 0, fixed.stdout
        assert report["ok"] is True
        assert checks["queue " + STOPPED_QUEUE]["status"] == "OK"
        assert checks["printer " + printer_key]["status"] == "OK"
        assert doctor().returncode == 0
    finally:
        assert printer.stop() == 0, printer.stderr()


def test_the_doctor_without_a_scheduler_page_or_working_folder_fails(page_dir, till_workdir, tmp_path):
    # No index.html in the page folder, and nobody listening at CUPS_SERVER.
    found = kovratill(till_workdir.path, "--doctor", "--json", page_dir=page_dir,
                      env={"CUPS_SERVER": "127.0.0.1:9"})
    assert found.returncode == 1
    report, checks = checks_by_name(found.stdout)
    assert checks["cups scheduler"]["status"] == "FAIL"
    assert checks["till page"]["status"] == "FAIL"
    assert checks["print journal"]["status"] == "OK"  # no journal yet, and none made
    assert not os.path.exists(till_workdir.file("print-journal.db"))

    # A damaged journal is the till's to move aside, not the doctor's: the
    # till may still have it open.
    with open(till_workdir.file("print-journal.db"), "wb") as f:
        f.write(b"this is not a database" * 100)
    found = kovratill(till_workdir.path, "--doctor", "--json", page_dir=page_dir,
                      env={"CUPS_SERVER": "127.0.0.1:9"})
    checks = checks_by_name(found.stdout)[1]
    assert checks["print journal"]["status"] == "FAIL", checks["print journal"]
    listing = kovratill(till_workdir.path, "--journal")
    assert listing.returncode == 1 and "print-journal.db" in listing.stderr, listing
    assert [name for name in os.listdir(till_workdir.path) if name.startswith("print-journal")] == \
        ["print-journal.db"]

    missing = kovratill(str(tmp_path / "no-such-folder"), "--doctor", "--json")
    assert missing.returncode == 1
    report, checks = checks_by_name(missing.stdout)
    assert checks["working folder"]["status"] == "FAIL"
    assert not os.path.exists(tmp_path / "no-such-folder")


def journal_lines(workdir):
    listing = kovratill(workdir, "--journal")
    assert listing.returncode == 0, listing
    return listing.stdout


def ticket_id(listing, text):
    for line in listing.splitlines():
        if text in line:
            return line.split()[0]
    raise AssertionError("no ticket %s in:\n%s" % (text, listing))


def backdate(workdir, text, hours):
    """As if the ticket had been made that long ago."""
    with sqlite3.connect(os.path.join(workdir, "print-journal.db")) as database:
        database.execute("UPDATE tickets SET created_ms = created_ms - ? WHERE summary = ?",
                         (hours * 3600 * 1000, text))


def test_the_journal_commands_act_on_the_running_tills_tickets(
        desktop, programs, page_dir, till_workdir, fake_printers):
    # Two tickets wait for a printer that refuses connections; the till ends
    # with them, one of them long enough ago to be held when the next takes over.
    write_page(page_dir, net_task_page(AWAY_PRINTER, ["HOLD-1;", "DROP-1;"]))
    first = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for_results(first, "printed")
    power_cut(first)
    backdate(till_workdir.path, "HOLD-1;", 3)

    write_page(page_dir, IDLE)
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for_results(till, "idle")
    till.wait_for_stderr("journal: took over")
    listing = journal_lines(till_workdir.path)
    held, waiting = ticket_id(listing, "HOLD-1;"), ticket_id(listing, "DROP-1;")
    assert re.search(r"^%s\s+%s:9100\s+held\s+3h\s+HOLD-1;$" % (held, AWAY_PRINTER), listing, re.M), listing
    assert re.search(r"^%s\s+%s:9100\s+(waiting|sending)\s+\d+s\s+DROP-1;$" % (waiting, AWAY_PRINTER),
                     listing, re.M), listing

    # The till tries the waiting ticket on every pass; for the moment of an
    # attempt it is being sent, and cannot be discarded then.
    def discard():
        result = kovratill(till_workdir.path, "--journal-discard", waiting)
        assert result.returncode == 0 or "it is sending" in result.stderr, result
        return result.returncode == 0 and "never prints" in result.stdout
    wait_for(discard, message="the waiting ticket discarded")
    printed = kovratill(till_workdir.path, "--journal-print=" + held)
    assert printed.returncode == 0 and "reprint" in printed.stdout, printed
    assert "the till prints it with its next pass" in printed.stdout, printed
    # Nothing to act on: each refused by name, with exit status 1.
    for arguments, said in [(["--journal-print", "999999"], "no ticket 999999"),
                            (["--journal-discard", waiting], "it is discarded"),
                            (["--journal-print", held], ("it is waiting", "it is sending")),
                            (["--journal-print", "x7"], "\"x7\" is not a ticket id"),
                            (["--journal-discard"], "name the tickets")]:
        refused = kovratill(till_workdir.path, *arguments)
        said = said if isinstance(said, tuple) else (said,)
        assert refused.returncode == 1 and any(text in refused.stderr for text in said), (arguments, refused)

    away = fake_printers(AWAY_PRINTER)
    wait_for(lambda: copies(away.all_bytes(), "HOLD", 1), timeout=40, message="the held ticket printed again")
    # A whole pass of the retry worker more: the discarded ticket stays away.
    time.sleep(12)
    assert copies(away.all_bytes(), "HOLD", 1) == 1
    assert copies(away.all_bytes(), "DROP", 1) == 0
    assert away.all_bytes().index(b"REPRINT") < away.all_bytes().index(b"HOLD-1;")
    assert journal_lines(till_workdir.path).strip() == "no unprinted tickets"


def test_the_doctor_tells_the_last_end_of_the_page_process_and_whether_the_companion_runs(
        desktop, programs, page_dir, till_workdir):
    write_page(page_dir, IDLE)
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    till.expect_page_process_end()
    wait_for_results(till, "idle")
    checks = checks_by_name(kovratill(till_workdir.path, "--doctor", "--json").stdout)[1]
    assert checks["page process"]["status"] == "OK", checks["page process"]
    for pid in till.web_process_pids():
        os.kill(pid, signal.SIGKILL)
    till.wait_for_stderr("till: page process ended")
    checks = checks_by_name(kovratill(till_workdir.path, "--doctor", "--json").stdout)[1]
    assert checks["page process"]["status"] == "WARN", checks["page process"]
    assert checks["page process"]["reasons"] == ["crashed"]
    assert "file:///Plovia/assets/www/index.html" in checks["page process"]["detail"]

    assert checks["companion service"]["status"] == "WARN"  # no ./node here
    os.makedirs(till_workdir.file("node-service"))
    with open(till_workdir.file("node-service/Main.js"), "w") as f:
        f.write("// the companion service\n")
    till_workdir.add_recording_program("node", extra="sleep 60")
    # Started as the till starts it: "node node-service/Main.js" in the working folder.
    service = subprocess.Popen(["node", "node-service/Main.js"], executable="./node", cwd=till_workdir.path,
                               stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        till_workdir.recorded_pid("node")
        checks = checks_by_name(kovratill(till_workdir.path, "--doctor", "--json").stdout)[1]
        assert checks["companion service"]["status"] == "OK"
        assert checks["companion service"]["pid"] == service.pid, checks["companion service"]
    finally:
        os.killpg(service.pid, signal.SIGKILL)
        service.wait()
    checks = checks_by_name(kovratill(till_workdir.path, "--doctor", "--json").stdout)[1]
    assert checks["companion service"]["status"] == "OK"
    assert "not running" in checks["companion service"]["detail"]
