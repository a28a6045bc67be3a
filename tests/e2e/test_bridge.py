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
    """An http server on 127.0.0.1 that answers each path with its page of `pages`."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            data = pages.get(self.path.split("?")[0], "").encode()
            self.send_response(200 if data else 404)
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
    # The till page hands the main frame over to the foreign site.
    write_page(page_dir, 'location.href = "%s/attack.html";' % site)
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
