"""The serial customer display on a pseudo-terminal, and the printer list and
status from the till's CUPS scheduler."""

from device_fixtures import SIGNAL_SCRIPT
from till_pages import wait_for_results, write_page

STATUS_REQUEST = bytes.fromhex("10 04 03")  # DLE EOT 3: the printer's error status


def test_display_frame_and_status_request_on_a_serial_port(desktop, programs, page_dir, till_workdir,
                                                           pseudo_terminal):
    write_page(page_dir, SIGNAL_SCRIPT + """
        report("sendClosed", sendData2SerialPort(0x31, "12.50"));
        report("rawClosed", sendData2SerialPortRAW());
        report("outsideDev", openSerialPort("../etc/passwd"));
        report("open", openSerialPort("%s"));
        report("display", sendData2SerialPort(0x31, "12.50"));
        report("displayOneArgument", sendData2SerialPort(0x31));
        report("rawWithoutReply", sendData2SerialPortRAW());
        waitForSignal("reply-written", function () {
            report("rawWithReply", sendData2SerialPortRAW());
            closeSerialPort();
            report("rawAfterClose", sendData2SerialPortRAW());
        });""" % pseudo_terminal.device_name)
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path)
    found = wait_for_results(till, "rawWithoutReply")
    assert (found["sendClosed"], found["rawClosed"]) == (False, False)
    assert found["outsideDev"] is False
    assert found["open"] is True
    assert found["display"] is True and found["displayOneArgument"] is True
    # No printer answered the status request within the till's wait.
    assert found["rawWithoutReply"] is False
    frame = bytes.fromhex("1B 73 31" "1B 51 41" "31 32 2E 35 30" "0D")  # lamp 0x31, show "12.50", CR
    assert pseudo_terminal.wait_for_bytes(len(frame) + 3) == frame + STATUS_REQUEST

    pseudo_terminal.write(b"\x12")  # the printer's status byte, waiting before the next request
    till_workdir.signal("reply-written")
    found = wait_for_results(till, "rawAfterClose")
    assert found["rawWithReply"] is True
    assert found["rawAfterClose"] is False
    assert pseudo_terminal.wait_for_bytes(len(frame) + 6) == frame + STATUS_REQUEST + STATUS_REQUEST


def test_printer_list_leaves_out_fax_and_microsoft_queues_and_status_of_unknown_printers(
        desktop, programs, page_dir, till_workdir, private_cups):
    # The filter looks for the words anywhere, with their letter case. CUPS
    # queue names hold no spaces and ignore case, so the lower-case names
    # differ in more than their case from the left-out ones.
    queues = {"Office_Fax": False, "Microsoft_PDF": False, "MyMicrosoftXPS": False, "microsoft_xps": True,
              "faxline": True, "KovraPOS58": True}
    for name in queues:
        private_cups.add_raw_queue(name, "socket://127.0.0.121:9100")
    write_page(page_dir, """
        report("list", getPrinterList());
        report("statusNeverOpened", getPrinterStatus("KovraPOS58"));
        report("statusUnknownQueue", getPrinterStatus("NoSuchQueue"));
        report("statusNoArgument", getPrinterStatus());
        report("statusTwoArguments", getPrinterStatus("KovraPOS58", 1));""")
    till = programs("kovratill", page_dir=page_dir, workdir=till_workdir.path, env=private_cups.env())
    found = wait_for_results(till, "statusTwoArguments")
    assert sorted(found["list"]) == sorted(name for name, listed in queues.items() if listed)
    assert found["statusNeverOpened"] is True and found["statusUnknownQueue"] is True
    assert found["statusNoArgument"] is False and found["statusTwoArguments"] is False
    assert "message-box:" not in till.stderr_text()
