"""The page process: whatever a page does to its windows and frames it lives,
and when it dies anyway the programs say so and recover."""

import os
import signal
import time

from kovra_session import wait_for
from till_pages import results, wait_for_results, write_page
from test_desk import LOGIN, TITLE, back_office, press_f5, start_desk  # noqa: F401 (a fixture)

MODELS = ["58T", "8007M", "normal"]

POPUP_SCRIPT = """
var how = location.search.slice(1);
if (how === "self") setTimeout(function () { window.close(); }, 800);
if (how === "navigate" && !location.hash) setTimeout(function () { location.href = "popup.html?navigated#again"; }, 500);
if (how === "navigated") setTimeout(function () { location.reload(); }, 300);
setInterval(function () { try { getPrinterModelList(); } catch (e) {} }, 20);
"""

FRAME_SCRIPT = "setInterval(function () { getPrinterModelList(); }, 5);"

MAIN_SCRIPT = """
function openPopup(how, title) {
    return window.open("popup.html?" + how, title, "width=300,height=200");
}
var byTitle = openPopup("title", "ClosedByTitle");
var byOpener = openPopup("opener", "ClosedByOpener");
openPopup("self", "ClosedBySelf");
openPopup("manager", "ClosedByManager");
openPopup("navigate", "Navigating");
var blank = window.open("", "BlankPopup", "width=300,height=200");
blank.document.write("<title>BlankPopup</title><script>setInterval(function () { getPrinterModelList(); }, 20);<\\/script>");
blank.document.close();
var frames = [];
for (var i = 0; i < 3; ++i) {
    var frame = document.createElement("iframe");
    frame.src = "frame.html";
    document.body.appendChild(frame);
    frames.push(frame);
}
setTimeout(function () {
    closeOtherWindow("ClosedByTitle");
    closeOtherWindow("BlankPopup");
    byOpener.close();
    frames.forEach(function (frame) { frame.remove(); });
    report("opened", true);
}, 1500);
// The test tells the page to look once it has closed the last window: a
// profile named "check" appears in the model list.
var checker = setInterval(function () {
    var models = getPrinterModelList();
    if (models.indexOf("check") >= 0) {
        clearInterval(checker);
        report("after", models.slice().sort());
    }
}, 200);
"""


def write_popup_pages(page_dir):
    # Each popup names its window after the frame name the opener gave it.
    write_page(page_dir, "document.title = window.name;" + POPUP_SCRIPT, name="popup.html", title="")
    write_page(page_dir, FRAME_SCRIPT, name="frame.html")


def test_popups_and_frames_closed_every_way_leave_the_page_process_alive(desktop, programs, page_dir,
                                                                         till_workdir):
    write_page(page_dir, MAIN_SCRIPT)
    write_popup_pages(page_dir)
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    wait_for_results(till, "opened")
    desktop.window_titled("ClosedByManager")
    desktop.close_window("ClosedByManager")
    for title in ("ClosedByTitle", "ClosedByOpener", "ClosedBySelf", "ClosedByManager", "BlankPopup"):
        wait_for(lambda: not desktop.windows_titled(title), message="%s to close" % title)
    # The navigating popup has navigated and reloaded by now; close it too.
    desktop.close_window("Navigating")
    wait_for(lambda: not desktop.windows_titled("Navigating"), message="Navigating to close")
    till_workdir.signal("check")
    assert wait_for_results(till, "after")["after"] == ["58T", "8007M", "check", "normal"]
    # The harness fails the test if the page process ended on the way.


def kill_page_process(program):
    # SIGABRT, as a failed assertion raises it: the engine's own handler
    # takes a SIGSEGV sent from outside for one of its memory traps and
    # lets the process run on.
    pids = wait_for(program.web_process_pids, message="the page process")
    for pid in pids:
        os.kill(pid, signal.SIGABRT)
    return pids


def count_reports(program, name):
    return program.console_log().decode("utf-8", errors="replace").count("RESULT %s=" % name)


def test_a_killed_page_process_is_reported_and_the_till_page_loaded_again(desktop, programs, page_dir,
                                                                          till_workdir):
    write_page(page_dir, 'report("models", getPrinterModelList().slice().sort());')
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    till.expect_page_process_end()
    assert wait_for_results(till, "models")["models"] == MODELS
    first = kill_page_process(till)
    till.wait_for_stderr("till: page process ended (crashed)")
    till.wait_for_stderr("till: loading the till page again: file:///Plovia/assets/www/index.html")
    wait_for(lambda: count_reports(till, "models") >= 2, message="the page to run again")
    assert results(till)["models"] == MODELS
    assert not set(first) & set(till.web_process_pids())
    assert till.running()


def test_a_page_process_that_keeps_dying_ends_on_the_error_page(desktop, programs, page_dir, till_workdir):
    write_page(page_dir, 'report("loaded", true);')
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    till.expect_page_process_end()
    for reload in range(1, 4):
        wait_for(lambda: count_reports(till, "loaded") >= reload, message="load %d" % reload)
        kill_page_process(till)
        wait_for(lambda: till.stderr_text().count("loading the till page again") >= reload, timeout=30,
                 message="reload %d" % reload)
    wait_for(lambda: count_reports(till, "loaded") >= 4, message="the last load")
    kill_page_process(till)
    till.wait_for_stderr("till: the page process keeps ending; showing the error page")
    assert till.stderr_text().count("loading the till page again") == 3
    assert till.running()


def test_the_desk_shows_its_error_page_when_its_page_process_dies_and_f5_loads_the_site_again(
        desktop, programs, back_office):
    desk = start_desk(programs)
    desk.expect_page_process_end()
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    kill_page_process(desk)
    desk.wait_for_stderr("desk: page process ended (crashed): http://127.0.0.1:88" + LOGIN)
    logins = back_office.count(LOGIN)
    # The error page comes up in a new page process; F5 counts once it shows.
    def reloaded_by_f5():
        press_f5(desktop, window)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and back_office.count(LOGIN) == logins:
            time.sleep(0.1)
        return back_office.count(LOGIN) > logins
    wait_for(reloaded_by_f5, message="F5 to load the site again")
    assert desk.running()


def test_a_ticket_the_dead_page_process_was_sending_is_cancelled_not_left_open(
        desktop, programs, page_dir, till_workdir, private_cups, fake_printers):
    printer = fake_printers("127.0.0.105")
    private_cups.add_raw_queue("KovraPOS58", "socket://127.0.0.105:9100")
    # Once only: the page loaded again after the crash finds "done" among the models.
    write_page(page_dir, """
        if (getPrinterModelList().indexOf("done") < 0) {
            var name = "KovraPOS58";
            report("started", [openPrinterWithModel(name, "58T"), startPrintTask(name),
                               printText(name, "half a ticket")]);
        } else {
            report("again", true);
        }""")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
    till.expect_page_process_end()
    assert wait_for_results(till, "started")["started"] == [True, True, True]
    assert private_cups.active_jobs() != ""
    till_workdir.signal("done")
    kill_page_process(till)
    till.wait_for_stderr("spooler: cancelled unfinished job")
    private_cups.wait_until_idle()
    wait_for_results(till, "again")
    assert printer.connections() == []
