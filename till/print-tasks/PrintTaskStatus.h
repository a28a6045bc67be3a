#pragma once

namespace kovra {

// The result of one step of a print task's output, from the network link up
// to the task runner. The numbers are the ones the till has always logged and
// reported, so they stay as they are; a step answers only the codes its
// comment names.
struct PrintTaskStatus {
    enum Code : int {
        Ok = 0,               // link ready, document opened, or every byte sent
        NoPrinterKey = 1,     // an image item of a task without a printer
        PrinterNotOpened = 2, // the spooler did not open the printer
        DocumentRefused = 3,  // the spooler refused the RAW document
        PageRefused = 4,      // the spooler refused the page
        PrinterNoAnswer = 5,  // no connection: the document waits for a retry
        SendFailed = 8,       // the printer did not take every byte
        NoImage = 10,         // an image item whose image cannot be printed
    };
};

} // namespace kovra
