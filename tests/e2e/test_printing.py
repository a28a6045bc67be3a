"""Printing from the till page: single commands into a spooler document that a
CUPS raw queue passes to a network printer, and kitchen tickets fanned out to
the printers of the kitchen slots."""

from till_pages import wait_for_results, write_page

RECEIPT_PRINTER = "127.0.0.101"
KITCHEN_PRINTER_A = "127.0.0.102"
KITCHEN_PRINTER_B = "127.0.0.103"
NOBODY_LISTENS = "127.0.0.104"


def start_till(programs, page_dir, workdir, env=None):
    return programs("kovratill", page_dir=page_dir, workdir=workdir.path, env=env)


def test_commands_between_start_and_end_of_a_print_task_reach_the_printer_as_one_document(
        desktop, programs, page_dir, till_workdir, private_cups, fake_printers):
    printer = fake_printers(RECEIPT_PRINTER)
    private_cups.add_raw_queue("KovraPOS58", "socket://%s:9100" % RECEIPT_PRINTER)
    write_page(page_dir, """
        var name = "KovraPOS58";
        report("open", openPrinterWithModel(name, "58T"));
        report("start", startPrintTask(name));
        report("text", printText(name, "AB", "zoomIn"));
        report("tag", printTagContent(name, ""));
        report("roll", rollPaper(name, 3));
        report("drawer", openCashDraw(name));
        report("cut", cutPaper(name));
        report("end", endPrintTask(name));
        report("textAfterEnd", printText(name, "late"));
        report("missingQueue", startPrintTask("NoSuchQueue"));""")
    till = start_till(programs, page_dir, till_workdir, env=private_cups.env())
    found = wait_for_results(till, "missingQueue")
    assert [found[name] for name in ("open", "start", "text", "tag", "roll", "drawer", "cut", "end")] == [True] * 8
    assert found["textAfterEnd"] is False  # endPrintTask closed the printer
    assert found["missingQueue"] is False
    assert "message-box: [NoSuchQueue] 开启打印机失败！" in till.stderr_text()

    expected = bytes.fromhex(
        "1D 21 11"          # GS ! 0x11: zoomIn = p1 16 | p2 1 of 58T.ini
        "41 42"             # AB
        "1D 21 00"          # back to normal size
        "00 0D 0A"          # an empty tag line: one NUL, then CR LF
        "1B 4A 15"          # ESC J 3 lines x 7 dots, no pre-feed (p1 0)
        "1B 70 01 32 32"    # the drawer pulse's built-in default, not the profile's cashdraw
        "1D 56 00")         # GS V 0: full cut
    printer.wait_until_all_closed(1)
    assert printer.connections() == [expected]
    private_cups.wait_until_idle()


def test_kitchen_tickets_go_one_connection_per_printer_and_wait_while_a_printer_is_away(
        desktop, programs, page_dir, till_workdir, fake_printers):
    printer_a = fake_printers(KITCHEN_PRINTER_A)
    printer_b = fake_printers(KITCHEN_PRINTER_B)
    write_page(page_dir, """
        report("slotA", startIPPrintTask("%(a)s", 1));
        report("slotB", startIPPrintTask("%(b)s", 4));
        report("add", addMultiPrinterTaskItem(1, "", "AB", "zoomW", 0, false, 0));
        addMultiPrinterTaskItem(4, "T4:", "牛肉面\\n", "zoomIn", 3, true, 1);
        addMultiPrinterTaskItem(1, "", "CD", "as before", 0, true, 2);
        report("addSixArguments", addMultiPrinterTaskItem(1, "", "lost", "zoomW", 0, false));
        report("print", printMultiKitchenTaskList());

        endIPPrintTask();
        startIPPrintTask("%(nobody)s", 2);
        addMultiPrinterTaskItem(2, "", "EF", "zoomH", 0, false, 0);
        printMultiKitchenTaskList();
        report("unreachable", "done");
        // The ticket stayed queued: it prints once its slot names a printer that answers.
        startIPPrintTask("%(a)s", 2);
        printMultiKitchenTaskList();
        report("retried", "done");""" % {"a": KITCHEN_PRINTER_A, "b": KITCHEN_PRINTER_B,
                                         "nobody": NOBODY_LISTENS})
    till = start_till(programs, page_dir, till_workdir)
    found = wait_for_results(till, "retried")
    assert found["slotA"] is True and found["slotB"] is True
    assert found["add"] == "undefined" and found["print"] == "undefined"
    assert found["addSixArguments"] is False
    assert till.stderr_text().count("message-box: [] 设备未就绪!") == 1

    # The MULTIKITCHEN profile comes from 8007M.ini: GS ! with p1 16 and
    # p2 1, ESC J without pre-feed, GS V with the alternative m = 1.
    ticket_ab = bytes.fromhex("1D 21 10" "41 42" "1D 21 00")                  # zoomW, no feed, no cut
    ticket_cd = bytes.fromhex("1D 21 00" "43 44" "1D 21 00" "1D 56 01")       # size kept, cut; alert 2 is no alert
    ticket_noodles = bytes.fromhex(
        "1B 43 03 01 01"                                                       # alert 1
        "54 34 3A"                                                             # head bytes "T4:"
        "1D 21 11" "C5 A3 C8 E2 C3 E6 0A" "1D 21 00"                           # zoomIn, 牛肉面 in GBK, LF
        "1B 4A 03"                                                             # feed 3: the value itself
        "1D 56 01")                                                            # cut
    ticket_ef = bytes.fromhex("1D 21 01" "45 46" "1D 21 00")                  # zoomH
    # After its slot's tickets each printer is asked how it is; these answer
    # nothing, so printer A is not asked again after the ticket that waited.
    status_request = bytes.fromhex("10 04 01 10 04 02 10 04 04")
    printer_a.wait_until_all_closed(2)
    printer_b.wait_until_all_closed(1)
    assert printer_a.connections() == [ticket_ab + ticket_cd + status_request, ticket_ef]
    assert printer_b.connections() == [ticket_noodles + status_request]
