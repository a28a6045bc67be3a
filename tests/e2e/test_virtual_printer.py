"""The real till printing to the real virtual printer: six kitchen printers
at once, a network receipt and a spooler receipt, each kept as bytes,
picture and transcript; the demo page's receipt among them. Then the virtual
printer in trouble, driven over its own sockets: paper, cover and online
state, data held until it can print, resets and power cycles."""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import time
import urllib.request

import pytest

import sanitizer_env
from device_fixtures import accepts, free_loopback_port
from kovra_session import BUILD_DIR, SOURCE_DIR, wait_for
from till_pages import wait_for_results, write_page

PRINTER_ADDRESS = "127.0.0.181"
PRINTER_PORT = 9100
DEMO_PAGE = os.path.join(SOURCE_DIR, "till", "resources", "www")
KITCHEN_DISHES = ["宫保鸡丁 x1", "鱼香肉丝 x2", "麻婆豆腐 x1", "回锅肉 x3", "酸辣汤 x1", "扬州炒饭 x2"]
KITCHEN_SIZES = ["zoomIn", "zoomH", "zoomW", "", "zoomIn", "normal"]


class VirtualPrinter:
    """kovra-virtual-printer on PRINTER_ADDRESS:9100 (or `address`) with its
    picture view on a free loopback port (or `view_port`); its output goes to
    files the test reads."""

    def __init__(self, folder, *options, address=PRINTER_ADDRESS, view_port=None):
        self.folder = str(folder)
        self.address = address
        self.view_port = view_port or free_loopback_port()
        self.stdout_path = self.folder + ".stdout"
        self.stderr_path = self.folder + ".stderr"
        # In a sanitizer build it runs with the options the harness gives the
        # programs: reports on standard error, which fail the test.
        env = dict(os.environ)
        if sanitizer_env.sanitizers():
            env["ASAN_OPTIONS"] = sanitizer_env.joined_options(sanitizer_env.ASAN_OPTIONS, env.get("ASAN_OPTIONS"))
            env["UBSAN_OPTIONS"] = sanitizer_env.joined_options(sanitizer_env.UBSAN_OPTIONS,
                                                                env.get("UBSAN_OPTIONS"))
        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen(
                [os.path.join(BUILD_DIR, "kovra-virtual-printer"), "--listen", "%s:%d" % (address, PRINTER_PORT),
                 "--out", self.folder, "--http", "127.0.0.1:%d" % self.view_port, "--width", "384", *options],
                stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        wait_for(lambda: self.process.poll() is not None or accepts(address, PRINTER_PORT),
                 message="the virtual printer listening")
        assert self.process.poll() is None, self.stderr()

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def ticket_lines(self):
        return re.findall(r"^ticket (\d{4,}): (\d+) bytes, (\d+) pages?$", self.stdout(), re.MULTILINE)

    def wait_for_tickets(self, count, timeout=40.0):
        return wait_for(lambda: len(self.ticket_lines()) >= count and self.ticket_lines(), timeout=timeout,
                        message="%d tickets (printer said %r)" % (count, self.stdout()))

    def read(self, number, extension):
        with open(os.path.join(self.folder, "%s.%s" % (number, extension)), "rb") as f:
            return f.read()

    def view(self, name):
        with urllib.request.urlopen("http://127.0.0.1:%d/%s" % (self.view_port, name), timeout=10) as answer:
            return answer.read()

    def request(self, method, path, headers=None):
        """Answers (status, body) of one request to the picture view."""
        connection = http.client.HTTPConnection("127.0.0.1", self.view_port, timeout=10)
        try:
            connection.request(method, path, body=b"" if method == "POST" else None, headers=headers or {})
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def set_state(self, query):
        status, body = self.request("POST", "/state?" + query)
        assert status == 200, body
        return json.loads(body)

    def state(self):
        status, body = self.request("GET", "/state")
        assert status == 200, body
        return json.loads(body)

    def connect(self):
        return socket.create_connection((self.address, PRINTER_PORT), timeout=10)

    def stop(self):
        """Asks it to stop as a terminal would; answers its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


def kitchen_script():
    lines = []
    for slot, (dish, size) in enumerate(zip(KITCHEN_DISHES, KITCHEN_SIZES)):
        lines.append('startIPPrintTask("%s", %d);' % (PRINTER_ADDRESS, slot))
        lines.append('addMultiPrinterTaskItem(%d, "", "厨房 %d 号: %s\\n", "%s", 2, true, %d);' % (
            slot, slot, dish, size, slot % 2))
    lines.append('report("kitchen", printMultiKitchenTaskList());')
    return "\n".join(lines)


def test_the_till_prints_kitchen_tickets_and_receipts_to_the_virtual_printer(
        desktop, programs, page_dir, till_workdir, private_cups, tmp_path):
    printer = VirtualPrinter(tmp_path / "tickets")
    try:
        private_cups.add_raw_queue("KovraPOS58", "socket://%s:%d" % (PRINTER_ADDRESS, PRINTER_PORT))
        # The demo page's own scripts give the receipt the newcomer prints.
        for name in ("demo-logo.js", "demo.js", "demo.css"):
            shutil.copy(os.path.join(DEMO_PAGE, name), page_dir)
        write_page(page_dir, kitchen_script() + """
            report("network", printTask(SAMPLE_RECEIPT(3, "", "%s")));
            report("spooler", printTask(SAMPLE_RECEIPT(2, "KovraPOS58", "")));""" % PRINTER_ADDRESS,
                   body='<div id="panels"></div><pre id="log"></pre>'
                        '<img id="last-ticket"><p id="ticket-caption"></p>'
                        '<script src="demo-logo.js"></script><script src="demo.js"></script>')
        till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
        found = wait_for_results(till, "spooler")
        assert (found["kitchen"], found["network"], found["spooler"]) == ("undefined",) * 3

        lines = printer.wait_for_tickets(8)
        private_cups.wait_until_idle()
        numbers = sorted(number for number, _, _ in lines)
        assert numbers == ["%04d" % n for n in range(1, 9)], printer.stdout()
        tickets = {}
        for number, size, pages in lines:
            data = printer.read(number, "bin")
            assert len(data) == int(size)
            assert printer.read(number, "png").startswith(b"\x89PNG\r\n\x1a\n")
            tickets[number] = (data, printer.read(number, "txt").decode("utf-8"), int(pages))

        # Each kitchen printer got its own dish, in GBK, read back as the same Chinese.
        for slot, dish in enumerate(KITCHEN_DISHES):
            text = "厨房 %d 号: %s" % (slot, dish)
            holders = [n for n, (data, _, _) in tickets.items() if text.encode("gbk") in data]
            assert len(holders) == 1, (text, holders)
            data, transcript, pages = tickets[holders[0]]
            # Double size wraps on 58 mm paper: the printer decides where lines end.
            assert text in transcript.replace("\n", ""), transcript
            assert "cut]" in transcript and pages == 1  # a full or partial cut, as the profile says
            assert data.startswith(b"\x1bC\x03\x01\x01") == (slot % 2 == 1)

        # Both receipts: the logo, the restaurant's lines and the total.
        receipts = [n for n, (_, transcript, _) in tickets.items() if "演示餐厅" in transcript]
        assert len(receipts) == 2, [t for _, t, _ in tickets.values()]
        for number in receipts:
            _, transcript, _ = tickets[number]
            for expected in ("演示餐厅", "欢迎光临", "宫保鸡丁", "合计", "42.00", "[image", "cut]", "[drawer]"):
                assert expected in transcript, (expected, transcript)

        # The picture view serves the newest picture.
        assert printer.view("last.png") == printer.read("0008", "png")
        assert printer.process.poll() is None, "the virtual printer ended: " + printer.stderr()
    finally:
        status = printer.stop()
    assert status == 0
    assert printer.stderr() == ""


CONFIRMED_TICKET = "桌 9 红烧肉"
CONFIRMING_PAGE = """
window.addEventListener("kovraprinterstatus", function (event) {
    report("event", event.detail);
});
report("printTask", printTask(JSON.stringify({printerName: "", ipaddress: "%s", printerType: 3,
    printerModel: "", printerWidth: 32, printerFlag: 0,
    contents: [{type: 0, content: "%s\\n", remark: 0, paraLen: 0, para: []}]})));
"""


def journal_states(till_workdir):
    with sqlite3.connect("file:%s?mode=ro" % till_workdir.file("print-journal.db"), uri=True) as journal:
        return [state for state, in journal.execute("SELECT state FROM tickets ORDER BY id")]


def test_a_printer_that_answers_process_ids_confirms_the_ticket_once_the_paper_is_in(
        desktop, programs, page_dir, till_workdir, tmp_path):
    """The kitchen model's profile says its printers answer process IDs: out
    of paper, the ticket waits unconfirmed and the page hears of it; with the
    paper in, the printer prints it and answers, and it is printed, once."""
    profile = os.path.join(till_workdir.path, "dev", "8007M.ini")
    with open(profile, encoding="utf-8") as f:
        text = f.read()
    assert "processId=0" in text
    with open(profile, "w", encoding="utf-8") as f:
        f.write(text.replace("processId=0", "processId=1"))
    printer = VirtualPrinter(tmp_path / "tickets", "--paper", "out")
    try:
        write_page(page_dir, CONFIRMING_PAGE % (PRINTER_ADDRESS, CONFIRMED_TICKET))
        till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
        found = wait_for_results(till, "printTask", "event")
        assert found["printTask"] == "undefined"
        assert (found["event"]["online"], found["event"]["waiting"]) == (False, 1), found["event"]
        assert journal_states(till_workdir) == ["sending"]
        time.sleep(3)  # the retry worker asks the printer how it is, on the ticket's link
        assert journal_states(till_workdir) == ["sending"]
        assert not printer.ticket_lines()

        printer.set_state("paper=ok")
        wait_for(lambda: journal_states(till_workdir) == ["printed"], message="the ticket confirmed")
        till.wait_for_stderr("net: %s:9100 ready, 0 tickets waiting" % PRINTER_ADDRESS)
        printer.wait_for_tickets(1)
        time.sleep(3)
        holders = [number for number, _, _ in printer.ticket_lines()
                   if CONFIRMED_TICKET.encode("gbk") in printer.read(number, "bin")]
        assert len(holders) == 1, printer.stdout()
        assert journal_states(till_workdir) == ["printed"]
        assert printer.process.poll() is None, "the virtual printer ended: " + printer.stderr()
    finally:
        status = printer.stop()
    assert status == 0
    assert printer.stderr() == ""


PROCESS_ID_ANSWER = b"\x37\x22"


def process_id(four_bytes):
    return b"\x1d(H\x06\x0000" + four_bytes


def receive(connection, count):
    """Exactly `count` bytes, or what came before the printer ended."""
    got = b""
    while len(got) < count:
        piece = connection.recv(count - len(got))
        if not piece:
            break
        got += piece
    return got


def nothing_arrives(connection, seconds=0.5):
    connection.settimeout(seconds)
    try:
        connection.recv(1)
        return False
    except socket.timeout:
        return True
    finally:
        connection.settimeout(10)


def status_of(connection, n):
    connection.sendall(b"\x10\x04" + bytes([n]))
    return receive(connection, 1)[0]


def use_until_reset(connection):
    for _ in range(3):  # the reset may come after a write that the system took
        connection.sendall(b"\x10\x04\x01")
        receive(connection, 1)
        time.sleep(0.1)


def assert_reset(connection):
    with pytest.raises(ConnectionResetError):
        use_until_reset(connection)


@pytest.fixture
def faulty_printer(tmp_path):
    started = []

    def start(*options):
        printer = VirtualPrinter(tmp_path / ("tickets%d" % len(started)), *options)
        started.append(printer)
        return printer

    yield start
    for printer in started:
        assert printer.stop() == 0, printer.stderr()
        assert printer.stderr() == ""


# DLE EOT 1, 2, 4 and GS r 1 in each state the view can set.
STATUS_BY_STATE = [
    ("paper=ok&cover=closed&online=1", (0x12, 0x12, 0x12, 0x00)),
    ("paper=near-end", (0x12, 0x12, 0x1E, 0x03)),
    ("paper=out", (0x1A, 0x32, 0x7E, 0x0F)),
    ("paper=ok&cover=open", (0x1A, 0x16, 0x12, 0x00)),
    ("cover=closed&online=0", (0x1A, 0x52, 0x12, 0x00)),
]


def test_the_state_set_on_the_command_line_and_by_post_is_what_status_requests_report(faulty_printer):
    printer = faulty_printer("--paper=near-end", "--cover", "open")
    assert printer.state() == {"paper": "near-end", "cover": "open", "online": 1}
    with printer.connect() as connection:
        assert [status_of(connection, n) for n in (1, 2, 4)] == [0x1A, 0x16, 0x1E]
        for query, (printer_status, offline_cause, roll_paper, paper_sensor) in STATUS_BY_STATE:
            printer.set_state(query)
            assert [status_of(connection, n) for n in (1, 2, 4)] == [printer_status, offline_cause, roll_paper], query
            connection.sendall(b"\x1dr\x01")
            assert receive(connection, 1)[0] == paper_sensor, query
        # Every real-time status byte keeps its fixed bits, whatever the state.
        printer.set_state("paper=out&cover=open&online=0")
        for n in (1, 2, 3, 4):
            assert status_of(connection, n) & 0x93 == 0x12, n
    for query in ("paper=empty", "colour=red", "online=yes", "cover"):
        status, _ = printer.request("POST", "/state?" + query)
        assert status == 400, query
    assert printer.state() == {"paper": "out", "cover": "open", "online": 0}


def test_data_sent_without_paper_is_held_and_prints_with_its_process_id_answer_once_paper_is_loaded(
        faulty_printer):
    printer = faulty_printer("--paper", "out")
    first = b"\x1b@order 17: noodles\n" + process_id(b"0017")
    with printer.connect() as connection, printer.connect() as gone:
        connection.sendall(b"\x1d\x61\x04")  # automatic status back, for the paper sensor
        assert receive(connection, 4) == b"\x18\x00\x0f\x00"
        connection.sendall(first)
        assert status_of(connection, 4) == 0x7E  # answered at once, though nothing prints
        assert nothing_arrives(connection)
        # A client that sent its ticket and left: the printer still has it.
        gone.sendall(b"\x1b@order 18: rice\n")
        assert status_of(gone, 1) == 0x1A
        gone.close()
        time.sleep(0.3)
        assert printer.ticket_lines() == []

        printer.set_state("paper=ok")
        assert receive(connection, 4) == b"\x10\x00\x00\x00"
        assert receive(connection, 7) == PROCESS_ID_ANSWER + b"0017\x00"
        connection.sendall(b"after\n" + process_id(b"0018"))
        assert receive(connection, 7) == PROCESS_ID_ANSWER + b"0018\x00"
    lines = printer.wait_for_tickets(2)
    tickets = sorted(printer.read(number, "bin") for number, _, _ in lines)
    assert tickets == sorted([b"\x1b@order 18: rice\n\x10\x04\x01",
                              b"\x1d\x61\x04" + first + b"\x10\x04\x04" + b"after\n" + process_id(b"0018")])


def test_held_bytes_count_toward_the_byte_limit(faulty_printer):
    printer = faulty_printer("--cover=open", "--max-bytes", "100")
    with printer.connect() as connection:
        connection.sendall(b"x" * 100)
        assert receive(connection, 1) == b""  # ended at the limit
    time.sleep(0.3)
    assert printer.ticket_lines() == []
    printer.set_state("cover=closed")
    (number, size, _), = printer.wait_for_tickets(1)
    assert printer.read(number, "bin") == b"x" * 100


def test_a_connection_reset_after_n_bytes_keeps_what_printed_and_the_next_one_is_whole(faulty_printer):
    printer = faulty_printer("--reset-after-bytes", "10")
    ticket = b"\x1b@table 4: two soups\n\x1dV\x00"
    with printer.connect() as connection:
        connection.sendall(ticket)
        assert_reset(connection)
    printer.wait_for_tickets(1)
    with printer.connect() as connection:
        connection.sendall(ticket)
    lines = printer.wait_for_tickets(2)
    assert [printer.read(number, "bin") for number, _, _ in sorted(lines)] == [ticket[:10], ticket]


def test_a_single_session_printer_resets_a_second_connection_while_one_is_open(faulty_printer):
    printer = faulty_printer("--single-session")

    def session():
        # The start-up probe's session may not be over yet.
        try:
            connection = printer.connect()
            return status_of(connection, 1) == 0x12 and connection
        except ConnectionResetError:
            return None

    with wait_for(session, timeout=10, message="a free session") as first:
        first.sendall(b"first\n")
        # The reset may come as soon as the connection is made.
        with pytest.raises(ConnectionResetError):
            with printer.connect() as second:
                use_until_reset(second)
        first.sendall(b"still first\n")
    printer.wait_for_tickets(1)
    with printer.connect() as third:
        third.sendall(b"third\n")
    lines = printer.wait_for_tickets(2)
    assert [printer.read(number, "bin") for number, _, _ in sorted(lines)] == [
        b"\x10\x04\x01first\nstill first\n", b"third\n"]


def test_a_power_cycle_resets_connections_loses_held_data_and_restores_the_command_line_state(
        faulty_printer):
    printer = faulty_printer("--paper=near-end")
    with printer.connect() as connection, printer.connect() as gone:
        connection.sendall(b"on paper\n")
        assert status_of(connection, 1) == 0x12
        printer.set_state("paper=out&online=0")
        connection.sendall(b"held\n" + process_id(b"0001"))
        assert status_of(connection, 1) == 0x1A
        gone.sendall(b"held, client gone\n")
        assert status_of(gone, 1) == 0x1A
        gone.close()

        status, body = printer.request("POST", "/power-cycle")
        assert (status, json.loads(body)) == (200, {"paper": "near-end", "cover": "closed", "online": 1})
        assert_reset(connection)
    (number, _, _), = printer.wait_for_tickets(1)
    assert printer.read(number, "bin") == b"on paper\n\x10\x04\x01"
    with printer.connect() as connection:
        connection.sendall(b"after the restart\n" + process_id(b"0002"))
        assert receive(connection, 7) == PROCESS_ID_ANSWER + b"0002\x00"
    lines = printer.wait_for_tickets(2)
    assert len(lines) == 2  # the held bytes never print


@pytest.mark.parametrize("headers,expected", [
    ({"Origin": "http://evil.example"}, 403),
    # A file: page (the demo page) or a sandboxed frame of any site.
    ({"Origin": "null"}, 403),
    ({"Origin": "http://127.0.0.1.evil.example"}, 403),
    ({"Host": "printer.evil.example"}, 403),
    ({"Origin": "http://localhost:8080"}, 200),
    ({"Origin": "http://127.0.0.1"}, 200),
    # The printer's own switch page (GET /switch), framed by the demo page.
    ({"Origin": "http://127.0.0.1:{view_port}"}, 200),
])
def test_only_pages_of_this_machine_may_change_the_state(faulty_printer, headers, expected):
    printer = faulty_printer()
    headers = {name: value.format(view_port=printer.view_port) for name, value in headers.items()}
    status, _ = printer.request("POST", "/state?paper=out", headers)
    assert status == expected
    assert printer.state()["paper"] == ("out" if expected == 200 else "ok")
    status, _ = printer.request("POST", "/power-cycle", headers)
    assert status == expected
    assert printer.state()["paper"] == "ok"


def test_the_switch_page_is_served_whole_with_a_policy_that_keeps_other_sites_from_framing_it(faulty_printer):
    printer = faulty_printer()
    connection = http.client.HTTPConnection("127.0.0.1", printer.view_port, timeout=10)
    try:
        connection.request("GET", "/switch?from=demo")
        answer = connection.getresponse()
        page = answer.read().decode("utf-8")
        assert answer.status == 200
        assert answer.getheader("Content-Type") == "text/html; charset=utf-8"
        assert int(answer.getheader("Content-Length")) == len(page.encode("utf-8"))
        assert answer.getheader("Access-Control-Allow-Origin") is None
        policy = [part.strip() for part in answer.getheader("Content-Security-Policy").split(";")]
    finally:
        connection.close()
    # Its script asks only this view, and only when no other site frames it.
    assert "connect-src 'self'" in policy and "default-src 'none'" in policy
    assert "if (framedByThisMachine())" in page
    assert page.startswith("<!DOCTYPE html>") and page.rstrip().endswith("</html>")
    assert 'type="checkbox" id="paper-out"' in page
    assert 'fetch("/state" + query' in page and '"?paper=" + (box.checked ? "out" : "ok")' in page
    for words in ("缺纸 — Paper out", "纸张正常 — Paper loaded", "打印机无应答 — The printer does not answer"):
        assert words in page

    assert printer.request("HEAD", "/switch") == (200, b"")
    # Showing it changes nothing; it is no way to change the state either.
    assert printer.request("POST", "/switch?paper=out")[0] == 405
    assert printer.state() == {"paper": "ok", "cover": "closed", "online": 1}
