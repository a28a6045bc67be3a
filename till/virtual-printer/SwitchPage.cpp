/*
 * Serves a self-contained HTML page and the policy string meant to go with it; the C++ side only
 * hands out constant text, and the behaviour lives in the page's script. Once the framing check
 * passes, the script asks GET /state at once and then every second, and a click on the box sends
 * POST /state with paper=out or paper=ok. Both answers go through the same show(), which picks the
 * look by the JSON field "paper"; a failed request or an unlisted value leaves the box disabled
 * until a later poll succeeds. While a POST is under way, "changing" keeps new polls from
 * starting.
 */
#include "till/virtual-printer/SwitchPage.h"

namespace kovra::vprinter::SwitchPage {

namespace {

// The whole page is one label, so that a click anywhere in the frame flips
// the switch. It asks the state again every second: a change made with curl
// or by a power cycle shows too.
constexpr std::string_view page = R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Virtual printer: paper</title>
<style>
html, body { margin: 0; height: 100%; font-family: "WenQuanYi Zen Hei", "DejaVu Sans", sans-serif; }
label { display: flex; align-items: center; gap: 10px; box-sizing: border-box; height: 100%;
    padding: 4px 10px; cursor: pointer; border: 2px solid #a0aec0; border-radius: 6px;
    background: #eef1f4; color: #4a5a6a; user-select: none; }
label.loaded { background: #e6f4ea; color: #14532d; border-color: #2f855a; }
label.low { background: #fff7e0; color: #744210; border-color: #d69e2e; }
label.out { background: #fde8e8; color: #7f1d1d; border-color: #c53030; }
input { width: 22px; height: 22px; margin: 0; flex: none; }
#words { font-weight: bold; display: block; }
#hint { font-size: 0.85em; }
</style>
</head>
<body>
<label id="switch"><input type="checkbox" id="paper-out" disabled>
<span><span id="words">…</span><span id="hint"></span></span></label>
<script>
"use strict";
var box = document.getElementById("paper-out");
var face = document.getElementById("switch");
var words = document.getElementById("words");
var hint = document.getElementById("hint");
var changing = false;

var LOOKS = {
    ok: ["loaded", "纸张正常 — Paper loaded", "Tick to take the paper out"],
    "near-end": ["low", "纸将用完 — Paper near end", "Tick to take the paper out"],
    out: ["out", "缺纸 — Paper out", "Untick to load paper again"]
};

function show(state) {
    var look = state && LOOKS[state.paper];
    box.disabled = !look;
    box.checked = !!look && state.paper === "out";
    face.className = look ? look[0] : "";
    face.dataset.paper = look ? state.paper : "";
    words.textContent = look ? look[1] : "打印机无应答 — The printer does not answer";
    hint.textContent = look ? look[2] : "";
}

function ask(method, query) {
    return fetch("/state" + query, { method: method, cache: "no-store" }).then(function (answer) {
        if (!answer.ok)
            throw new Error("HTTP " + answer.status);
        return answer.json();
    });
}

// A Content-Security-Policy cannot allow a file: page (its origin is
// opaque) to frame the switch without allowing every site, so the switch
// looks at who frames it: only pages of this machine may use it, and no web
// site can lay it under a click of its own.
function framedByThisMachine() {
    var ancestors = window.location.ancestorOrigins;
    if (!ancestors)
        return window.top === window;
    return Array.prototype.every.call(ancestors, function (origin) {
        return /^(null|file:\/\/|https?:\/\/(localhost|127(\.\d{1,3}){3}|\[::1\])(:\d{1,5})?)$/.test(origin);
    });
}

function refresh() {
    if (!changing)
        ask("GET", "").then(show, function () { show(null); });
}

box.addEventListener("change", function () {
    changing = true;
    box.disabled = true;
    ask("POST", "?paper=" + (box.checked ? "out" : "ok")).then(show, function () { show(null); })
        .then(function () { changing = false; });
});

if (framedByThisMachine()) {
    refresh();
    setInterval(refresh, 1000);
} else {
    words.textContent = "Another site shows this switch: open " + window.location.origin + "/switch itself";
}
</script>
</body>
</html>
)html";

} // namespace

// The text is the same on every call: the paper state is not written into it but fetched by the
// script, so a new state needs an entry in LOOKS and a matching label class.
std::string_view html() {
    // The view points at a string literal, so it stays valid for the whole run and the caller
    // frees nothing.
    return page;
}

// Must be kept in step with the page: a script, style sheet or image loaded from a URL would be
// blocked until a directive here allows it.
std::string_view contentSecurityPolicy() {
    // Without connect-src, fetch would fall back to default-src 'none' and every /state request
    // would fail. frame-ancestors does not fall back to default-src, so this policy leaves framing
    // open and framedByThisMachine() decides.
    return "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'";
}

} // namespace kovra::vprinter::SwitchPage
