"""The cashier is told of a printer that needs attention: the till page hears
a "kovraprinterstatus" event first, and unless it cancels it, the till's main
window shows a notice over the bottom of the page whose buttons answer for the
held tickets while the page keeps the keyboard.

The report comes from a real printer: a network printer on loopback that
answers the real-time status requests (DLE EOT n) with "paper end". The print
journal asks for that status and reports the printer's health; until it does,
this file stays out of the suite (its name does not start with test_)."""

import os
import re
import time

from kovra_session import wait_for
from test_page_process import count_reports, kill_page_process
from till_pages import results, wait_for_results, write_page

PAPER_OUT_PRINTER = "127.0.0.131"

# DLE EOT n answers of a printer whose paper ran out: n=1 online; n=2 the
# paper-end stop (bit 5) and an error (bit 6); n=4 the roll sensor's near-end
# (bits 2, 3) and end (bits 5, 6). Bits 1 and 4 are always set.
PAPER_END_STATUS = {1: 0x12, 2: 0x72, 3: 0x12, 4: 0x7E}


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:]
    return width, height, lambda x, y: pixels[3 * (y * width + x):3 * (y * width + x) + 3]


def screenshot(desktop, path):
    desktop.run(["import", "-window", "root", "-depth", "8", path])
    return path


def notice_buttons(desktop, window, workdir):
    """The centres of the notice's buttons, right to left ("放弃 Discard", then
    "重新打印 Print again"), found in a picture of the screen: the notice's
    strip runs along the window's bottom edge in one colour, its buttons sit
    on the strip's middle line at its right end."""
    left, top, width, height = desktop.geometry(window)
    _, _, pixel = read_ppm(screenshot(desktop, os.path.join(workdir, "screen.ppm")))
    right, bottom = left + width - 3, top + height - 3
    strip = pixel(right, bottom)
    # Button shadows shade the strip next to them a little.
    on_strip = lambda x, y: sum(abs(a - b) for a, b in zip(pixel(x, y), strip)) < 24
    strip_top = bottom
    while strip_top > top and on_strip(right, strip_top - 1):
        strip_top -= 1
    middle = (strip_top + bottom) // 2
    buttons = []
    x = right
    while x > left and len(buttons) < 2:
        if on_strip(x, middle):
            x -= 1
            continue
        end = x
        while x > left and not on_strip(x, middle):
            x -= 1
        if end - x >= 20:
            buttons.append(((x + end) // 2, middle))
    assert len(buttons) == 2, "no buttons on the notice's middle line %d" % middle
    return buttons


def shown_main_window(desktop):
    """The till's window once the splash has closed and maximised it."""
    window = desktop.window_titled("KovraDine")
    wait_for(lambda: desktop.is_maximised(window) and not desktop.is_iconified(window), timeout=15,
             message="the main window maximised")
    time.sleep(1)  # the notice's strip slides in
    return window


def click(desktop, point):
    desktop.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1"])


def notice_lines(till, printer):
    prefix = "printer-notice: [%s] " % printer
    return [line[len(prefix):] for line in till.stderr_text().splitlines() if line.startswith(prefix)]


def answers_follow_fresh_lists(stderr, printer):
    """Every answer of the cashier's came after a report of the printer that
    followed the previous answer: no list of tickets is answered twice."""
    answers, fresh = 0, False
    for line in stderr.splitlines():
        if line.startswith("printer-notice: [%s] 打印机" % printer):
            fresh = True
        elif line.startswith(("bridge: the cashier asked to print again", "bridge: the cashier discarded")):
            if not fresh:
                return False
            answers, fresh = answers + 1, False
    return answers >= 1


LISTENER = """
window.addEventListener("kovraprinterstatus", function (event) {
    report("event", {detail: event.detail, cancelable: event.cancelable});
    %(then)s
});
"""

PRINT_TO_THE_PRINTER = """
report("printTask", printTask(JSON.stringify({printerName: "", ipaddress: "%(address)s", printerType: 3,
    printerModel: "", printerWidth: 32, printerFlag: 0,
    contents: [{type: 0, content: "桌 7 红烧肉\\n", remark: 0, paraLen: 0, para: []}]})));
"""


def start_till(programs, page_dir, till_workdir, then="", body=""):
    write_page(page_dir, LISTENER % {"then": then} + PRINT_TO_THE_PRINTER % {"address": PAPER_OUT_PRINTER},
               body=body)
    return programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)


def test_the_page_hears_the_paper_run_out_and_the_cashier_sees_it_in_plain_words(
        desktop, programs, page_dir, till_workdir, fake_printers):
    fake_printers(PAPER_OUT_PRINTER, status=PAPER_END_STATUS)
    till = start_till(programs, page_dir, till_workdir)
    event = wait_for_results(till, "event", timeout=60)["event"]
    detail = event["detail"]
    assert event["cancelable"] is True
    assert detail["printer"].startswith(PAPER_OUT_PRINTER)
    assert "media-empty" in detail["reasons"]
    assert isinstance(detail["online"], bool) and isinstance(detail["waiting"], int)

    name = detail["printer"]
    out_of_paper = "打印机 %s 缺纸 — Printer %s is out of paper" % (name, name)
    wait_for(lambda: any(out_of_paper in line for line in notice_lines(till, name)),
             message="the notice of %s" % name)
    # For the documentation: with KOVRA_SCREENSHOT_DIR set to the docs folder,
    # the picture of the notice there is renewed.
    pictures = os.environ.get("KOVRA_SCREENSHOT_DIR")
    if pictures:
        left, top, width, height = desktop.geometry(shown_main_window(desktop))
        shot = screenshot(desktop, os.path.join(till.workdir, "screen.png"))
        desktop.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage",
                     os.path.join(pictures, "printer-notice.png")])


def test_a_page_that_cancels_the_event_keeps_the_notice_away(
        desktop, programs, page_dir, till_workdir, fake_printers):
    fake_printers(PAPER_OUT_PRINTER, status=PAPER_END_STATUS)
    till = start_till(programs, page_dir, till_workdir, then="event.preventDefault();")
    name = wait_for_results(till, "event", timeout=60)["event"]["detail"]["printer"]
    wait_for(lambda: "left to the till page" in notice_lines(till, name), message="the page's own notice")
    assert not [line for line in notice_lines(till, name) if line.startswith("打印机")]


def test_a_notice_button_answers_once_for_the_listed_tickets_and_the_page_keeps_the_keyboard(
        desktop, programs, page_dir, till_workdir, fake_printers):
    fake_printers(PAPER_OUT_PRINTER, status=PAPER_END_STATUS)
    till = start_till(programs, page_dir, till_workdir, body='<input id="amount" autofocus>', then="""
        document.getElementById("amount").oninput = function () {
            report("amount", document.getElementById("amount").value);
        };""")
    name = wait_for_results(till, "event", timeout=60)["event"]["detail"]["printer"]
    wait_for(lambda: any(re.search(r"\((\d+) waiting, [1-9]\d* to decide\)$", line)
                         for line in notice_lines(till, name)),
             message="held tickets in the notice of %s" % name)
    discard, print_again = notice_buttons(desktop, shown_main_window(desktop), till.workdir)

    # A double click, and the other button at once: a list answered twice
    # would print its tickets twice, and so cook the food twice.
    desktop.run(["xdotool", "mousemove", str(print_again[0]), str(print_again[1]),
                 "click", "--repeat", "2", "--delay", "40", "1"])
    click(desktop, discard)
    till.wait_for_stderr("bridge: the cashier asked to print again tickets ")
    time.sleep(2)
    assert answers_follow_fresh_lists(till.stderr_text(), name)

    desktop.run(["xdotool", "type", "--delay", "50", "12"])
    wait_for(lambda: results(till).get("amount") == "12", message="the typed amount in the page")


def test_when_the_page_process_dies_the_notice_claims_nothing_until_the_next_one_tells_again(
        desktop, programs, page_dir, till_workdir, fake_printers):
    printer = fake_printers(PAPER_OUT_PRINTER, status=PAPER_END_STATUS)
    # The page prints once: loaded again after the crash, it only listens.
    write_page(page_dir, LISTENER % {"then": ""} + 'if (getPrinterModelList().indexOf("printed") < 0) {' +
               PRINT_TO_THE_PRINTER % {"address": PAPER_OUT_PRINTER} + "}")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    till.expect_page_process_end()
    name = wait_for_results(till, "event", timeout=60)["event"]["detail"]["printer"]
    till_workdir.signal("printed")
    to_decide = lambda lines: [line for line in lines if line.endswith(" 1 to decide)")]
    wait_for(lambda: to_decide(notice_lines(till, name)), message="the ticket to decide in the notice of %s" % name)
    events = count_reports(till, "event")

    kill_page_process(till)
    till.wait_for_stderr("till: page process ended (crashed)")
    wait_for(lambda: "gone" in notice_lines(till, name), message="the notice to claim nothing")
    # The new process knows the printer only from the journal and from the
    # printer itself: the page hears of it, and the notice shows it, again.
    wait_for(lambda: count_reports(till, "event") > events, timeout=60, message="the page to hear again")
    since_gone = lambda: notice_lines(till, name)[notice_lines(till, name).index("gone") + 1:]
    wait_for(lambda: to_decide(since_gone()), message="the notice of %s again" % name)
    assert "media-empty" in results(till)["event"]["detail"]["reasons"]
    # The printer has the ticket: it is the cashier's to decide, never sent
    # again by itself.
    time.sleep(3)
    assert printer.all_bytes().count("桌 7 红烧肉".encode("gbk")) == 1
