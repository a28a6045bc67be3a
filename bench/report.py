#!/usr/bin/env python3
"""Turns the figures that scripts/bench.sh gathered (one JSON object per line,
each with some of the keys below) into its table, and optionally the JSON
file. Absent or unmeasured figures are shown as "-" and written as null.

Usage: report.py FIGURES_FILE [JSON_OUT]
"""
import json
import statistics
import sys


def load(path):
    """Every figure's measured values, by (path, side)."""
    values = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            for path_name, sides in json.loads(line).items():
                for side, value in sides.items():
                    values.setdefault((path_name, side), []).append(value)
    return values


def median(values, key):
    measured = [v for v in values.get(key, []) if v is not None]
    return statistics.median(measured) if measured else None


def seconds(value):
    if value is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if value >= scale:
            return "%.3g %s" % (value / scale, unit)
    return "%.3g ns" % (value / 1e-9)


def mebibytes(value):
    return "-" if value is None else "%.1f MiB" % (value / 1048576.0)


def ratio(numerator, denominator, label):
    if numerator is None or denominator is None or denominator == 0:
        return None
    return "%s %.2f×" % (label, numerator / denominator)


def main():
    values = load(sys.argv[1])
    figure = {key: median(values, key) for key in values}
    get = figure.get
    slow_limit = get(("discovery16", "limit"))
    over_limit = get(("discovery16", "over_limit"))
    discovery16 = get(("discovery16", "project"))
    if over_limit:
        shown16 = ">%g s" % slow_limit
    elif discovery16 is None:
        shown16 = "skipped"
    else:
        shown16 = seconds(discovery16)

    rows = [
        ("Receipt document (28 lines) → bytes", seconds(get(("receipt", "project"))),
         seconds(get(("receipt", "peer"))), seconds(get(("receipt", "floor"))),
         [ratio(get(("receipt", "peer")), get(("receipt", "project")), "peer/project"),
          ratio(get(("receipt", "project")), get(("receipt", "floor")), "project/floor")],
         "peer/project ≥ 150×"),
        ("576×1000 PNG logo (Base64) → raster bands", seconds(get(("logo", "project"))),
         seconds(get(("logo", "peer"))), seconds(get(("logo", "floor"))),
         [ratio(get(("logo", "peer")), get(("logo", "project")), "peer/project"),
          ratio(get(("logo", "project")), get(("logo", "floor")), "project/floor")],
         "peer/project ≥ 3×, project/floor ≤ 1.2×"),
        ("  the same as 16-bit grey with alpha", seconds(get(("logo_grey_alpha_16", "project"))), "-",
         seconds(get(("logo_grey_alpha_16", "floor"))),
         [ratio(get(("logo_grey_alpha_16", "project")), get(("logo_grey_alpha_16", "floor")), "project/floor")],
         "project/floor ≤ 1.2×"),
        ("Printer search, /24, silent hosts", seconds(get(("discovery24", "project"))),
         seconds(get(("discovery24", "nmap"))), "-",
         [ratio(get(("discovery24", "nmap")), get(("discovery24", "project")), "peer/project")],
         "≤ 3.3 s"),
        ("Printer search, /16, silent hosts", shown16, "not run", "-", [], "≤ 45 s"),
        ("Page call → last byte at loopback printer (closes 0.5 s later)",
         seconds(get(("page_to_printer", "project"))), "-", seconds(get(("page_to_printer", "raw"))),
         [ratio(get(("page_to_printer", "project")), get(("page_to_printer", "raw")), "project/floor")],
         "project/floor ≤ 3×"),
        ("  the same, printer closing at once", seconds(get(("page_to_printer_prompt_close", "project"))), "-",
         seconds(get(("page_to_printer_prompt_close", "raw"))),
         [ratio(get(("page_to_printer_prompt_close", "project")), get(("page_to_printer_prompt_close", "raw")),
                "project/floor")],
         "project/floor ≤ 3×"),
        ("  the same, print journal on disk, printer answering status",
         seconds(get(("page_to_printer_journal", "project"))), "-",
         seconds(get(("page_to_printer_journal", "raw"))),
         [ratio(get(("page_to_printer_journal", "project")), get(("page_to_printer_journal", "raw")),
                "project/floor")],
         "project/floor ≤ 1.5×"),
        ("Start-up to first native call", seconds(get(("startup", "project"))), "-",
         seconds(get(("startup", "minimal"))),
         [ratio(get(("startup", "project")), get(("startup", "minimal")), "project/floor")],
         "project/floor ≤ 1.3×"),
        ("PSS, UI process", mebibytes(get(("pss_ui", "project"))), "-", mebibytes(get(("pss_ui", "minimal"))),
         [ratio(get(("pss_ui", "project")), get(("pss_ui", "minimal")), "project/floor")],
         "project/floor ≤ 1.2×"),
        ("PSS, web process", mebibytes(get(("pss_web", "project"))), "-", mebibytes(get(("pss_web", "minimal"))),
         [ratio(get(("pss_web", "project")), get(("pss_web", "minimal")), "project/floor")],
         "project/floor ≤ 1.2×"),
    ]
    header = ("path", "project", "peer", "floor", "ratio", "target")
    table = [header] + [(path, project, peer, floor, ", ".join(r for r in ratios if r) or "-", target)
                        for path, project, peer, floor, ratios, target in rows]
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for index, row in enumerate(table):
        print("| " + " | ".join(cell.ljust(width) for cell, width in zip(row, widths)) + " |")
        if index == 0:
            print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    print("Peer: @point-of-sale/receipt-printer-encoder 4.0.1 (+ pngjs) in Node; nmap -T4 for the search. "
          "Floor: memcpy of the bytes; FreeImage decode + Floyd–Steinberg dither; a raw send waiting for the "
          "acknowledgement (with the journal: one fdatasync of a small write, then a raw send waiting for the "
          "status answers); a minimal WebKitGTK launcher.")

    if len(sys.argv) > 2:
        def pair(path, *sides):
            return {side: get((path, side)) for side in sides}

        result = {
            "receipt": pair("receipt", "project", "peer", "floor"),
            "logo": pair("logo", "project", "peer", "floor"),
            "logo_grey_alpha_16": pair("logo_grey_alpha_16", "project", "floor"),
            "discovery24": pair("discovery24", "project", "nmap"),
            "discovery16": {"project": None if over_limit else discovery16},
            "page_to_printer": pair("page_to_printer", "project", "raw"),
            "page_to_printer_journal": pair("page_to_printer_journal", "project", "raw"),
            "startup": pair("startup", "project", "minimal"),
            "pss_ui": {k: (None if v is None else int(v)) for k, v in pair("pss_ui", "project", "minimal").items()},
            "pss_web": {k: (None if v is None else int(v)) for k, v in pair("pss_web", "project", "minimal").items()},
        }
        with open(sys.argv[2], "w") as f:
            json.dump(result, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
