"""How a program of a sanitizer build is started by the end-to-end tests.

The build under test says which sanitizers it was made with through the
KOVRA_SANITIZE environment variable (tests/CMakeLists.txt sets it for the e2e
tests of a build configured with -DKOVRA_SANITIZE=...).

In every build a program gets a session bus of its own, which ends with it:
a bus that GLib autolaunches for a program without one forks away from it
and outlives the test, so that every run of the suite would leave its buses
behind.

In a sanitizer build our web-process module runs inside WebKit's web process,
a Debian binary that is not instrumented. The AddressSanitizer runtime must be
the first library of every process that may load the module, so it is
preloaded, and every process that WebKit starts inherits the preload. A
session bus that D-Bus autolaunches under the preload stalls the UI process
for half a minute, so the programs get a session bus of their own, started
outside the preload: dbus-run-session -- env LD_PRELOAD=... program.

Reports go to standard error, where the harness looks for them. Leak checking
is off for the programs: GLib, GTK and WebKit keep one-time allocations alive
until exit by design, and WebKit's processes end without freeing them, so
leak reports would be about those libraries rather than about our code. The
unit and integration tests check leaks instead (tests/sanitizer/).
"""

import functools
import os
import subprocess

# The runtimes that must come first in a process's library list.
PRELOADED_RUNTIMES = {"address": "libasan.so", "thread": "libtsan.so"}

ASAN_OPTIONS = ("verify_asan_link_order=0", "detect_leaks=0", "abort_on_error=0", "halt_on_error=1",
                "print_stacktrace=1")
# What the session bus that the wrapper starts must not see.
PROGRAM_ONLY_VARIABLES = ("XDG_RUNTIME_DIR", "NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID")
UBSAN_OPTIONS = ("print_stacktrace=1", "halt_on_error=1", "abort_on_error=0")


def sanitizers(env=None):
    """The sanitizers of the build under test, empty for a normal build."""
    value = os.environ.get("KOVRA_SANITIZE") or (env or {}).get("KOVRA_SANITIZE", "")
    return [name.strip() for name in value.split(",") if name.strip()]


@functools.lru_cache(maxsize=None)
def runtime_path(library):
    """Where the compiler keeps a sanitizer runtime (the one the build linked)."""
    compiler = os.environ.get("CC", "gcc")
    path = subprocess.run([compiler, "-print-file-name=" + library], check=True, capture_output=True,
                          text=True).stdout.strip()
    if not os.path.isabs(path) or not os.path.exists(path):
        raise RuntimeError("%s does not know where %s is (answered %r)" % (compiler, library, path))
    return path


def joined_options(ours, existing):
    # Later options win, so whatever the caller already set still applies.
    return ":".join(list(ours) + ([existing] if existing else []))


def wrap(command, env):
    """The command and environment that start `command` in the build under test."""
    names = sanitizers(env)
    env = dict(env)
    preload = []
    if names:
        env["NO_AT_BRIDGE"] = "1"
        env["ASAN_OPTIONS"] = joined_options(ASAN_OPTIONS, env.get("ASAN_OPTIONS"))
        env["UBSAN_OPTIONS"] = joined_options(UBSAN_OPTIONS, env.get("UBSAN_OPTIONS"))
        preload = [runtime_path(PRELOADED_RUNTIMES[name]) for name in names if name in PRELOADED_RUNTIMES]
    # The preload must not reach dbus-run-session and its bus daemon; one the
    # caller asked for goes to the program, after the runtimes.
    if env.get("LD_PRELOAD"):
        preload.append(env["LD_PRELOAD"])
    env.pop("LD_PRELOAD", None)
    inner = ["env", "LD_PRELOAD=" + ":".join(preload)] if preload else []
    # Some variables are for the program alone: the bus keeps its files out
    # of the program's runtime directory, whose contents some tests check,
    # and a bus daemon that saw NOTIFY_SOCKET would tell the test's service
    # manager that it is ready and stopping. The program gets them back.
    own = [name + "=" + env[name] for name in PROGRAM_ONLY_VARIABLES if name in env]
    unset = [argument for name in PROGRAM_ONLY_VARIABLES if name in env for argument in ("-u", name)]
    if own:
        inner = ["env"] + own + inner[1:]
    outer = ["env"] + unset if unset else []
    return outer + ["dbus-run-session", "--"] + inner + list(command), env
