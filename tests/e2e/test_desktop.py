"""Desktop functions and companion processes: monitors, windows of other
programs by exact title, the open-file dialog answered unattended, the Node.js
service and the updater (stand-ins in the till's directory that record how
they were started)."""

import os
import subprocess
import time

import pytest

from device_fixtures import SIGNAL_SCRIPT, process_state, stop_process
from kovra_session import wait_for
from till_pages import wait_for_results, write_page

UPDATE_QUESTION = "message-box: [提示] 升级程序启动后会关闭当前正在运行的程序， 是否继续？"


@pytest.fixture
def other_program_windows(desktop):
    """xmessage windows of another process, by title."""
    started = {}

    def start(title):
        process = subprocess.Popen(["xmessage", "-title", title, "a window of another program"],
                                   env=desktop.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started[title] = process
        return desktop.window_titled(title), process

    yield start
    for process in started.values():
        if process.poll() is None:
            process.kill()
        process.wait()


def test_windows_by_exact_title_file_dialog_and_node_service(desktop, programs, page_dir, till_workdir, tmp_path,
                                                             other_program_windows):
    minimised, _ = other_program_windows("Some Title")
    untouched, untouched_process = other_program_windows("Other Window")
    _, closed_process = other_program_windows("Close Me")
    song = tmp_path / "song.mp3"
    song.write_bytes(b"ID3")
    till_workdir.add_recording_program("node", extra="touch dev/node-started.ini\nexec sleep 300")
    write_page(page_dir, SIGNAL_SCRIPT + """
        report("monitors", getMonitors());
        report("minimiseOtherCase", setWindowMinisize("other window"));
        report("minimiseTrailingSpace", setWindowMinisize("Other Window "));
        report("minimiseTwoArguments", setWindowMinisize("Other Window", 1));
        report("closeOtherCase", closeOtherWindow("other window"));
        report("closeTrailingSpace", closeOtherWindow("Other Window "));
        report("closeTwoArguments", closeOtherWindow("Other Window", 1));
        report("closeNoArgument", closeOtherWindow());
        report("minimise", setWindowMinisize("Some Title"));
        report("close", closeOtherWindow("Close Me"));
        report("file", selectFile());
        report("endBeforeStart", endNodeScript());
        waitForSignal("song-removed", function () {
            report("fileMissing", selectFile());
            report("start", startNodeScript());
            waitForSignal("node-started", function (started) {
                report("nodeStarted", started);
                waitForSignal("pid-checked", function () {
                    report("end", endNodeScript());
                    report("endAgain", endNodeScript());
                });
            });
        });""")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path,
                    env={"KOVRA_DIALOG_FILE": str(song)})
    found = wait_for_results(till, "endBeforeStart")
    assert found["monitors"] == 2
    assert [found[name] for name in ("minimiseOtherCase", "minimiseTrailingSpace", "closeOtherCase",
                                     "closeTrailingSpace", "minimise", "close")] == [True] * 6
    assert [found[name] for name in ("minimiseTwoArguments", "closeTwoArguments", "closeNoArgument")] == \
        [False] * 3
    wait_for(lambda: desktop.is_iconified(minimised), timeout=10, message="Some Title minimised")
    assert closed_process.wait(10) is not None
    assert not desktop.windows_titled("Close Me")
    assert untouched_process.poll() is None and desktop.windows_titled("Other Window") == [untouched]
    assert not desktop.is_iconified(untouched)
    assert found["file"] == str(song)
    assert found["endBeforeStart"] == "undefined"

    song.unlink()
    till_workdir.signal("song-removed")
    found = wait_for_results(till, "nodeStarted")
    assert found["fileMissing"] == "undefined"
    assert found["start"] == "undefined" and found["nodeStarted"] is True
    pid = till_workdir.recorded_pid("node")
    try:
        assert till_workdir.recorded_arguments("node") == ["node-service/Main.js"]
        assert process_state(pid) not in (None, "Z")
        till_workdir.signal("pid-checked")
        found = wait_for_results(till, "endAgain")
        assert found["end"] == "undefined" and found["endAgain"] == "undefined"
        wait_for(lambda: process_state(pid) is None, timeout=10, message="the node service ended and reaped")
    finally:
        stop_process(pid)


@pytest.mark.parametrize("answer", ["yes", "no"])
def test_update_asks_first_and_passes_its_parameters_as_one_argument(desktop, programs, page_dir, till_workdir,
                                                                     tmp_path, answer):
    till_workdir.add_recording_program("Fetchwell")
    tune = tmp_path / "tune.wav"
    tune.write_bytes(b"RIFF")
    write_page(page_dir, """
        report("updateNoArgument", downloadUpdate());
        report("update", downloadUpdate("a b; touch x"));
        report("fileNotMp3", selectFile());""")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path,
                    env={"KOVRA_DIALOG_ANSWER": answer, "KOVRA_DIALOG_FILE": str(tune)})
    found = wait_for_results(till, "fileNotMp3")
    assert found["updateNoArgument"] is False
    assert found["update"] is True
    assert found["fileNotMp3"] == "undefined"
    # Asked once: the call without its argument asks nothing.
    assert till.stderr_text().count(UPDATE_QUESTION) == 1
    if answer == "yes":
        assert till_workdir.recorded_arguments("Fetchwell") == ["a b; touch x"]
    # A launch happens before the call answers; a second of grace lets a
    # stand-in started by mistake, or a shell's "touch x", leave its trace.
    time.sleep(1)
    if answer == "no":
        assert not os.path.exists(till_workdir.file("Fetchwell.pid"))
    assert not os.path.exists(till_workdir.file("x"))
