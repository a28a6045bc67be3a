"""KovraDesk: the back-office browser against a back-office server on loopback."""

import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest

from kovra_session import BUILD_DIR, HERE, MONITOR_HEIGHT, MONITOR_WIDTH, wait_for

TITLE = "KovraDine后台"
LOGIN = "/vendpane/loginIndex"
DEFAULT_HOST = "backoffice.kovradine.internal"

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8">%s</head>
<body style="margin:0">%s
<script>
function tell(what) { fetch("/report?" + encodeURIComponent(what)); }
window.addEventListener("load", function () { tell("ready"); });
%s
</script></body></html>
"""


def page(body="", script="", head=""):
    return PAGE % (head, body, script)


class BackOffice:
    """A back-office server on port 88 that serves fixed answers and counts requests."""

    def __init__(self, host="127.0.0.1"):
        self.answers = {LOGIN: page()}
        self.requests = []
        self.lock = threading.Lock()
        office = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                parts = urllib.parse.urlsplit(self.path)
                with office.lock:
                    office.requests.append((parts.path, urllib.parse.unquote(parts.query),
                                            self.headers.get("Host")))
                answer = office.answers.get(parts.path)
                if callable(answer):
                    answer(self)
                    return
                if answer is None:
                    self.send_error(404)
                    return
                body = answer.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.server = ThreadingHTTPServer((host, 88), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def count(self, path, query=None):
        with self.lock:
            return sum(1 for p, q, _ in self.requests if p == path and (query is None or q == query))

    def hosts(self, path):
        with self.lock:
            return [h for p, _, h in self.requests if p == path]

    def wait_for(self, path, query=None, count=1, timeout=30.0):
        wait_for(lambda: self.count(path, query) >= count, timeout=timeout,
                 message="%d request(s) for %s?%s" % (count, path, query or ""))


@pytest.fixture
def back_office():
    office = BackOffice()
    yield office
    office.stop()


def start_desk(programs, *arguments, host="127.0.0.1", **options):
    switches = ["--back-office-host=" + host] if host is not None else []
    return programs("kovradesk", arguments=switches + list(arguments), **options)


def frame_extents(desktop, window):
    extents = desktop.property(window, "_NET_FRAME_EXTENTS")
    assert "=" in extents, extents
    return [int(v) for v in extents.split("=")[1].split(",")]


def outer_geometry(desktop, window):
    """The window with its frame."""
    left, right, top, bottom = frame_extents(desktop, window)
    x, y, width, height = desktop.geometry(window)
    return (x - left, y - top, width + left + right, height + top + bottom)


def press_f5(desktop, window):
    # A real key press (XTEST) into the active window: GTK ignores the
    # synthetic events that `xdotool key --window` sends.
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    desktop.run(["xdotool", "key", "F5"])


def click(desktop, window, x, y, button=1):
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    desktop.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", str(button)])


# Start-up -----------------------------------------------------------------


def test_opens_the_login_page_in_one_framed_screen_sized_window_and_writes_nothing(desktop, programs,
                                                                                  back_office):
    back_office.answers[LOGIN] = page("<p>login</p>", 'console.log("no console log file");')
    desk = start_desk(programs)
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    assert back_office.hosts(LOGIN) == ["127.0.0.1:88"]
    wait_for(lambda: outer_geometry(desktop, window) == (0, 0, MONITOR_WIDTH, MONITOR_HEIGHT),
             message="the framed window covering the primary monitor")
    left, right, top, bottom = frame_extents(desktop, window)
    assert top > 0
    assert not desktop.is_maximised(window)
    assert desktop.windows_titled(TITLE) == [window]
    time.sleep(1)
    assert desk.running()
    # No cache, storage or console log: nothing beside the home, and nothing
    # of the browser engine in it.
    assert sorted(os.listdir(desk.workdir)) == ["home", "stderr.log"]
    engine_files = [os.path.join(root, name) for root, _, names in os.walk(desk.home) for name in names
                    if "kovradesk" in root or "webkit" in root.lower()]
    assert engine_files == []


def test_a_process_role_switch_ends_at_once_creating_nothing(desktop, programs):
    role = programs("kovradesk", arguments=["--type=renderer"])
    assert role.wait(20) == 1
    assert role.stderr_text().count("\n") == 1 and role.stderr_text().startswith("desk: ")
    assert sorted(os.listdir(role.workdir)) == ["home", "stderr.log"]
    assert os.listdir(role.home) == []
    assert os.listdir(role.runtime_dir) == []


def test_second_desk_is_refused_and_exits_zero(desktop, programs, back_office):
    first = start_desk(programs)
    desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    second = start_desk(programs, runtime_dir=first.runtime_dir)
    assert second.wait(30) == 0
    assert "message-box: [提示] 该程序已经在运行！" in second.stderr_text()
    assert first.running()
    assert len(desktop.windows_titled(TITLE)) == 1
    assert back_office.count(LOGIN) == 1


def test_without_a_lock_the_desk_goes_on_as_the_first(desktop, programs, back_office):
    desk = start_desk(programs, env={"XDG_RUNTIME_DIR": "/proc/kovra-no-such-directory"})
    desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    assert "desk: no single-instance lock" in desk.stderr_text()
    assert desk.running()


def test_desk_starts_while_the_till_runs(desktop, programs, page_dir, back_office):
    with open(os.path.join(page_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>KovraDine</title></head>'
                '<body>till</body></html>')
    till = programs("kovratill", page_dir=page_dir)
    desktop.window_titled("KovraDine")
    desk = start_desk(programs, runtime_dir=till.runtime_dir)
    desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    time.sleep(1)
    assert till.running() and desk.running()
    assert "message-box:" not in desk.stderr_text()


# Back-office host ----------------------------------------------------------


@pytest.fixture
def hosts_file():
    """An /etc/hosts for a private mount namespace: the default host is this machine."""
    directory = tempfile.mkdtemp(prefix="kovra-hosts-")
    path = os.path.join(directory, "hosts")
    with open(path, "w") as f:
        f.write("127.0.0.1 localhost\n127.0.0.1 %s\n" % DEFAULT_HOST)
    yield path
    shutil.rmtree(directory, ignore_errors=True)


@pytest.mark.parametrize("switch, refused", [
    (None, False),
    ("--back-office-host=", True),
    ("--back-office-host=127.0.0.1:8080", True),
    ("--back-office-host=127.0.0.1/other?x=", True),
    ("--back-office-host=user@127.0.0.1", True),
    ("--back-office-host=https://127.0.0.1", True),
    ("--back-office-host=127.0.0.1 ", True),
])
def test_without_a_bare_host_name_the_desk_asks_the_default_host(desktop, programs, back_office, hosts_file,
                                                                switch, refused):
    # Name lookups stay on this machine: the namespace's /etc/hosts answers
    # for the default host, and name service looks there first.
    arguments = ["-m", "--propagation", "private", os.path.join(HERE, "run_with_hosts.sh"), hosts_file,
                 os.path.join(BUILD_DIR, "kovradesk")] + ([switch] if switch else [])
    desk = programs("/usr/bin/unshare", arguments=arguments)
    # When the namespace cannot be set up nothing runs: say why at once
    # rather than after the wait for a request that cannot come.
    wait_for(lambda: back_office.count(LOGIN) or not desk.running(), message="a request for " + LOGIN)
    assert back_office.count(LOGIN), desk.stderr_text()
    assert back_office.hosts(LOGIN) == [DEFAULT_HOST + ":88"]
    assert ("desk: " in desk.stderr_text() and DEFAULT_HOST in desk.stderr_text()) == refused


# Titles ----------------------------------------------------------------------

# The page takes its title from the server, so that the test decides when it
# changes.
TITLE_FROM_SERVER = """
function follow() {
    fetch("/title").then(function (r) { return r.text(); }).then(function (t) {
        if (t && document.title !== t) document.title = t;
        setTimeout(follow, 200);
    });
}
follow();
"""


def serve_title(back_office, title):
    back_office.answers["/title"] = title


def test_title_change_renames_the_window_and_maximises_it_every_time(desktop, programs, back_office):
    back_office.answers[LOGIN] = page(script=TITLE_FROM_SERVER)
    serve_title(back_office, "")
    start_desk(programs)
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/title")
    assert not desktop.is_maximised(window)
    serve_title(back_office, "后台首页")
    assert desktop.window_titled("后台首页") == window
    wait_for(lambda: desktop.is_maximised(window), message="the window maximised")
    # The user restores it; the next title maximises it again.
    desktop.run(["wmctrl", "-i", "-r", str(window), "-b", "remove,maximized_vert,maximized_horz"])
    wait_for(lambda: not desktop.is_maximised(window), message="the window restored")
    serve_title(back_office, "订单管理")
    assert desktop.window_titled("订单管理") == window
    wait_for(lambda: desktop.is_maximised(window), message="the window maximised again")


def test_title_change_maximises_the_first_window_of_that_title_even_another_programs(desktop, programs,
                                                                                    back_office):
    other = subprocess.Popen(["xmessage", "-title", "同名窗口", "another program"], env=desktop.env(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        other_window = desktop.window_titled("同名窗口")
        back_office.answers[LOGIN] = page(script=TITLE_FROM_SERVER)
        serve_title(back_office, "")
        start_desk(programs)
        window = desktop.window_titled(TITLE)
        back_office.wait_for("/title")
        serve_title(back_office, "同名窗口")
        wait_for(lambda: window in desktop.windows_titled("同名窗口"), message="the desk window renamed")
        wait_for(lambda: desktop.is_maximised(other_window), message="the other program's window maximised")
        assert not desktop.is_maximised(window)
    finally:
        other.terminate()
        other.wait(10)


# F5 --------------------------------------------------------------------------

FIELDS = """
<input id="text" style="position:absolute;left:20px;top:20px;width:200px;height:30px">
<input id="readonly" readonly value="x" style="position:absolute;left:20px;top:80px;width:200px;height:30px">
<div id="editor" contenteditable="true"
     style="position:absolute;left:20px;top:140px;width:200px;height:30px;border:1px solid gray"></div>
<iframe id="frame" src="/vendpane/frame"
        style="position:absolute;left:20px;top:200px;width:300px;height:60px;border:0"></iframe>
<input id="vanishing" style="position:absolute;left:20px;top:300px;width:200px;height:30px">
"""

FIELD_SCRIPT = """
document.addEventListener("keydown", function (e) {
    if (e.key === "F5") tell("key-" + (document.activeElement.id || "body"));
}, true);
document.addEventListener("focusin", function (e) { tell("focus-" + e.target.id); });
document.getElementById("vanishing").addEventListener("focus", function (e) {
    setTimeout(function () { e.target.remove(); tell("removed"); }, 200);
});
"""

FRAME = page('<input id="inner" style="position:absolute;left:0;top:0;width:200px;height:30px">', """
document.addEventListener("keydown", function (e) { if (e.key === "F5") tell("key-inner"); }, true);
document.addEventListener("focusin", function (e) { tell("focus-" + e.target.id); });
""")


@pytest.mark.parametrize("where, point, focused, reloads", [
    ("outside any field", None, None, True),
    ("in a text field", (30, 35), "focus-text", False),
    ("in a read-only field", (30, 95), "focus-readonly", True),
    ("in a contenteditable", (30, 155), "focus-editor", False),
    ("in a field of a frame", (30, 215), "focus-inner", False),
    ("after the focused field was removed", (30, 315), "removed", True),
])
def test_f5_reloads_unless_the_focus_is_in_an_editable_field(desktop, programs, back_office, where, point,
                                                             focused, reloads):
    back_office.answers[LOGIN] = page(FIELDS, FIELD_SCRIPT)
    back_office.answers["/vendpane/frame"] = FRAME
    start_desk(programs)
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    back_office.wait_for("/vendpane/frame")
    if point:
        click(desktop, window, *point)
        back_office.wait_for("/report", focused)
        time.sleep(0.5)
    press_f5(desktop, window)
    if reloads:
        back_office.wait_for(LOGIN, count=2)
    else:
        wait_for(lambda: any(q.startswith("key-") for p, q, _ in back_office.requests if p == "/report"),
                 message="F5 in the field")
        time.sleep(1.5)
        assert back_office.count(LOGIN) == 1
    if where == "outside any field":
        time.sleep(1)
        # Consumed: the page saw no F5.
        assert [q for p, q, _ in back_office.requests if q.startswith("key-")] == []


def test_right_click_opens_no_context_menu(desktop, programs, back_office):
    back_office.answers[LOGIN] = page(FIELDS, FIELD_SCRIPT)
    back_office.answers["/vendpane/frame"] = FRAME
    desk = start_desk(programs)
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/report", "ready")
    visible = lambda: desktop.run(["xdotool", "search", "--onlyvisible", "--pid", str(desk.process.pid)],
                                  check=False).stdout.split()
    before = visible()
    for point in [(600, 400), (30, 35)]:
        click(desktop, window, *point, button=3)
        time.sleep(1)
        assert visible() == before


# Popups --------------------------------------------------------------------


def test_popup_is_a_framed_window_that_keeps_the_desk_running_until_it_closes(desktop, programs,
                                                                              back_office):
    back_office.answers[LOGIN] = page(script='window.open("/vendpane/report", "report");')
    back_office.answers["/vendpane/report"] = page(head="<title>报表</title>")
    desk = start_desk(programs)
    desktop.window_titled(TITLE)
    popup = desktop.window_titled("报表")
    assert frame_extents(desktop, popup)[2] > 0
    wait_for(lambda: desktop.is_maximised(popup), message="the titled popup maximised")
    desktop.close_window(TITLE)
    wait_for(lambda: not desktop.windows_titled(TITLE), message="the main window gone")
    time.sleep(1)
    assert desk.running()
    desktop.close_window("报表")
    assert desk.wait(20) == 0


# Downloads -----------------------------------------------------------------


def attachment(body, name_header, length=None):
    def answer(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", name_header)
        handler.send_header("Content-Length", str(length if length is not None else len(body)))
        handler.end_headers()
        handler.wfile.write(body)
        handler.wfile.flush()
        handler.close_connection = True
    return answer


DOWNLOAD_PAGE = page('<a id="file" href="/files/report">report</a>',
                     'window.addEventListener("load", function () {'
                     ' setTimeout(function () { document.getElementById("file").click(); }, 300); });')
REPORT = "日期,金额\n2024-01-01,88.00\n".encode("utf-8")
REPORT_NAME = "报表 2024.csv"


def home_with(user_dirs):
    workdir = tempfile.mkdtemp(prefix="kovra-run-")
    if user_dirs:
        config = os.path.join(workdir, "home", ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write(user_dirs)
    return workdir


@pytest.mark.parametrize("user_dirs, folder", [
    (None, "Downloads"),
    ('XDG_DOWNLOAD_DIR="$HOME/下载"\n', "下载"),
])
def test_download_is_saved_in_the_download_folder_and_announced(desktop, programs, back_office, user_dirs,
                                                                folder):
    back_office.answers[LOGIN] = DOWNLOAD_PAGE
    back_office.answers["/files/report"] = attachment(
        REPORT, "attachment; filename*=UTF-8''" + urllib.parse.quote(REPORT_NAME))
    workdir = home_with(user_dirs)
    desk = None
    try:
        desk = start_desk(programs, workdir=workdir)
        desk.wait_for_stderr("message-box: [提示] 下载成功！")
        target = os.path.join(desk.home, folder, REPORT_NAME)
        assert "download: saving to " + target in desk.stderr_text()
        with open(target, "rb") as f:
            assert f.read() == REPORT
        # The navigation that turned into a download is no failure.
        assert "error page" not in desk.stderr_text()
        assert desk.running()
    finally:
        if desk:
            desk.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def test_failed_download_is_not_announced(desktop, programs, back_office):
    back_office.answers[LOGIN] = DOWNLOAD_PAGE
    back_office.answers["/files/report"] = attachment(REPORT, 'attachment; filename="broken.csv"',
                                                      length=100000)
    desk = start_desk(programs)
    desk.wait_for_stderr("download: not completed")
    time.sleep(1)
    assert "下载成功" not in desk.stderr_text()
    # A truncated file does not stay behind under the chosen name.
    assert not os.path.exists(os.path.join(desk.home, "Downloads", "broken.csv"))


def test_download_cancelled_in_the_save_dialog_is_not_announced(desktop, programs, back_office):
    back_office.answers[LOGIN] = DOWNLOAD_PAGE
    back_office.answers["/files/report"] = attachment(REPORT, 'attachment; filename="report.csv"')
    desk = start_desk(programs, env={"KOVRA_DIALOG_ANSWER": ""})
    window = desktop.window_titled(TITLE)
    back_office.wait_for("/files/report")
    active = lambda: desktop.run(["xdotool", "getactivewindow"], check=False).stdout.strip()
    dialog = wait_for(lambda: active() not in ("", str(window)) and active(), message="the save dialog")
    desktop.run(["xdotool", "key", "Escape"])
    desk.wait_for_stderr("download: not completed")
    time.sleep(1)
    assert "下载成功" not in desk.stderr_text()
    assert not os.path.exists(os.path.join(desk.home, "Downloads", "report.csv"))


# Load errors -----------------------------------------------------------------


def test_unreachable_server_shows_the_error_page_and_f5_tries_again(desktop, programs):
    desk = start_desk(programs, host="127.0.0.9")
    desk.wait_for_stderr("desk: error page for http://127.0.0.9:88/vendpane/loginIndex: "
                         "ERR_CONNECTION_REFUSED (-102)")
    window = desktop.window_titled(TITLE)
    office = BackOffice(host="127.0.0.9")
    try:
        press_f5(desktop, window)
        office.wait_for(LOGIN)
        office.wait_for("/report", "ready")
    finally:
        office.stop()
