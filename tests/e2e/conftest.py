import os
import shutil
import tempfile

import pytest

from device_fixtures import FakePrinter, PrivateCups, PseudoTerminal, TillWorkdir
from kovra_session import Desktop, Program


@pytest.fixture(scope="session")
def desktop():
    if os.geteuid() != 0:
        pytest.skip("the end-to-end tests need root for their private mount namespaces")
    session = Desktop().start()
    yield session
    session.stop()


@pytest.fixture
def page_dir():
    """A directory whose files the till sees at /Plovia/assets/www/."""
    path = tempfile.mkdtemp(prefix="kovra-page-")
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture
def programs(desktop):
    started = []

    def start(executable, page_dir=None, **options):
        program = Program(desktop, executable, page_dir=page_dir, **options)
        started.append(program)
        return program

    yield start
    for program in reversed(started):
        program.stop()
    problems = [line for program in started for line in program.problems]
    if problems:
        pytest.fail("a program under test reported:\n" + "\n".join(problems), pytrace=False)


@pytest.fixture(scope="module")
def private_cups():
    """A CUPS scheduler of the test module's own (pass private_cups.env() to the till)."""
    scheduler = PrivateCups()
    yield scheduler
    scheduler.stop()


@pytest.fixture
def fake_printers():
    """fake_printers("127.0.0.N") starts a recording ESC/POS printer on that address's port 9100;
    fake_printers(address, status={n: byte}) one that also answers DLE EOT n."""
    started = []

    def start(address, status=None):
        printer = FakePrinter(address, status=status)
        started.append(printer)
        return printer

    yield start
    for printer in started:
        printer.stop()


@pytest.fixture
def pseudo_terminal():
    terminal = PseudoTerminal()
    yield terminal
    terminal.close()


@pytest.fixture
def till_workdir(tmp_path):
    """The till's current directory with the sample model profiles in ./dev."""
    return TillWorkdir(tmp_path / "till")
