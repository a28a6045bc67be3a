"""The device bridge: which documents get the native functions, and how the
functions read their arguments and answer."""

import http.server
import json
import os
import threading

import pytest

from till_pages import results, wait_for_results, write_page

TYPEOF_SCRIPT = 'report(%r, [typeof window.getPrinterModelList, typeof window.printText, typeof window.cefQuery]);'


def serve(pages):
    """An http server on 127.0.0.1 that answers each path with its page of `pages`; a path
    ending in ".csv" is sent as an attachment."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?")[0]
            data = pages.get(path, "").encode()
            self.send_response(200 if data else 404)
            if path.endswith(".csv"):
                self.send_header("Content-Type", "text/csv")
                self.send_header("Content-Disposition", "attachment; filename=export.csv")
            else:
                self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]


@pytest.fixture
def loopback_site():
    """An http site on 127.0.0.1 whose page reports what it sees."""
    server, site = serve({"/page.html": (
        "<html><body><script>console.log('RESULT http=' + JSON.stringify("
        "[typeof window.getPrinterModelList, typeof window.printText]));</script></body></html>")})
    yield site
    server.shutdown()


def test_functions_in_till_documents_and_not_in_other_origins(desktop, programs, page_dir, loopback_site):
    write_page(page_dir, TYPEOF_SCRIPT % "main" + """
        window.open("popup.html", "report");
        var blank = document.createElement("iframe");
        document.body.appendChild(blank);
        report("blank", [typeof blank.contentWindow.getPrinterModelList]);""",
               body='<iframe src="sub.html"></iframe><iframe src="%s/page.html"></iframe>' % loopback_site)
    write_page(page_dir, TYPEOF_SCRIPT % "sub", name="sub.html")
    write_page(page_dir, TYPEOF_SCRIPT % "popup", name="popup.html", title="Popup")
    till = programs("kovratill", page_dir=page_dir)
    found = wait_for_results(till, "main", "sub", "popup", "blank", "http")
    assert found["main"] == ["function", "function", "function"]
    assert found["sub"] == ["function", "function", "function"]
    assert found["popup"] == ["function", "function", "function"]
    assert found["blank"] == ["function"]
    assert found["http"] == ["undefined", "undefined"]


def test_a_trusted_origin_switch_admits_an_http_till(desktop, programs, page_dir, loopback_site):
    write_page(page_dir, "", body='<iframe src="%s/page.html"></iframe>' % loopback_site)
    till = programs("kovratill", page_dir=page_dir, arguments=["--trusted-origin=" + loopback_site])
    assert wait_for_results(till, "http")["http"] == ["function", "function"]


def test_profile_functions_count_rules_and_model_list(desktop, programs, page_dir, tmp_path):
    workdir = tmp_path / "till"
    (workdir / "dev").mkdir(parents=True)
    for model in ("58T", "normal"):
        (workdir / "dev" / (model + ".ini")).write_text("[roll]\ncmd=27,74,0\n")
    (workdir / "dev" / "notes.txt").write_text("not a profile")
    write_page(page_dir, """
        report("models", getPrinterModelList().slice().sort());
        report("modelsIgnoringArguments", getPrinterModelList(1, 2).length);
        report("diffOne", getPrinterDiffConfig("KovraPOS58"));
        report("diffTwo", getPrinterDiffConfig("KovraPOS58", "58T"));
        report("diffThree", getPrinterDiffConfig("KovraPOS58", "58T", 1));
        report("openNone", openPrinter());
        report("openTwo", openPrinter("a", "b"));
        report("closeOne", closeCurPrinter("never-opened"));
        report("closeNone", closeCurPrinter());""")
    till = programs("kovratill", page_dir=page_dir, workdir=str(workdir))
    found = wait_for_results(till, "models", "closeNone")
    assert found["models"] == ["58T", "normal"]
    assert found["modelsIgnoringArguments"] == 2
    assert found["diffOne"] is False
    assert found["diffTwo"] == "undefined"
    assert found["diffThree"] is False
    assert found["openNone"] is False and found["openTwo"] is False
    assert found["closeOne"] == "undefined" and found["closeNone"] is False


def test_empty_profile_folder_gives_an_empty_model_list(desktop, programs, page_dir, tmp_path):
    workdir = tmp_path / "till"
    (workdir / "dev").mkdir(parents=True)
    write_page(page_dir, 'report("models", getPrinterModelList());')
    till = programs("kovratill", page_dir=page_dir, workdir=str(workdir))
    assert wait_for_results(till, "models")["models"] == []


def test_a_deleted_function_comes_back_after_reload(desktop, programs, page_dir):
    write_page(page_dir, """
        if (!sessionStorage.getItem("reloaded")) {
            delete window.getPrinterModelList;
            report("afterDelete", typeof window.getPrinterModelList);
            report("enumerable", Object.keys(window).indexOf("printText") >= 0);
            sessionStorage.setItem("reloaded", "1");
            location.reload();
        } else {
            report("afterReload", typeof window.getPrinterModelList);
        }""")
    till = programs("kovratill", page_dir=page_dir)
    found = wait_for_results(till, "afterDelete", "afterReload")
    assert found["afterDelete"] == "undefined"
    assert found["enumerable"] is True
    assert found["afterReload"] == "function"


def test_calls_never_throw_and_query_functions_fail_their_queries(desktop, programs, page_dir):
    write_page(page_dir, """
        var threw = false;
        try {
            printText(undefined, {}, 2.5);
            openCashDraw();
            cutPaper();
            rollPaper("x", 2.5);
        } catch (e) { threw = String(e); }
        report("threw", threw);
        cefQuery({request: "ping", onSuccess: function () { report("query", "success"); },
                  onFailure: function (code, message) { report("query", [code, message]); }});""")
    till = programs("kovratill", page_dir=page_dir)
    found = wait_for_results(till, "threw", "query")
    assert found["threw"] is False
    assert found["query"][0] == -1


def test_focus_changes_of_editable_state_reach_the_ui_process(desktop, programs, page_dir):
    write_page(page_dir, """
        var steps = [["a", 300], ["b", 600], ["button", 900], ["a", 1200]];
        steps.forEach(function (step) {
            setTimeout(function () { document.getElementById(step[0]).focus(); }, step[1]);
        });
        setTimeout(function () { report("done", true); }, 1600);""",
               body='<input id="a"><input id="b"><button id="button">ok</button>')
    till = programs("kovratill", page_dir=page_dir)
    wait_for_results(till, "done")
    # text -> text sends nothing; text -> button sends false; button -> text sends true.
    lines = [line for line in till.stderr_text().splitlines() if "focused node editable" in line]
    assert lines == ["till: focused node editable: true", "till: focused node editable: false",
                     "till: focused node editable: true"]


# Documents of a foreign origin, trying every way to pass for the till -------

ATTACK_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Attack</title></head><body><script>
function report(name, value) { console.log("RESULT " + name + "=" + JSON.stringify(value)); }
function probe(w) { try { return typeof w.getPrinterModelList + "/" + typeof w.printText; } catch (e) { return "blocked"; } }
var spoofed = %(spoofed)s;
// The page's own world lets it replace these; the till must not believe them.
window.origin = spoofed;
try { Object.defineProperty(window, "origin", {value: spoofed}); } catch (e) {}
report("top", probe(window));
function frame(name, set) {
    var f = document.createElement("iframe");
    set(f);
    // An about:blank frame loads during appendChild: listen first.
    f.addEventListener("load", function () { report(name, probe(f.contentWindow)); });
    document.body.appendChild(f);
    report(name + "-at-once", probe(f.contentWindow));
    return f;
}
frame("blank", function (f) {});
frame("srcdoc", function (f) { f.srcdoc = "<p>srcdoc</p>"; });
frame("blob", function (f) {
    f.src = URL.createObjectURL(new Blob(["<p>blob</p>"], {type: "text/html"}));
});
frame("javascript", function (f) { f.src = "javascript:'<p>javascript</p>'"; });
window.addEventListener("message", function (event) { report(event.data[0], event.data[1]); });
var data = document.createElement("iframe");
data.src = "data:text/html,<script>parent.postMessage(['data', typeof getPrinterModelList + '/' + typeof printText], '*')<\\/script>";
document.body.appendChild(data);
var sameOrigin = document.createElement("iframe");
sameOrigin.src = "probe.html";
document.body.appendChild(sameOrigin);
var blankPopup = window.open("", "blankPopup", "width=200,height=100");
report("popup-blank", probe(blankPopup));
window.open("probe.html?popup", "foreignPopup", "width=200,height=100");
</script></body></html>
"""

PROBE_PAGE = """<!DOCTYPE html><html><body><script>
console.log("RESULT " + (location.search ? "popup-foreign" : "iframe") + "=" +
            JSON.stringify(typeof window.getPrinterModelList + "/" + typeof window.printText));
</script></body></html>
"""

SPOOF_CASES = ["top", "blank-at-once", "blank", "srcdoc", "blob", "javascript", "data", "iframe",
               "popup-blank", "popup-foreign"]


@pytest.fixture
def attack_site():
    """A foreign http site on 127.0.0.1 whose page pretends to be of another origin."""
    pages = {}
    server, site = serve(pages)
    yield site, pages
    server.shutdown()


@pytest.mark.parametrize("trusted", [None, "http://127.0.0.1:1", "http://a:1"])
def test_no_foreign_document_gets_the_functions_however_it_poses(desktop, programs, page_dir, attack_site,
                                                                 trusted):
    site, pages = attack_site
    pages["/attack.html"] = ATTACK_PAGE % {"spoofed": json.dumps(trusted or "null")}
    pages["/probe.html"] = PROBE_PAGE
    # The till window stays on the till page: the foreign site runs in a popup.
    write_page(page_dir, 'window.open("%s/attack.html", "attack");' % site)
    arguments = ["--trusted-origin=" + trusted] if trusted else []
    till = programs("kovratill", page_dir=page_dir, arguments=arguments)
    found = wait_for_results(till, *SPOOF_CASES)
    assert {case: found[case] for case in SPOOF_CASES} == {case: "undefined/undefined" for case in SPOOF_CASES}


def test_each_page_reports_its_own_focus_changes(desktop, programs, page_dir):
    # A popup's editable focus must not hide the main page's next one.
    write_page(page_dir, """
        window.open("focus.html", "FocusPopup", "width=300,height=200");
        setTimeout(function () { closeOtherWindow("FocusPopup"); }, 1500);
        setTimeout(function () { document.getElementById("a").focus(); }, 2500);
        setTimeout(function () { report("done", true); }, 3200);""", body='<input id="a">')
    write_page(page_dir, 'setTimeout(function () { document.getElementById("p").focus(); }, 300);',
               name="focus.html", title="FocusPopup", body='<input id="p">')
    till = programs("kovratill", page_dir=page_dir)
    wait_for_results(till, "done")
    lines = [line for line in till.stderr_text().splitlines() if "focused node editable" in line]
    assert lines == ["till: focused node editable: true", "till: focused node editable: true"]


# What a foreign document may do to the till, and what a till document is ----

def test_sandboxed_frames_and_files_outside_the_page_folder_get_nothing(desktop, programs, page_dir, tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    write_page(str(outside), 'report(location.pathname.endsWith("linked.html") ? "linked" : "outside", '
                             'typeof window.printText);', name="outside.html")
    os.symlink(str(outside / "outside.html"), os.path.join(page_dir, "linked.html"))
    write_page(page_dir, TYPEOF_SCRIPT % "main", body=(
        '<iframe sandbox="allow-scripts" src="sub.html?sandboxed"></iframe>'
        '<iframe sandbox="allow-scripts" srcdoc="<script>console.log(\'RESULT srcdoc=\' + '
        'JSON.stringify(typeof window.printText))</script>"></iframe>'
        '<iframe src="file://%s/outside.html"></iframe><iframe src="linked.html"></iframe>'
        '<iframe src="sub.html"></iframe>') % outside)
    write_page(page_dir, 'report(location.search ? location.search.substring(1) : "sub", typeof window.printText);',
               name="sub.html")
    till = programs("kovratill", page_dir=page_dir)
    found = wait_for_results(till, "main", "sandboxed", "srcdoc", "outside", "linked", "sub")
    assert found["main"][1] == "function" and found["sub"] == "function"
    assert [found[name] for name in ("sandboxed", "srcdoc", "outside", "linked")] == ["undefined"] * 4


FOREIGN_FRAME = """<!DOCTYPE html><html><body><script>
// Adds and removes a frame of its own, then tries to take the till window over.
var child = document.createElement("iframe");
child.src = "about:blank";
document.body.appendChild(child);
child.remove();
setTimeout(function () { try { top.location.href = location.origin + "/taken.html"; } catch (e) {} }, 100);
setTimeout(function () { location.href = "/export.csv"; }, 300);
</script></body></html>
"""

FOREIGN_POPUP = """<!DOCTYPE html><html><body><script>
console.log("RESULT popup-opener=" + JSON.stringify(window.opener === null));
if (window.opener)
    window.opener.location.href = location.origin + "/taken.html";
navigator.geolocation.getCurrentPosition(function () { console.log("RESULT popup-geolocation=\\"granted\\""); },
    function (error) { console.log("RESULT popup-geolocation=" + JSON.stringify(error.code)); });
</script></body></html>
"""


def test_a_foreign_frame_or_popup_cannot_cut_off_a_receipt_take_the_window_or_save_files(
        desktop, programs, page_dir, till_workdir, private_cups, fake_printers, attack_site):
    site, pages = attack_site
    pages["/frame.html"] = FOREIGN_FRAME
    pages["/popup.html"] = FOREIGN_POPUP
    pages["/taken.html"] = '<script>console.log("RESULT taken=true");</script>'
    pages["/export.csv"] = "a,b\n"
    printer = fake_printers("127.0.0.61")
    private_cups.add_raw_queue("KovraTrust", "socket://127.0.0.61:9100")
    write_page(page_dir, """
        var name = "KovraTrust";
        report("start", startPrintTask(name));
        report("one", printText(name, "LINE-ONE\\n"));
        var frame = document.createElement("iframe");
        frame.src = "%(site)s/frame.html";
        frame.addEventListener("load", function () {
            setTimeout(function () {
                frame.remove();
                window.open("%(site)s/popup.html", "foreign");
            }, 1000);
        });
        document.body.appendChild(frame);
        setTimeout(function () {
            report("two", printText(name, "LINE-TWO\\n"));
            report("end", endPrintTask(name));
            report("still", location.protocol);
        }, 4000);""" % {"site": site})
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
    found = wait_for_results(till, "end", "popup-opener", "popup-geolocation")
    assert [found[name] for name in ("start", "one", "two", "end")] == [True] * 4
    assert found["still"] == "file:"
    assert found["popup-opener"] is True
    assert found["popup-geolocation"] == 1  # PERMISSION_DENIED
    assert "taken" not in results(till)
    till.wait_for_stderr("download: refused %s/export.csv" % site)
    assert "download: saving to" not in till.stderr_text()
    printer.wait_until_all_closed(1)
    text = b"".join(printer.connections())
    assert b"LINE-ONE" in text and b"LINE-TWO" in text


def test_the_till_page_may_locate_the_till_and_save_but_not_leave(desktop, programs, page_dir, attack_site):
    site, pages = attack_site
    pages["/export.csv"] = "a,b\n"
    pages["/taken.html"] = '<script>console.log("RESULT taken=true");</script>'
    write_page(page_dir, """
        navigator.geolocation.getCurrentPosition(function () { report("geolocation", "granted"); },
            function (error) { report("geolocation", error.code); });
        setTimeout(function () { location.href = "%(site)s/export.csv"; }, 500);
        setTimeout(function () { location.href = "%(site)s/taken.html"; }, 1500);""" % {"site": site})
    till = programs("kovratill", page_dir=page_dir)
    found = wait_for_results(till, "geolocation")
    # Granted; whether a position is found depends on the machine.
    assert found["geolocation"] != 1
    till.wait_for_stderr("download: saving to " + os.path.join(till.home, "Documents", "export.csv"))
    till.wait_for_stderr("till: refused to show %s/taken.html in the till window" % site)
    assert "taken" not in results(till)
