"""The print journal with the real till: tickets survive a power cut (every
process of the till killed at once) and a page process that dies, each
printed once; a damaged journal file is moved aside."""

import os
import re
import signal
import time

from kovra_session import wait_for
from test_virtual_printer import PRINTER_ADDRESS as VIRTUAL_PRINTER, VirtualPrinter
from till_pages import results, wait_for_results, write_page

WORKING_PRINTER = "127.0.0.111"
AWAY_PRINTER = "127.0.0.112"

# Tickets numbered by the page: one to a printer that works, one to a printer
# that refuses connections until the test brings it up, per document.
BURST = """
    var i = 0;
    function ticket(address, text) {
        return {printerName: "", ipaddress: address, printerType: 3, printerModel: "", printerWidth: 32,
                contents: [{type: 0, content: text, remark: 9}]};
    }
    function next() {
        if (i >= %(count)d) { report("done", i); return; }
        printTask(JSON.stringify([ticket("%(working)s", "W-" + i + ";"), ticket("%(away)s", "A-" + i + ";")]));
        report("returned", i);
        i++;
        setTimeout(next, 0);
    }
    next();
"""

IDLE = 'report("idle", true);'


def burst(count):
    return BURST % {"count": count, "working": WORKING_PRINTER, "away": AWAY_PRINTER}


def returned_tickets(till):
    text = till.console_log().decode("utf-8", errors="replace")
    return [int(n) for n in re.findall(r"RESULT returned=(\d+)", text)]


def copies(printer_bytes, prefix, number):
    return printer_bytes.count(("%s-%d;" % (prefix, number)).encode())


def power_cut(till):
    """Every process of the till at once, as a power cut ends them."""
    os.killpg(till.process.pid, signal.SIGKILL)
    till.process.wait()
    wait_for(lambda: not till.session_processes(), message="the till's processes to end")


def test_tickets_whose_print_task_returned_print_once_after_a_power_cut(
        desktop, programs, page_dir, till_workdir, fake_printers):
    working = fake_printers(WORKING_PRINTER)
    write_page(page_dir, burst(400))
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for(lambda: len(returned_tickets(till)) >= 25, message="tickets to be printed")
    power_cut(till)
    returned = set(returned_tickets(till))

    write_page(page_dir, IDLE)
    away = fake_printers(AWAY_PRINTER)
    again = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for_results(again, "idle")
    last = max(returned)
    # The retry worker sends what waited once the page has loaded.
    wait_for(lambda: all(copies(away.all_bytes(), "A", n) for n in returned), timeout=60,
             message="the waiting tickets to print")
    time.sleep(1)  # what would come twice comes now
    for number in sorted(returned):
        assert copies(working.all_bytes(), "W", number) == 1, number
        assert copies(away.all_bytes(), "A", number) == 1, number
    assert b"REPRINT" not in away.all_bytes()
    # The ticket in flight when the power went may come again, marked.
    for number in range(last + 1, last + 3):
        assert copies(working.all_bytes(), "W", number) <= 2
        if copies(working.all_bytes(), "W", number) == 2:
            assert b"REPRINT" in working.all_bytes()
    assert "journal: took over" in again.stderr_text()


def test_tickets_waiting_when_the_page_process_dies_print_once(
        desktop, programs, page_dir, till_workdir, fake_printers):
    write_page(page_dir, burst(10))
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    till.expect_page_process_end()
    fake_printers(WORKING_PRINTER)
    wait_for_results(till, "done")
    # The till serves its own copy of the page folder: the page it loads
    # again must not print the burst a second time.
    write_page("/proc/%d/root/Plovia/assets/www" % till.process.pid, IDLE)
    for pid in till.web_process_pids():
        os.kill(pid, signal.SIGABRT)
    till.wait_for_stderr("till: page process ended")
    wait_for_results(till, "idle")
    away = fake_printers(AWAY_PRINTER)
    wait_for(lambda: all(copies(away.all_bytes(), "A", n) for n in range(10)), timeout=60,
             message="the waiting tickets to print")
    time.sleep(1)
    assert [copies(away.all_bytes(), "A", n) for n in range(10)] == [1] * 10
    # In order: one printer's tickets never overtake each other.
    positions = [away.all_bytes().index(("A-%d;" % n).encode()) for n in range(10)]
    assert positions == sorted(positions)


def test_a_damaged_journal_is_moved_aside_and_printing_goes_on(
        desktop, programs, page_dir, till_workdir, fake_printers):
    os.makedirs(till_workdir.path, exist_ok=True)
    with open(os.path.join(till_workdir.path, "print-journal.db"), "wb") as f:
        f.write(b"this is not a database" * 100)
    working = fake_printers(WORKING_PRINTER)
    write_page(page_dir, """
        printTask(JSON.stringify({printerName: "", ipaddress: "%s", printerType: 3, printerModel: "",
                                  printerWidth: 32, contents: [{type: 0, content: "AFTER;", remark: 9}]}));
        report("printed", true);""" % WORKING_PRINTER)
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for_results(till, "printed")
    wait_for(lambda: b"AFTER;" in working.all_bytes(), message="the ticket")
    assert "is damaged" in till.stderr_text()
    aside = [name for name in os.listdir(till_workdir.path) if name.startswith("print-journal.db.damaged-")]
    assert aside, os.listdir(till_workdir.path)


def all_printed(printer):
    return b"".join(printer.read(number, "bin") for number, _, _ in sorted(printer.ticket_lines()))


def net_task_page(address, texts):
    tasks = ",".join('{printerName: "", ipaddress: "%s", printerType: 3, printerModel: "", printerWidth: 32, '
                     'contents: [{type: 0, content: "%s", remark: 9}]}' % (address, text) for text in texts)
    return """
        var events = [];
        window.addEventListener("kovraprinterstatus", function (event) {
            report("event" + events.length, event.detail);
            events.push(event.detail);
        });
        printTask(JSON.stringify([%s]));
        report("printed", true);""" % tasks


def test_a_printer_out_of_paper_is_told_and_its_ticket_prints_once_paper_is_loaded(
        desktop, programs, page_dir, till_workdir, tmp_path):
    printer = VirtualPrinter(tmp_path / "tickets", "--paper=out")
    try:
        write_page(page_dir, net_task_page(VIRTUAL_PRINTER, ["PAPER-1;"]))
        till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
        found = wait_for_results(till, "printed", "event0")
        assert found["event0"]["printer"] == VIRTUAL_PRINTER + ":9100"
        assert "media-empty" in found["event0"]["reasons"]
        assert found["event0"]["waiting"] == 1
        till.wait_for_stderr("net: %s:9100 paper end" % VIRTUAL_PRINTER)
        assert printer.ticket_lines() == []  # held in the printer

        printer.set_state("paper=ok")
        found = wait_for_results(till, "event1", timeout=30)
        assert found["event1"]["reasons"] == [] and found["event1"]["online"] is True
        printer.wait_for_tickets(1)
        time.sleep(1)
        assert all_printed(printer).count(b"PAPER-1;") == 1
        assert b"REPRINT" not in all_printed(printer)
    finally:
        assert printer.stop() == 0, printer.stderr()


def test_a_printer_that_resets_mid_ticket_gets_it_again_whole_marked_as_a_reprint(
        desktop, programs, page_dir, till_workdir, tmp_path):
    printer = VirtualPrinter(tmp_path / "tickets", "--reset-after-bytes", "6")
    try:
        write_page(page_dir, net_task_page(VIRTUAL_PRINTER, ["RESET-1;"]) + """
            startPrintTask("nothing");  // a later call of the page still works
            report("after", true);""")
        till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
        wait_for_results(till, "after")
        # The retry worker sends it again on its next pass.
        wait_for(lambda: b"RESET-1;" in all_printed(printer), timeout=40, message="the ticket again")
        time.sleep(1)
        printed = all_printed(printer)
        assert printed.count(b"RESET-1;") == 1, printed
        assert printed.count(b"REPRINT") == 1, printed
        assert printed.index(b"REPRINT") < printed.index(b"RESET-1;")
    finally:
        assert printer.stop() == 0, printer.stderr()
