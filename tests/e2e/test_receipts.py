"""Whole documents from the till page: print task documents to a network
printer and through the spooler (with the retry worker for a printer that
appears late), logos as raster bands, and the logo width check."""

import base64
import json
import struct
import zlib

from till_pages import wait_for_results, write_page

DOCUMENT_PRINTER = "127.0.0.111"
LOGO_PRINTER = "127.0.0.112"
LATE_PRINTER = "127.0.0.113"


def png_1bit(width, height, black):
    """A greyscale PNG of 1 bit a pixel; black(x, y) tells which pixels are black.
    Its palette index 0 is black, the colour that the till prints as a dot."""
    rows = bytearray()
    for y in range(height):
        row = bytearray((width + 7) // 8)
        for x in range(width):
            if not black(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows += b"\x00" + row  # filter type None

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) +
            chunk(b"IEND", b""))


def base64_png(width, height, black=lambda x, y: False):
    return base64.b64encode(png_1bit(width, height, black)).decode()


def raster_rows(width, height, black):
    """Each row as the printer gets it: most significant bit leftmost, 1 a dot."""
    rows = []
    for y in range(height):
        row = bytearray(width // 8)
        for x in range(width):
            if black(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return rows


def item(type_, content="", remark=0, para=()):
    return {"type": type_, "content": content, "remark": remark, "paraLen": len(para), "para": list(para)}


def task(printer_type, contents, name="KovraPOS58", address="", model="", width=32):
    return {"printerName": name, "ipaddress": address, "printerType": printer_type, "printerModel": model,
            "printerWidth": width, "printerFlag": 0, "contents": contents}


def js(value):
    return json.dumps(value, ensure_ascii=False)


def test_network_document_is_one_send_per_task_and_the_logo_width_is_checked(
        desktop, programs, page_dir, till_workdir, fake_printers):
    printer = fake_printers(DOCUMENT_PRINTER)
    receipt = task(3, [
        item(0, "AB", remark=3),
        item(0, "小计\n", remark=0),
        item(0, "XY", remark=4, para=[1]),
        item(0, "AB", remark=9),
        item(1, remark=0, para=[25]),
        item(1, remark=2, para=[0, 25, 250]),
        item(1, remark=3),
        item(1, remark=1),
    ], name="ignored for network printers", address=DOCUMENT_PRINTER)
    # Two tasks for one address share one connection.
    document = [receipt, task(3, [], address=DOCUMENT_PRINTER)]
    write_page(page_dir, """
        report("printTask", printTask(JSON.stringify(%s)));
        report("check384", checkImage("%s"));
        report("check576", checkImage("%s"));
        report("check385", checkImage("%s"));
        report("checkDataUrl", checkImage("data:image/png;base64,%s"));
        report("checkTwoArguments", checkImage("%s", 1));""" % (
        js(document), base64_png(384, 2), base64_png(576, 1), base64_png(385, 2), base64_png(384, 2),
        base64_png(384, 2)))
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    found = wait_for_results(till, "checkTwoArguments")
    assert found["printTask"] == "undefined"
    assert (found["check384"], found["check576"]) == (True, True)
    assert (found["check385"], found["checkDataUrl"], found["checkTwoArguments"]) == (False, False, False)

    # The MULTIKITCHEN profile (8007M.ini) prints network documents.
    expected = bytes.fromhex(
        "1B 40"                                 # initialise: every task starts so
        "1D 21 11 41 42"                        # remark 3: double width and height
        "1D 21 00 D0 A1 BC C6 0A"               # remark 0: normal size, 小计 in GBK
        "1D 21 00" + "20" * 15 + "58 59 0A"     # remark 4, centred in software: align byte 2 of the profile is 0
        "41 42 0D 0A"                           # remark 9: CR LF after the text
        "1B 4A 46 1B 4A 46 1B 4A 23"            # feed 25: two steps of 70 dots and one of 35
        "1B 70 00 19 FA"                        # drawer with para 0, 25, 250
        "1B 42 03 02 00"                        # beep as stored
        "1D 56 00"                              # cut as stored
        "10 04 01 10 04 02 10 04 04"            # how the printer is (it answers nothing, so it is not
        "1B 40")                                # asked after the second task, which has no items
    printer.wait_until_all_closed(1)
    assert printer.connections() == [expected]


def test_logo_is_sent_as_raster_bands_and_a_released_frame_closes_the_spooler_printer(
        desktop, programs, page_dir, till_workdir, private_cups, fake_printers):
    printer = fake_printers(LOGO_PRINTER)
    private_cups.add_raw_queue("KovraLogo", "socket://%s:9100" % LOGO_PRINTER)

    def black(x, y):
        return (x // 8 + y) % 3 == 0 or x == y

    write_page(page_dir, """
        window.addEventListener("load", function () {
            var name = "KovraLogo";
            report("open", openPrinterWithModel(name, "58T"));
            report("start", startPrintTask(name));
            report("logo", printLogo(name, "%s"));
            report("end", endPrintTask(name));

            report("reopen", openPrinter(name));
            report("beforeRelease", printText(name, "x"));
            document.getElementById("sub").remove();
            report("afterRelease", printText(name, "x"));
            // Opening again prints with the profile that the release left in place.
            report("restart", startPrintTask(name));
            report("text", printText(name, "AB", "zoomIn"));
            report("endAgain", endPrintTask(name));
        });""" % base64_png(384, 30, black), body='<iframe id="sub" src="sub.html"></iframe>')
    write_page(page_dir, 'report("sub", typeof printText);', name="sub.html")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
    found = wait_for_results(till, "endAgain")
    assert found["sub"] == "function"
    assert [found[name] for name in ("open", "start", "logo", "end", "reopen", "beforeRelease")] == [True] * 6
    assert found["afterRelease"] is False
    assert [found[name] for name in ("restart", "text", "endAgain")] == [True] * 3

    # 30 rows make two bands of 24; the second carries 18 blank rows.
    rows = raster_rows(384, 30, black) + [bytes(48)] * 18
    header = bytes.fromhex("1D 76 30 00 30 00 18 00")  # GS v 0 from 58T.ini's img; 48 bytes a row, 24 rows
    band_end = bytes.fromhex("1B 4A 00")                # 58T.ini's imgPrint
    logo = (bytes.fromhex("1B 40") + header + b"".join(rows[:24]) + band_end +
            header + b"".join(rows[24:]) + band_end)
    printer.wait_until_all_closed(2)
    assert printer.connections() == [logo, bytes.fromhex("1D 21 11 41 42 1D 21 00")]
    private_cups.wait_until_idle()


def test_a_document_for_a_missing_queue_is_printed_by_the_retry_worker_once_the_queue_exists(
        desktop, programs, page_dir, till_workdir, private_cups, fake_printers):
    printer = fake_printers(LATE_PRINTER)
    # An empty model means 58T.
    document = task(2, [item(0, "AB", remark=3), item(1, remark=1)], name="KovraLate", model="")
    write_page(page_dir, 'printTask(JSON.stringify(%s)); report("queued", "done");' % js(document))
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
    wait_for_results(till, "queued")
    assert printer.connections() == []
    private_cups.add_raw_queue("KovraLate", "socket://%s:9100" % LATE_PRINTER)
    # The worker passes every 10 seconds once the main page has loaded.
    printer.wait_until_all_closed(1, timeout=40)
    assert printer.connections() == [bytes.fromhex("1B 40" "1D 21 11 41 42" "1D 56 00")]
    private_cups.wait_until_idle()
