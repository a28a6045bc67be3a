/*
 * Runs the checks one after another into a single report, prints it as a table or JSON and turns
 * its verdict into the exit code. Several checks use paths relative to the current directory, so a
 * folder problem ends the run before any of them.
 */
#include "till/doctor/TillDoctor.h"

#include "platform/cups/CupsPrinterQueues.h"
#include "platform/network/PosixTcpNetwork.h"
#include "till/doctor/DoctorChecks.h"
#include "till/doctor/PageProcessEndLog.h"
#include "till/doctor/TillJournalFile.h"

#include <cstdio>
#include <filesystem>

namespace kovra {

namespace {

constexpr std::chrono::milliseconds printerLimit{2000};

int print(const DoctorReport& report, bool json) {
    const std::string text = json ? report.json() : report.table();
    std::fputs(text.c_str(), stdout);
    return report.ok() ? 0 : 1;
}

} // namespace

int TillDoctor::run(const Options& options) {
    // Taken once, so that the journal and the last page process end are judged against the same
    // moment.
    const std::int64_t now = TillJournalFile::nowMs();
    DoctorReport report;
    if (!options.folderProblem.empty()) {
        report.add(DoctorCheck("working folder", DoctorCheck::Status::Fail, options.folderProblem));
        return print(report, options.json);
    }
    report.add(DoctorChecks::scheduler(CupsPrinterQueues::shared()));
    std::unique_ptr<PrintJournal> journal = TillJournalFile::openExisting();
    // The network printers to ask are those the journal knows, so without a journal none is asked.
    // The journal check below still runs and is given null.
    if (journal)
        report.add(
            DoctorChecks::networkPrinters(journal->knownPrinters(), PosixTcpNetwork::shared(), printerLimit));
    report.add(DoctorChecks::profiles("dev"));
    report.add(DoctorChecks::tillPage(options.tillPage));
    report.add(DoctorChecks::journal(journal.get(), now));
    report.add(
        DoctorChecks::freeSpace(std::filesystem::current_path().string(), warnFreeBytes, failFreeBytes));
    report.add(DoctorChecks::lastPageProcessEnd(PageProcessEndLog::fileName, now));
    report.add(DoctorChecks::companionService("."));
    return print(report, options.json);
}

} // namespace kovra
