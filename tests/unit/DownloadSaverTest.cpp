// Where a download is proposed: the suggested name's last component in the
// folder, which is made when missing; no proposal at all (the download is
// cancelled) when the folder cannot be made.
#include "browser/DownloadSaver.h"

#include "tests/fixtures/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kovra {
namespace {

namespace fs = std::filesystem;

TEST(DownloadSaverTest, ProposesTheSuggestedNamesLastComponentInTheFolderItMakes) {
    test::TemporaryDirectory home;
    const std::string folder = home.file("Documents/till");
    const DownloadSaver saver(folder, DownloadSaver::Completion::Silent);
    const struct {
        const char* suggested;
        std::string proposed;
    } cases[] = {
        {"report.csv", folder + "/report.csv"},
        {"../../etc/passwd", folder + "/passwd"},
        {"a/b/", folder + "/download"},
        {"..", folder + "/download"},
        {"", folder + "/download"},
        {nullptr, folder + "/download"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saver.proposedPath(c.suggested), c.proposed) << (c.suggested ? c.suggested : "(none)");
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_EQ(DownloadSaver(std::nullopt, DownloadSaver::Completion::Silent).proposedPath("x.txt"), "x.txt");
}

TEST(DownloadSaverTest, AFolderThatCannotBeMadeProposesNothingAndSaysWhyOnce) {
    test::TemporaryDirectory home;
    home.write("file", "not a folder");
    for (const std::string& folder : {home.file("file"), home.file("file/Documents")}) {
        testing::internal::CaptureStderr();
        const auto proposal = DownloadSaver(folder, DownloadSaver::Completion::Silent).proposedPath("a.txt");
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(proposal, std::nullopt) << folder;
        EXPECT_EQ(diagnostics, "download: cannot create " + folder + ": Not a directory\n");
    }
    EXPECT_TRUE(fs::is_regular_file(home.file("file")));
}

} // namespace
} // namespace kovra
