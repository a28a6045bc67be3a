"""The desktop the end-to-end tests run on, and the programs they start.

A session is a private X server (Xvfb) with two RandR monitors side by side and
a window manager (openbox). Programs run with their own current directory,
runtime directory (so their single-instance locks are their own) and home.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import sanitizer_env

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.environ.get("KOVRA_BUILD_DIR", os.path.join(HERE, "..", "..", "build"))
SOURCE_DIR = os.environ.get("KOVRA_SOURCE_DIR", os.path.join(HERE, "..", ".."))
# Lines on a program's standard error that fail the test that ran it: a page
# process that died (the programs say so), and any sanitizer report.
PAGE_PROCESS_END = "page process ended"
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")
MONITOR_WIDTH = 1366
MONITOR_HEIGHT = 768


def wait_for(predicate, timeout=30.0, interval=0.1, message="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + message)
        time.sleep(interval)


def free_display_number():
    for number in range(90, 190):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    raise RuntimeError("no free X display number")


def uptime():
    with open("/proc/uptime") as f:
        return float(f.read().split()[0])


def kernel_crash_lines(pids, since):
    """The kernel's lines, logged after `since` (seconds of uptime), about a
    crash of any of these processes; none when its log cannot be read."""
    if not pids:
        return []
    try:
        log = subprocess.run(["dmesg"], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return []
    marks = ["[%d]: " % pid for pid in pids]
    found = []
    for line in log.splitlines():
        stamp = re.match(r"\[\s*(\d+\.\d+)\]", line)
        if not stamp or float(stamp.group(1)) < since:
            continue
        if any(mark in line for mark in marks) and ("segfault" in line or "general protection" in line):
            found.append(line)
    return found


class Desktop:
    """Xvfb with two 1366x768 monitors (the primary on the left) and openbox."""

    def __init__(self):
        self.number = free_display_number()
        self.display = ":%d" % self.number
        self.processes = []

    def start(self):
        width = 2 * MONITOR_WIDTH
        xvfb = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "%dx%dx24" % (width, MONITOR_HEIGHT), "-nolisten", "tcp",
             "-noreset", "+extension", "RANDR"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % self.number), message="Xvfb")
        wait_for(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, message="X server")
        # Without -noreset the server would forget the monitors as soon as
        # xrandr, its only client, disconnects.
        self.run(["xrandr", "--setmonitor", "*LEFT", "%d/361x%d/203+0+0" % (MONITOR_WIDTH, MONITOR_HEIGHT),
                  "screen"])
        self.run(["xrandr", "--setmonitor", "RIGHT",
                  "%d/361x%d/203+%d+0" % (MONITOR_WIDTH, MONITOR_HEIGHT, MONITOR_WIDTH), "none"])
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in self.run(["xprop", "-root"]).stdout, message="openbox")
        # openbox announces itself a moment before it manages new windows.
        time.sleep(1)
        return self

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def env(self, extra=None):
        environment = dict(os.environ)
        environment["DISPLAY"] = self.display
        environment.pop("WAYLAND_DISPLAY", None)
        if extra:
            environment.update(extra)
        return environment

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env(), capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(command), result.stderr))
        return result

    # Windows -------------------------------------------------------------

    def windows_titled(self, title):
        result = self.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$"], check=False)
        return [int(line) for line in result.stdout.split()]

    def window_titled(self, title, timeout=30.0):
        return wait_for(lambda: (self.windows_titled(title) or [None])[0], timeout=timeout,
                        message="a window titled %r" % title)

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False).stdout.strip()

    def geometry(self, window):
        """The client area's absolute position and size."""
        text = self.run(["xwininfo", "-id", str(window)]).stdout
        value = lambda key: int(re.search(key + r":\s+(-?\d+)", text).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def net_wm_state(self, window):
        return self.property(window, "_NET_WM_STATE")

    def is_maximised(self, window):
        state = self.net_wm_state(window)
        return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state

    def is_iconified(self, window):
        return "_NET_WM_STATE_HIDDEN" in self.net_wm_state(window) or \
            "Iconic" in self.property(window, "WM_STATE")

    def close_window(self, title):
        """What the window manager's close button does: WM_DELETE_WINDOW."""
        self.run(["wmctrl", "-c", title, "-F"], check=False)


class Program:
    """One run of kovratill or kovradesk in a directory of its own."""

    def __init__(self, desktop, executable, page_dir=None, arguments=(), env=None, workdir=None,
                 runtime_dir=None):
        self.desktop = desktop
        self.own_dirs = []
        self.workdir = workdir or self._make_dir("kovra-run-")
        self.runtime_dir = runtime_dir or self._make_dir("kovra-runtime-")
        self.home = os.path.join(self.workdir, "home")
        os.makedirs(self.home, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        environment = {
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DOCUMENTS_DIR": os.path.join(self.home, "Documents"),
            "XDG_DOWNLOAD_DIR": os.path.join(self.home, "Downloads"),
            "NO_AT_BRIDGE": "1",
            # Never let a test reach the machine's own system services.
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/kovra-test-bus",
            "KOVRA_DIALOG_ANSWER": "ok",
        }
        environment.update(env or {})
        self.env = desktop.env(environment)
        self.page_process_end_expected = False
        self.problems = None
        self.started_at = uptime()
        program = os.path.join(BUILD_DIR, executable)
        command = [program] + list(arguments)
        command, self.env = sanitizer_env.wrap(command, self.env)
        if page_dir is not None:
            command = ["unshare", "-m", "--propagation", "private",
                       os.path.join(HERE, "run_in_namespace.sh"), page_dir] + command
        self.stderr_path = os.path.join(self.workdir, "stderr.log")
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen(command, cwd=self.workdir, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr, start_new_session=True)

    def _make_dir(self, prefix):
        path = tempfile.mkdtemp(prefix=prefix)
        self.own_dirs.append(path)
        return path

    def path(self, name):
        return os.path.join(self.workdir, name)

    def stderr_text(self):
        """The program's standard error, without what the session bus that a
        sanitizer build's wrapper starts says there."""
        self.stderr.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        return "".join(line for line in text.splitlines(keepends=True) if not line.startswith("dbus-daemon["))

    def wait_for_stderr(self, text, timeout=30.0):
        return wait_for(lambda: text in self.stderr_text(), timeout=timeout, message="%r on stderr" % text)

    def console_log(self):
        path = self.path("console.log")
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()

    def wait(self, timeout=30.0):
        return self.process.wait(timeout)

    def running(self):
        return self.process.poll() is None

    def session_processes(self):
        """(pid, name) of every live process of this program's session: the
        program, its wrappers and the engine's processes (they all stay in it)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()
            # fields[0] is the state, fields[3] the session id; the program
            # leads its own session.
            if fields[0] != "Z" and int(fields[3]) == self.process.pid:
                found.append((int(entry), name))
        return found

    def web_process_pids(self):
        """The engine's page processes of this program."""
        return [pid for pid, name in self.session_processes() if name.startswith("WebKitWebProces")]

    def expect_page_process_end(self):
        """The test ends the page process itself; its diagnostic is no failure."""
        self.page_process_end_expected = True

    def find_problems(self):
        """Lines of standard error that show a dead page process or a sanitizer report."""
        problems = []
        for line in self.stderr_text().splitlines():
            if PAGE_PROCESS_END in line and not self.page_process_end_expected:
                problems.append(line)
            elif any(report in line for report in SANITIZER_REPORTS):
                problems.append(line)
        return problems

    def stop(self):
        page_processes = self.web_process_pids()
        if self.problems is None:
            # Read before the program is told to end: what it says while it
            # is being killed is no fault of the test.
            self.problems = self.find_problems()
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        # A wrapper (unshare, dbus-run-session) can end before the program
        # under it: the next test must not meet this one's windows.
        try:
            wait_for(lambda: not self.session_processes(), timeout=10, message="the program's processes to end")
        except AssertionError:
            for pid, _ in self.session_processes():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        # A page process that crashes while it ends has nobody left to say
        # so; the kernel still logs it.
        self.problems += kernel_crash_lines(page_processes, self.started_at)
        self.stderr.close()
        for path in self.own_dirs:
            shutil.rmtree(path, ignore_errors=True)
