"""KovraTill's UI process: start-up, windows, popups, console log, errors."""

import os
import time

from kovra_session import MONITOR_HEIGHT, MONITOR_WIDTH, wait_for

TILL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>KovraDine</title></head>
<body><p>till</p>
<script>
%s
</script></body></html>
"""


def write_page(page_dir, script="", name="index.html", title="KovraDine"):
    with open(os.path.join(page_dir, name), "w", encoding="utf-8") as f:
        f.write((TILL_PAGE % script).replace("<title>KovraDine</title>", "<title>%s</title>" % title))


def start_till(programs, page_dir, **options):
    return programs("kovratill", page_dir=page_dir, **options)


def test_main_window_is_frameless_full_screen_and_maximised_after_the_splash(desktop, programs, page_dir):
    write_page(page_dir)
    till = start_till(programs, page_dir)
    window = desktop.window_titled("KovraDine")
    assert "KOVRATILL" in desktop.property(window, "WM_CLASS")
    # Behind the splash, the main window waits minimised ...
    assert desktop.window_titled("Splash Screen", timeout=5)
    assert desktop.is_iconified(window)
    # ... until the splash closes after five seconds and maximises it.
    wait_for(lambda: desktop.is_maximised(window) and not desktop.is_iconified(window), timeout=15,
             message="the main window maximised")
    assert not desktop.windows_titled("Splash Screen")
    assert desktop.geometry(window) == (0, 0, MONITOR_WIDTH, MONITOR_HEIGHT)
    assert till.running()


def test_console_messages_are_appended_to_console_log(desktop, programs, page_dir):
    write_page(page_dir, 'function log(text) { console.log(text); }\nlog("第一条 message");\nlog("second <&>");')
    till = start_till(programs, page_dir)
    source = b"file:///Plovia/assets/www/index.html"
    expected = (b"Message: \xe7\xac\xac\xe4\xb8\x80\xe6\x9d\xa1 message\r\nSource: " + source + b"\r\nLine: 5\r\n" +
                b"-" * 23 + b"\r\n" +
                b"Message: second <&>\r\nSource: " + source + b"\r\nLine: 5\r\n" + b"-" * 23 + b"\r\n")
    wait_for(lambda: till.console_log() == expected, message="two console entries")


def test_customer_display_popup_is_frameless_on_the_second_monitor_and_owned(desktop, programs, page_dir):
    write_page(page_dir, 'window.open("display.html", "顾客显示");')
    write_page(page_dir, name="display.html", title="CustomerDisplay")
    start_till(programs, page_dir)
    main = desktop.window_titled("KovraDine")
    popup = desktop.window_titled("CustomerDisplay")
    wait_for(lambda: desktop.geometry(popup) == (MONITOR_WIDTH, 0, MONITOR_WIDTH, MONITOR_HEIGHT),
             message="the popup on the second monitor")
    assert hex(main) in desktop.property(popup, "WM_TRANSIENT_FOR").lower() or \
        str(main) in desktop.property(popup, "WM_TRANSIENT_FOR")
    assert "0, 0, 0, 0" in desktop.property(popup, "_NET_FRAME_EXTENTS")


def test_other_popups_are_framed_windows_named_after_their_frame(desktop, programs, page_dir):
    write_page(page_dir, 'window.open("about:blank", "report");')
    start_till(programs, page_dir)
    popup = desktop.window_titled("report")
    extents = desktop.property(popup, "_NET_FRAME_EXTENTS")
    assert "=" in extents and "0, 0, 0, 0" not in extents
    # The window with its frame covers the primary monitor.
    left, right, top, bottom = [int(v) for v in extents.split("=")[1].split(",")]
    x, y, width, height = desktop.geometry(popup)
    assert (x - left, y - top) == (0, 0)
    assert (width + left + right, height + top + bottom) == (MONITOR_WIDTH, MONITOR_HEIGHT)
    assert desktop.property(popup, "WM_TRANSIENT_FOR").endswith("not found.")


def test_framed_popup_keeps_the_till_running_after_the_main_window_closed(desktop, programs, page_dir):
    write_page(page_dir, 'window.open("about:blank", "report");')
    till = start_till(programs, page_dir)
    desktop.window_titled("report")
    desktop.window_titled("KovraDine")
    desktop.close_window("KovraDine")
    wait_for(lambda: not desktop.windows_titled("KovraDine"), message="the main window gone")
    time.sleep(1)
    assert till.running()
    desktop.close_window("report")
    assert till.wait(20) == 0


def test_missing_page_shows_the_error_page(desktop, programs, page_dir):
    till = start_till(programs, page_dir)
    till.wait_for_stderr("till: error page for file:///Plovia/assets/www/index.html: ERR_FILE_NOT_FOUND (-6)")


def test_second_instance_is_refused_and_exits_zero(desktop, programs, page_dir):
    write_page(page_dir)
    first = start_till(programs, page_dir)
    desktop.window_titled("KovraDine")
    second = start_till(programs, page_dir, runtime_dir=first.runtime_dir)
    assert second.wait(30) == 0
    assert "message-box: [提示] 该程序已经在运行！" in second.stderr_text()
    assert first.running()


def test_close_request_asks_the_page_and_beforeunload_may_refuse(desktop, programs, page_dir):
    write_page(page_dir, 'window.addEventListener("beforeunload", function (e) {'
                         ' e.preventDefault(); e.returnValue = "stay"; return "stay"; });')
    till = start_till(programs, page_dir, arguments=["--multi-threaded-message-loop"],
                      env={"KOVRA_DIALOG_ANSWER": "no"})
    window = desktop.window_titled("KovraDine")
    # The engine asks only pages the user has interacted with.
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    desktop.run(["xdotool", "mousemove", "--window", str(window), "50", "50", "click", "1"])
    time.sleep(0.5)
    desktop.close_window("KovraDine")
    till.wait_for_stderr("message-box: [beforeunload]")
    time.sleep(1)
    assert desktop.windows_titled("KovraDine") and till.running()


def test_multi_threaded_loop_has_no_splash_and_ends_with_the_last_browser(desktop, programs, page_dir):
    write_page(page_dir)
    till = start_till(programs, page_dir, arguments=["--multi-threaded-message-loop"])
    window = desktop.window_titled("KovraDine")
    time.sleep(6)
    assert not desktop.windows_titled("Splash Screen")
    assert desktop.is_iconified(window)
    desktop.close_window("KovraDine")
    assert till.wait(20) == 0


def test_a_process_role_does_only_that_role(desktop, programs, page_dir):
    role = start_till(programs, None, arguments=["--type=renderer"])
    assert role.wait(20) != 0
    assert sorted(os.listdir(role.workdir)) == ["home", "stderr.log"]
    assert os.listdir(role.runtime_dir) == []


def test_url_switch_does_not_change_the_start_address(desktop, programs, page_dir):
    write_page(page_dir, 'console.log(location.href);')
    till = start_till(programs, page_dir, arguments=["--url=http://127.0.0.1:9/"])
    wait_for(lambda: b"Message: file:///Plovia/assets/www/index.html\r\n" in till.console_log(),
             message="the till page loaded")
