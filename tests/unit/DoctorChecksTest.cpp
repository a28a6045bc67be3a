/*
 * Checks the doctor's diagnostics from three sides: the problems found in printer profile text,
 * the report that gathers single checks into one verdict and a JSON text, and the log of page
 * process ends. The profile tests compare whole messages, so wording and order count as much as
 * detection. The log tests work on real files in the temporary folder and remove them again at the
 * end.
 */
#include "till/doctor/DoctorChecks.h"
#include "till/doctor/DoctorReport.h"
#include "till/doctor/PageProcessEndLog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <rapidjson/document.h>
#include <unistd.h>

namespace kovra {
namespace {

// One profile text with the messages expected for it; an empty list means the text reads as its
// author meant.
struct ProfileCase {
    const char* why;
    const char* text;
    std::vector<std::string> problems;
};

// What the INI reader passes over silently, or reads otherwise than the
// author of the file meant.
const ProfileCase profileCases[] = {
    {"comments, blanks, any letter case, BOM, CR LF",
     "\xEF\xBB\xBF; note\r\n\r\n[ROLL]\r\nCMD = 27,74,0\r\nP1=0\r\n",
     {}},
    {"the preview's paper width", "[paper]\nwidth=384\n", {}},
    {"misspelt section", "[rol]\ncmd=27,74,0\n", {"line 1: unknown section [rol]"}},
    {"misspelt key", "[cut]\ncmd=29,86,0\npp=1\n", {"line 3: unknown key \"pp\" in [cut]"}},
    {"comment after a value is read as part of it",
     "[cut]\ncmd=29,86,0 ; full cut\n",
     {"line 2: byte \"0 ; full cut\" of cmd is not a decimal number"}},
    {"a hexadecimal byte reads as 0",
     "[zoom]\ncmd=0x1d,33,0\n",
     {"line 2: byte \"0x1d\" of cmd is not a decimal number"}},
    {"a value past 31 characters is cut",
     "[img]\ncmd=27,42,33,0,0,0,0,0,0,0,0,0,0,0,0\n",
     {"line 2: value of cmd is cut to its first 31 characters"}},
    {"a line that is nothing",
     "[beep]\n# buzzer\ncmd=27,66,3,2\n",
     {"line 2: neither a section, a key=value nor a ; comment (the line is passed over)"}},
    {"an unclosed header",
     "[beep\ncmd=1\n",
     {"line 1: section header without \"]\" (the line is passed over)",
      "line 2: key before any section (never read)"}},
    {"a number that is not one", "[status]\nprocessId=yes\n", {"line 2: processId is not a number"}},
};

TEST(DoctorProfileCheck, NamesEachLineTheReaderPassesOverOrMisreads) {
    for (const ProfileCase& c : profileCases)
        EXPECT_EQ(DoctorChecks::profileProblems(c.text), c.problems) << c.why;
}

TEST(DoctorProfileCheck, TheSampleProfilesReadAsWritten) {
    const auto checks = DoctorChecks::profiles(std::string(KOVRA_SOURCE_DIR) + "/till/resources/dev");
    // Pins the number of sample profiles, so the loop below cannot pass by having nothing to look
    // at; another sample means raising it.
    ASSERT_EQ(checks.size(), 3u);
    for (const DoctorCheck& check : checks)
        EXPECT_EQ(check.status, DoctorCheck::Status::Ok) << check.name << ": " << check.detail;
}

TEST(DoctorProfileCheck, NoProfileAtAllFails) {
    const auto checks = DoctorChecks::profiles("/nonexistent/dev");
    // A missing folder has to show up as a failed check, since an empty list would look like
    // nothing wrong.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].status, DoctorCheck::Status::Fail);
}

TEST(DoctorReport, OnlyAFailureMakesItNotOkAndTheJsonCarriesEveryCheck) {
    DoctorReport report;
    // The quotes and the newline in the detail must be escaped in the JSON to come back unchanged
    // below.
    DoctorCheck queue("queue KITCHEN", DoctorCheck::Status::Warn, "idle; \"media-low\"\n");
    queue.reasons = {"media-low-report"};
    queue.numbers = {{"printerState", 3}};
    report.add(queue);
    EXPECT_TRUE(report.ok());
    report.add(DoctorCheck("till page", DoctorCheck::Status::Fail, "missing"));
    EXPECT_FALSE(report.ok());

    rapidjson::Document json;
    json.Parse(report.json().c_str());
    ASSERT_FALSE(json.HasParseError());
    EXPECT_FALSE(json["ok"].GetBool());
    const auto& checks = json["checks"];
    ASSERT_EQ(checks.Size(), 2u);
    EXPECT_STREQ(checks[0]["name"].GetString(), "queue KITCHEN");
    EXPECT_STREQ(checks[0]["status"].GetString(), "WARN");
    EXPECT_STREQ(checks[0]["detail"].GetString(), "idle; \"media-low\"\n");
    EXPECT_STREQ(checks[0]["reasons"][0].GetString(), "media-low-report");
    // Numbers sit beside name and status in the check's own object, not in a nested one.
    EXPECT_EQ(checks[0]["printerState"].GetInt(), 3);
    EXPECT_STREQ(checks[1]["status"].GetString(), "FAIL");
    // A check without reasons leaves the member out instead of writing an empty array.
    EXPECT_FALSE(checks[1].HasMember("reasons"));
}

TEST(PageProcessEndLog, TheNewestEndIsReadBackWithItsFieldsWhole) {
    // The process id keeps test runs going on at the same time off each other's file.
    const std::string path = ::testing::TempDir() + "page-ends-" + std::to_string(getpid()) + ".log";
    std::filesystem::remove(path);
    const PageProcessEndLog log(path);
    EXPECT_FALSE(log.newest());
    log.append("crashed", "file:///a.html", 1000);
    // The tab and the newline each come back as one space, so neither can split the entry.
    log.append("ran out\tof memory", "file:///b.html?x=1\n2", 2000);
    const auto newest = log.newest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->whenMs, 2000);
    EXPECT_EQ(newest->reason, "ran out of memory");
    EXPECT_EQ(newest->url, "file:///b.html?x=1 2");
    std::filesystem::remove(path);
}

TEST(PageProcessEndLog, AFullLogStartsAgainKeepingThePreviousOne) {
    const std::string path = ::testing::TempDir() + "page-ends-full-" + std::to_string(getpid()) + ".log";
    // The temporary stream closes at the end of this statement, so maxBytes + 1 bytes are in the
    // file before the log appends.
    std::ofstream(path) << std::string(PageProcessEndLog::maxBytes, 'x') << "\n";
    const PageProcessEndLog log(path);
    log.append("crashed", "file:///c.html", 3000);
    // Under 100 bytes means that the old content is gone from this file and just the new entry is
    // in it.
    EXPECT_LT(std::filesystem::file_size(path), 100u);
    EXPECT_TRUE(std::filesystem::exists(path + ".1"));
    ASSERT_TRUE(log.newest());
    EXPECT_EQ(log.newest()->url, "file:///c.html");
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".1");
}

} // namespace
} // namespace kovra
