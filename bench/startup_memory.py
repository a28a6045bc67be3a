#!/usr/bin/env python3
"""Start-up time and memory of the till against a minimal WebKitGTK launcher.

Both programs show the same page (first-call-page/index.html) full screen on a
private X server. Start-up is the time from starting the program to the end
of the page's first script: for the till, after a cheap native call
(checkImage), read back from its console.log; for the launcher, posted to its
message handler. Once the page has loaded and settled, the proportional set
size (PSS, /proc/PID/smaps_rollup) of the UI process and of the web process
is read. The programs run alternately; medians are printed as JSON:

  {"startup": {"project": s, "minimal": s}, "pss_ui": {...bytes}, "pss_web": {...}}

Usage: startup_memory.py BUILD_DIR [ROUNDS]   (needs root for the till's page
mount namespace, Xvfb, openbox and dbus-run-session)
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_DIR = os.path.join(HERE, "first-call-page")
SETTLE_SECONDS = 3.0
TIMEOUT_SECONDS = 60.0


def wait_for(predicate, what, timeout=TIMEOUT_SECONDS):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.005)
    raise RuntimeError("timed out waiting for " + what)


class Display:
    """Xvfb with openbox, one 1366x768 screen."""

    def __init__(self):
        number = next(n for n in range(90, 200) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.name = ":%d" % number
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), "Xvfb")
        self.wm = None
        if shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env({}),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def env(self, extra):
        environment = dict(os.environ)
        environment.update({"DISPLAY": self.name, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        environment.update(extra)
        return environment

    def stop(self):
        for process in (self.wm, self.xvfb):
            if process:
                process.terminate()
                process.wait()


def session_processes(leader):
    """(pid, command name) of the live processes of the session led by leader."""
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
        if fields[0] != "Z" and int(fields[3]) == leader:
            found.append((int(entry), name))
    return found


def pss_bytes(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no Pss line for %d" % pid)


def run_once(display, command, cwd, first_call, ui_name):
    """Starts the command, answers (start-up seconds, UI PSS, web PSS)."""
    runtime = tempfile.mkdtemp(prefix="kovra-bench-runtime-")
    os.chmod(runtime, 0o700)
    home = os.path.join(cwd, "home")
    os.makedirs(home, exist_ok=True)
    env = display.env({"XDG_RUNTIME_DIR": runtime, "HOME": home, "KOVRA_DIALOG_ANSWER": "ok",
                       "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/kovra-bench-bus"})
    stdout_path = os.path.join(cwd, "stdout.log")
    with open(stdout_path, "w") as stdout, open(os.path.join(cwd, "stderr.log"), "w") as stderr:
        started = time.time()
        process = subprocess.Popen(["dbus-run-session", "--"] + command, cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                   start_new_session=True)
    try:
        first = wait_for(lambda: first_call(cwd), "the page's first script of " + command[-1])
        startup = first / 1000.0 - started
        time.sleep(SETTLE_SECONDS)
        processes = session_processes(process.pid)
        ui = [pid for pid, name in processes if name == ui_name]
        web = [pid for pid, name in processes if name.startswith("WebKitWebProces")]
        if len(ui) != 1 or len(web) != 1:
            raise RuntimeError("expected one UI and one web process, found %r" % processes)
        return startup, pss_bytes(ui[0]), pss_bytes(web[0])
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        shutil.rmtree(runtime, ignore_errors=True)


def line_value(path, prefix):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                at = line.find(prefix)
                if at >= 0:
                    return float(line[at + len(prefix):].split()[0])
    except OSError:
        pass
    return None


def till_command(build_dir):
    # The till shows file:///Plovia/assets/www/index.html: a private mount
    # namespace puts the bench page there, leaving any real till page alone.
    mount_page = ('mkdir -p /Plovia && mount -t tmpfs -o size=16m,mode=0755 kovra-bench-page /Plovia && '
                  'mkdir -p /Plovia/assets/www && cp -R "$0"/. /Plovia/assets/www/ && exec "$@"')
    return ["unshare", "-m", "--propagation", "private", "sh", "-c", mount_page, PAGE_DIR,
            os.path.join(build_dir, "kovratill")]


def main():
    build_dir = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    programs = {
        "project": (till_command(build_dir),
                    lambda cwd: line_value(os.path.join(cwd, "console.log"), "first-native-call "), "kovratill"),
        "minimal": ([os.path.join(build_dir, "bench", "kovra_bench_minimal_launcher"),
                     "file://" + os.path.join(PAGE_DIR, "index.html")],
                    lambda cwd: line_value(os.path.join(cwd, "stdout.log"), "first-script "),
                    "kovra_bench_min"),
    }
    figures = {name: ([], [], []) for name in programs}
    display = Display()
    try:
        for _ in range(rounds):
            for name, (command, first_call, ui_name) in programs.items():
                cwd = tempfile.mkdtemp(prefix="kovra-bench-run-")
                try:
                    for series, value in zip(figures[name], run_once(display, command, cwd, first_call, ui_name)):
                        series.append(value)
                finally:
                    shutil.rmtree(cwd, ignore_errors=True)
    finally:
        display.stop()
    result = {}
    for index, key in enumerate(["startup", "pss_ui", "pss_web"]):
        result[key] = {name: statistics.median(figures[name][index]) for name in programs}
        if key != "startup":
            result[key] = {name: int(value) for name, value in result[key].items()}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
