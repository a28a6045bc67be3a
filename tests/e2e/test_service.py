"""KovraTill run as a systemd service: what its UI process says on the
notification socket (sd_notify(3)): READY=1 once the till page has loaded,
WATCHDOG=1 from its main loop while that loop turns, STOPPING=1 as it ends.

The test binds the notification socket itself, as the service manager would,
and receives with the kernel's credentials and time stamps, so that it knows
which process sent each message and when it arrived.
"""

import os
import signal
import socket
import struct
import tempfile
import threading
import time

from kovra_session import wait_for

# Linux's socket option for receive time stamps (struct timeval); Python's
# socket module does not name it.
SO_TIMESTAMP = 29
STOPPED_SECONDS = 3.5

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>KovraDine</title></head>
<body><p>till</p>
<script>
console.log("page loading");
// The load lasts a while, so that a READY=1 sent too early would be seen.
var until = Date.now() + 3000;
while (Date.now() < until) {}
window.addEventListener("load", function () { console.log("page loaded"); });
</script></body></html>
"""


class NotifySocket:
    """A SOCK_DGRAM socket bound where NOTIFY_SOCKET points, recording
    (arrival time, sender pid, message) of every datagram."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="kovra-notify-")
        self.path = os.path.join(self.directory, "notify")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
        self.socket.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMP, 1)
        self.socket.settimeout(0.2)
        self.lock = threading.Lock()
        self.received = []
        self.stopped = False
        self.thread = threading.Thread(target=self._receive, daemon=True)
        self.thread.start()

    def _receive(self):
        while not self.stopped:
            try:
                data, ancillary, _, _ = self.socket.recvmsg(4096, 1024)
            except socket.timeout:
                continue
            arrived, sender = time.time(), None
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS:
                    sender = struct.unpack("iII", payload[:12])[0]
                elif level == socket.SOL_SOCKET and kind == SO_TIMESTAMP:
                    seconds, microseconds = struct.unpack("qq", payload[:16])
                    arrived = seconds + microseconds / 1e6
            with self.lock:
                self.received.append((arrived, sender, data.decode()))

    def messages(self, text=None):
        with self.lock:
            return [entry for entry in self.received if text is None or entry[2] == text]

    def close(self):
        self.stopped = True
        self.thread.join()
        self.socket.close()
        os.unlink(self.path)
        os.rmdir(self.directory)


def write_page(page_dir):
    with open(os.path.join(page_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(PAGE)


def ui_process_pid(till):
    """The till's UI process (wrappers may sit between it and the harness)."""
    return wait_for(lambda: next((pid for pid, name in till.session_processes() if name == "kovratill"), None),
                    message="the till's UI process")


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2:].split()[0]


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return [entry.split(b"=", 1)[0].decode() for entry in f.read().split(b"\0") if entry]


def start_service_till(programs, page_dir, notify, extra=None):
    write_page(page_dir)
    env = {"NOTIFY_SOCKET": notify.path, "WATCHDOG_USEC": "1000000"}
    env.update(extra or {})
    return programs("kovratill", page_dir=page_dir, env=env)


def test_ready_after_the_page_loaded_watchdog_from_the_main_loop_and_stopping_at_the_end(
        desktop, programs, page_dir):
    notify = NotifySocket()
    try:
        till = start_service_till(programs, page_dir, notify)
        ui = ui_process_pid(till)
        wait_for(lambda: b"page loading" in till.console_log(), message="the page to start loading")
        assert not notify.messages("READY=1"), "READY=1 before the till page had loaded"
        ready = wait_for(lambda: notify.messages("READY=1"), message="READY=1")
        assert [sender for _, sender, _ in ready] == [ui]
        wait_for(lambda: b"page loaded" in till.console_log(), message="the page's load event")

        wait_for(lambda: len(notify.messages("WATCHDOG=1")) >= 3, message="watchdog pings")
        # Only the UI process speaks: the engine's processes never got the socket.
        assert {sender for _, sender, _ in notify.messages()} == {ui}
        for page_process in till.web_process_pids():
            assert not {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"} & set(environment_of(page_process))

        # A main loop that does not run sends no ping.
        os.kill(ui, signal.SIGSTOP)
        try:
            wait_for(lambda: process_state(ui) == "T", message="the UI process to stop")
            stopped_at = time.time()
            time.sleep(STOPPED_SECONDS)
            resumed_at = time.time()
        finally:
            os.kill(ui, signal.SIGCONT)
        during_stop = [arrived for arrived, _, text in notify.messages("WATCHDOG=1")
                       if stopped_at < arrived < resumed_at]
        assert during_stop == [], "pings arrived while the UI process was stopped"
        wait_for(lambda: any(arrived > resumed_at for arrived, _, _ in notify.messages("WATCHDOG=1")),
                 message="pings again once the UI process runs")

        desktop.close_window("KovraDine")
        assert till.wait(30) == 0
        texts = [text for _, _, text in notify.messages()]
        assert texts.count("STOPPING=1") == 1 and texts[-1] == "STOPPING=1"
        assert texts.count("READY=1") == 1
    finally:
        notify.close()


def test_a_service_till_that_finds_another_till_running_is_not_restarted(desktop, programs, page_dir):
    notify = NotifySocket()
    try:
        write_page(page_dir)
        first = programs("kovratill", page_dir=page_dir)
        desktop.window_titled("KovraDine")
        second = programs("kovratill", page_dir=page_dir, runtime_dir=first.runtime_dir,
                          env={"NOTIFY_SOCKET": notify.path})
        # The status that kovratill.service's RestartPreventExitStatus names.
        assert second.wait(30) == 3
        assert "message-box: [提示] 该程序已经在运行！" in second.stderr_text()
        assert [text for _, _, text in notify.messages()] == ["STOPPING=1"]
        assert first.running()
    finally:
        notify.close()


def test_a_watchdog_meant_for_another_process_is_left_alone(desktop, programs, page_dir):
    notify = NotifySocket()
    try:
        # The service manager watches the process WATCHDOG_PID names; here it
        # is not the till (pid 1 is never the till's UI process).
        till = start_service_till(programs, page_dir, notify, {"WATCHDOG_PID": "1"})
        wait_for(lambda: notify.messages("READY=1"), message="READY=1")
        time.sleep(STOPPED_SECONDS)
        assert notify.messages("WATCHDOG=1") == []
        assert till.running()
    finally:
        notify.close()


def test_a_till_told_to_stop_says_it_is_stopping_and_ends_cleanly(desktop, programs, page_dir):
    """systemctl stop sends SIGTERM to the main process."""
    notify = NotifySocket()
    try:
        till = start_service_till(programs, page_dir, notify)
        ui = ui_process_pid(till)
        wait_for(lambda: notify.messages("READY=1"), message="READY=1")
        os.kill(ui, signal.SIGTERM)
        assert till.wait(30) == 0
        texts = [text for _, _, text in notify.messages()]
        assert texts.count("STOPPING=1") == 1 and texts[-1] == "STOPPING=1"
    finally:
        notify.close()
