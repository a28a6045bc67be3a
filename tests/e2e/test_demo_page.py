"""The bundled demo page on the real till, with the virtual printer where
scripts/run-demo.sh starts it (127.0.0.1:9100, its view on 127.0.0.1:9180):
the printer's paper switch, framed by the page, runs the printer out of paper;
the page's network receipt then brings the cashier's notice, and loading the
paper again takes the notice away while the receipt prints once."""

import os
import shutil
import time

from device_fixtures import accepts
from kovra_session import SOURCE_DIR, wait_for
from test_printer_notice import click, notice_lines, screenshot, shown_main_window
from test_virtual_printer import PRINTER_PORT, VirtualPrinter
from till_pages import results, wait_for_results

DEMO_PAGE = os.path.join(SOURCE_DIR, "till", "resources", "www")
# The addresses the demo page prints to and frames its switch from.
DEMO_PRINTER_ADDRESS = "127.0.0.1"
DEMO_VIEW_PORT = 9180
NETWORK_RECEIPT = "Receipt on the network printer"

# Beside the demo's own scripts: what the page heard, and where its switch and
# its network receipt button are, for the mouse.
WATCHER = """<script>
function report(name, value) { console.log("RESULT " + name + "=" + JSON.stringify(value)); }
var heard = [];
window.addEventListener("kovraprinterstatus", function (event) {
    heard.push(event.detail);
    report("events", heard);
});
window.addEventListener("keydown", function (event) { report("key", event.key); }, true);
function middleOf(element) {
    var box = element.getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
}
window.addEventListener("load", function () {
    var receipt = Array.prototype.filter.call(document.querySelectorAll("button"), function (button) {
        return button.textContent === "%s";
    })[0];
    // Below the spooler's buttons on a 1366 x 768 screen.
    receipt.scrollIntoView({block: "center"});
    setTimeout(function () {
        report("places", {paperSwitch: middleOf(document.getElementById("paper-switch")),
                          networkReceipt: middleOf(receipt)});
    }, 200);
});
</script>
""" % NETWORK_RECEIPT


def install_demo_page(page_dir):
    for name in os.listdir(DEMO_PAGE):
        shutil.copy(os.path.join(DEMO_PAGE, name), page_dir)
    index = os.path.join(page_dir, "index.html")
    with open(index, encoding="utf-8") as f:
        page = f.read()
    assert "</body>" in page
    with open(index, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", WATCHER + "</body>"))


def problems(reasons):
    return [reason for reason in reasons if reason != "none"]


def receipts(printer):
    return [number for number, _, _ in printer.ticket_lines()
            if "演示餐厅" in printer.read(number, "txt").decode("utf-8")]


def test_the_paper_switch_on_the_demo_page_brings_the_notice_and_takes_it_away(
        desktop, programs, page_dir, till_workdir, tmp_path):
    for port in (PRINTER_PORT, DEMO_VIEW_PORT):
        assert not accepts(DEMO_PRINTER_ADDRESS, port), \
            "something else listens on %s:%d (./scripts/run-demo.sh?)" % (DEMO_PRINTER_ADDRESS, port)
    printer = VirtualPrinter(tmp_path / "tickets", address=DEMO_PRINTER_ADDRESS, view_port=DEMO_VIEW_PORT)
    try:
        install_demo_page(page_dir)
        till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
        places = wait_for_results(till, "places")["places"]
        left, top, width, height = desktop.geometry(shown_main_window(desktop))
        on_screen = lambda point: (left + point[0], top + point[1])

        # A click in the frame: the switch page's own request, from the
        # printer's loopback origin, which the printer accepts.
        click(desktop, on_screen(places["paperSwitch"]))
        wait_for(lambda: printer.state()["paper"] == "out", message="the switch to take the paper out")

        click(desktop, on_screen(places["networkReceipt"]))
        out_of_paper = lambda: [event for event in results(till).get("events", [])
                                if "media-empty" in event["reasons"]]
        event = wait_for(out_of_paper, timeout=60, message="the page hearing of the paper end")[0]
        name = event["printer"]
        assert name.startswith(DEMO_PRINTER_ADDRESS + ":")
        wait_for(lambda: any("打印机 %s 缺纸" % name in line for line in notice_lines(till, name)),
                 message="the notice of %s" % name)
        assert receipts(printer) == []  # held by the printer, not printed
        # The notice has not taken the keyboard: the page still gets the keys.
        desktop.run(["xdotool", "type", "--delay", "50", "7"])
        wait_for(lambda: results(till).get("key") == "7", message="the key in the page")

        time.sleep(1)  # the notice's strip slides in
        shot = screenshot(desktop, os.path.join(till.workdir, "screen.png"))
        pictures = os.environ.get("KOVRA_SCREENSHOT_DIR")
        if pictures:
            desktop.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage",
                         os.path.join(pictures, "demo-paper-out.png")])

        # The till asks a troubled printer again every 2.5 s: it has asked
        # while the paper is out, and the printer, which calls itself offline
        # then but answers, still holds the receipt.
        time.sleep(3)
        click(desktop, on_screen(places["paperSwitch"]))
        wait_for(lambda: printer.state()["paper"] == "ok", message="the switch to load the paper")
        ready = lambda: [event for event in results(till)["events"][-1:] if not problems(event["reasons"])]
        ready_event = wait_for(ready, timeout=30, message="the page hearing that the printer is ready")[0]
        assert (ready_event["printer"], ready_event["online"]) == (name, True)
        wait_for(lambda: "gone" in notice_lines(till, name), message="the notice to go")
        wait_for(lambda: receipts(printer), timeout=40, message="the held receipt to print")
        # The printer printed what it held and said so: the till sends it no
        # second time, not even after its next retry pass.
        time.sleep(12)
        assert len(receipts(printer)) == 1, printer.stdout()
    finally:
        status = printer.stop()
    assert status == 0
    assert printer.stderr() == ""
