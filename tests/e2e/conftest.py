import os
import shutil
import tempfile

import pytest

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
