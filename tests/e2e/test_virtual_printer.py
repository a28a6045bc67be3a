"""The real till printing to the real virtual printer: six kitchen printers
at once, a network receipt and a spooler receipt, each kept as bytes,
picture and transcript; the demo page's receipt among them."""

import os
import re
import shutil
import signal
import subprocess
import urllib.request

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
    """kovra-virtual-printer on PRINTER_ADDRESS:9100 with its picture view on
    a free loopback port; its output goes to files the test reads."""

    def __init__(self, folder):
        self.folder = str(folder)
        self.view_port = free_loopback_port()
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
                [os.path.join(BUILD_DIR, "kovra-virtual-printer"), "--listen", "%s:%d" % (PRINTER_ADDRESS,
                                                                                             PRINTER_PORT),
                 "--out", self.folder, "--http", "127.0.0.1:%d" % self.view_port, "--width", "384"],
                stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        wait_for(lambda: self.process.poll() is not None or accepts(PRINTER_ADDRESS, PRINTER_PORT),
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
