"""Real devices for the end-to-end tests of the till's device functions: a
private CUPS scheduler, network ESC/POS printers that record what they get,
pseudo-terminals for the serial line, and a working directory prepared the way
a till is installed (profiles in ./dev, companion programs beside them).

Every network peer here listens on a loopback address; each test file uses its
own 127.0.0.N so that suites running side by side never meet.
"""

import os
import pty
import selectors
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import tty

from kovra_session import SOURCE_DIR, wait_for

PROFILE_DIR = os.path.join(SOURCE_DIR, "till", "resources", "dev")
PRINTER_PORT = 9100


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(address, port):
    try:
        with socket.create_connection((address, port), timeout=1):
            return True
    except OSError:
        return False


class PrivateCups:
    """A CUPS scheduler of the test's own: configuration, spool, cache, state
    and logs in a temporary directory, listening on a free port of 127.0.0.1
    only, no browsing and no authentication. The till reaches it through
    CUPS_SERVER (see env())."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kovra-cups-")
        # The scheduler runs its backends as the unprivileged user "lp",
        # which must reach the spooled documents under this directory.
        os.chmod(self.root, 0o755)
        for folder in ("etc", "spool", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        self.port = free_loopback_port()
        self.server = "127.0.0.1:%d" % self.port
        cupsd_conf = self._write("etc/cupsd.conf", "\n".join([
            "LogLevel info",
            "Listen " + self.server,
            "Browsing No",
            "DefaultAuthType None",
            "WebInterface No",
            # A job that fails must not stop the queue for the next check.
            "ErrorPolicy abort-job",
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>",
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>",
            ""]))
        files_conf = self._write("etc/cups-files.conf", "\n".join([
            "ServerRoot " + self._path("etc"),
            "RequestRoot " + self._path("spool"),
            "TempDir " + self._path("spool/tmp"),
            "CacheDir " + self._path("cache"),
            "StateDir " + self._path("state"),
            "AccessLog " + self._path("log/access_log"),
            "ErrorLog " + self._path("log/error_log"),
            "PageLog " + self._path("log/page_log"),
            "Printcap " + self._path("printcap"),
            "FileDevice No",
            ""]))
        self.process = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", cupsd_conf, "-s", files_conf],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            wait_for(lambda: self.process.poll() is not None or accepts("127.0.0.1", self.port), timeout=15,
                     message="cupsd listening on " + self.server)
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended: " + self.error_log())
        except AssertionError:
            self.stop()
            raise

    def _path(self, name):
        return os.path.join(self.root, name)

    def _write(self, name, text):
        path = self._path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def env(self):
        """What the till needs in its environment to print here."""
        return {"CUPS_SERVER": self.server}

    def tool(self, program, *arguments):
        command = [program, "-h", self.server] + list(arguments)
        result = subprocess.run(command, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError("%s failed: %s\n%s" % (" ".join(command), result.stderr, self.error_log()))
        return result.stdout

    def add_raw_queue(self, name, device_uri):
        # No model: a raw queue, whose documents reach the device unfiltered.
        # -E after -p enables the queue and lets it accept jobs.
        self.tool("/usr/sbin/lpadmin", "-p", name, "-E", "-v", device_uri)

    def active_jobs(self):
        return self.tool("/usr/bin/lpstat", "-o").strip()

    def wait_until_idle(self, timeout=30.0):
        wait_for(lambda: self.active_jobs() == "", timeout=timeout, interval=0.3, message="the scheduler idle")

    def error_log(self):
        try:
            with open(self._path("log/error_log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def status_answers(status, pending):
    """The answers to the complete DLE EOT n requests in PENDING (STATUS maps n
    to the byte answered; 0x12, online and well, for any other), and the bytes
    that may begin the next request."""
    answers = bytearray()
    while True:
        start = pending.find(b"\x10\x04")
        if start < 0:
            return bytes(answers), pending[-1:] if pending.endswith(b"\x10") else b""
        if start + 2 >= len(pending):
            return bytes(answers), pending[start:]
        answers.append(status.get(pending[start + 2], 0x12))
        pending = pending[start + 3:]


class FakePrinter:
    """A network ESC/POS printer on ADDRESS:9100 that accepts any number of
    connections and records the bytes of each one. Given STATUS (n -> byte),
    it answers every real-time status request DLE EOT n at once."""

    class Connection:
        def __init__(self):
            self.data = bytearray()
            self.closed_by_peer = False
            self.unanswered = b""

    def __init__(self, address, port=PRINTER_PORT, status=None):
        self.address = address
        self.port = port
        self.status = status
        self._lock = threading.Lock()
        self._connections = []
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((address, port))
        self._listener.listen(16)
        self._listener.setblocking(False)
        self._wake_read, self._wake_write = os.pipe()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        selector = selectors.DefaultSelector()
        selector.register(self._listener, selectors.EVENT_READ, None)
        selector.register(self._wake_read, selectors.EVENT_READ, "wake")
        peers = []
        running = True
        while running:
            for key, _ in selector.select(timeout=1.0):
                if key.data == "wake":
                    running = False
                elif key.data is None:
                    try:
                        peer, _ = self._listener.accept()
                    except BlockingIOError:
                        continue
                    peer.setblocking(False)
                    record = FakePrinter.Connection()
                    with self._lock:
                        self._connections.append(record)
                    peers.append(peer)
                    selector.register(peer, selectors.EVENT_READ, record)
                else:
                    peer, record = key.fileobj, key.data
                    try:
                        chunk = peer.recv(65536)
                    except BlockingIOError:
                        continue
                    except OSError:
                        chunk = b""
                    with self._lock:
                        if chunk:
                            record.data.extend(chunk)
                        else:
                            record.closed_by_peer = True
                    if chunk and self.status is not None:
                        answers, record.unanswered = status_answers(self.status, record.unanswered + chunk)
                        if answers:
                            peer.sendall(answers)
                    if not chunk:
                        # A spooler backend waits for the printer to hang up too.
                        selector.unregister(peer)
                        peer.close()
        for peer in peers:
            peer.close()
        selector.close()

    def connections(self):
        with self._lock:
            return [bytes(record.data) for record in self._connections]

    def all_bytes(self):
        return b"".join(self.connections())

    def closed(self):
        with self._lock:
            return [record.closed_by_peer for record in self._connections]

    def wait_for_bytes(self, count, timeout=20.0):
        wait_for(lambda: len(self.all_bytes()) >= count, timeout=timeout,
                 message="%d bytes at %s (got %r)" % (count, self.address, self.all_bytes()[:64]))
        return self.all_bytes()

    def wait_until_all_closed(self, count, timeout=20.0):
        """COUNT connections were made and the sender closed every one."""
        wait_for(lambda: len(self.closed()) >= count and all(self.closed()), timeout=timeout,
                 message="%d closed connections at %s" % (count, self.address))

    def stop(self):
        if self._thread.is_alive():
            os.write(self._wake_write, b"x")
            self._thread.join(10)
        self._listener.close()
        os.close(self._wake_read)
        os.close(self._wake_write)


class PseudoTerminal:
    """A pseudo-terminal standing in for a serial port: the till opens the
    slave by its device name, the test reads and writes the master."""

    def __init__(self):
        self.master, self._slave = pty.openpty()
        self.path = os.ttyname(self._slave)
        # The till sets raw mode when it opens the port; until then nothing
        # may be echoed back to the master.
        tty.setraw(self._slave)
        os.set_blocking(self.master, False)
        self._received = bytearray()

    @property
    def device_name(self):
        """The name the till's functions take: the path below /dev."""
        return self.path[len("/dev/"):]

    def _drain(self):
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except (BlockingIOError, OSError):
                return
            if not chunk:
                return
            self._received.extend(chunk)

    def received(self):
        self._drain()
        return bytes(self._received)

    def wait_for_bytes(self, count, timeout=20.0):
        wait_for(lambda: len(self.received()) >= count, timeout=timeout,
                 message="%d bytes on %s (got %r)" % (count, self.path, bytes(self._received)))
        return self.received()

    def write(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self._slave)
        os.close(self.master)


# The page cannot be told anything once it runs, but it can see the model
# profiles in ./dev: a test or a companion program signals the page by
# creating dev/<signal>.ini, and the page waits for it with waitForSignal().
SIGNAL_SCRIPT = """
function waitForSignal(name, then, attempts) {
    attempts = attempts === undefined ? 600 : attempts;
    if (getPrinterModelList().indexOf(name) >= 0)
        return then(true);
    if (attempts <= 0)
        return then(false);
    setTimeout(function () { waitForSignal(name, then, attempts - 1); }, 100);
}
"""


class TillWorkdir:
    """The till's current directory, laid out as an installed till: the
    sample model profiles in ./dev, and optional stand-ins for ./node and
    ./Fetchwell that record how they were started."""

    def __init__(self, path):
        self.path = str(path)
        shutil.copytree(PROFILE_DIR, os.path.join(self.path, "dev"))

    def file(self, name):
        return os.path.join(self.path, name)

    def signal(self, name):
        with open(os.path.join(self.path, "dev", name + ".ini"), "w") as f:
            f.write("; a signal for the test page\n")

    def add_recording_program(self, name, extra=""):
        """./NAME writes its pid to NAME.pid and its arguments, each ended
        by a NUL byte, to NAME.args (in its current directory), then runs
        EXTRA (shell commands)."""
        script = "#!/bin/sh\n" \
                 "echo $$ > %(name)s.pid.part && mv %(name)s.pid.part %(name)s.pid\n" \
                 "printf '%%s\\0' \"$@\" > %(name)s.args.part && mv %(name)s.args.part %(name)s.args\n" \
                 "%(extra)s\n" % {"name": name, "extra": extra}
        path = self.file(name)
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o755)

    def recorded_arguments(self, name, timeout=20.0):
        path = self.file(name + ".args")
        wait_for(lambda: os.path.exists(path), timeout=timeout, message="./%s started" % name)
        with open(path, "rb") as f:
            return [part.decode() for part in f.read().split(b"\0")[:-1]]

    def recorded_pid(self, name, timeout=20.0):
        path = self.file(name + ".pid")
        wait_for(lambda: os.path.exists(path), timeout=timeout, message="./%s started" % name)
        with open(path) as f:
            return int(f.read())


def process_exists(pid):
    """True while PID names a process that has not been reaped (a zombie
    still counts: it has ended but its parent has not collected it)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def stop_process(pid):
    """Ends a stand-in that a test left running (one the till did not end)."""
    if process_exists(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while process_state(pid) not in (None, "Z") and time.monotonic() < deadline:
        time.sleep(0.05)
