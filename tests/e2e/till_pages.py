"""Test pages for the till: each reports what it saw through console.log, as
lines "RESULT name=JSON", which the tests read back from console.log."""

import json
import os
import re

from kovra_session import wait_for

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%(title)s</title></head>
<body>%(body)s
<script>
function report(name, value) {
    console.log("RESULT " + name + "=" + JSON.stringify(value === undefined ? "undefined" : value));
}
%(script)s
</script></body></html>
"""


def write_page(page_dir, script="", name="index.html", title="KovraDine", body=""):
    with open(os.path.join(page_dir, name), "w", encoding="utf-8") as f:
        f.write(PAGE % {"title": title, "body": body, "script": script})


def results(program):
    """Every reported value by name (the last report of a name wins)."""
    found = {}
    text = program.console_log().decode("utf-8", errors="replace")
    for match in re.finditer(r"Message: RESULT ([^=\r\n]+)=(.*)\r\n", text):
        found[match.group(1)] = json.loads(match.group(2))
    return found


def wait_for_results(program, *names, timeout=40.0):
    def complete():
        found = results(program)
        return found if all(name in found for name in names) else None
    return wait_for(complete, timeout=timeout, message="results " + ", ".join(names))
