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

// Nobody confirms an unattended download: it never takes the name of a file,
// or of a link, that is already there.
TEST(DownloadSaverTest, AnUnusedPathNeverNamesAnExistingFileOrLink) {
    test::TemporaryDirectory folder;
    folder.write("report.csv", "earlier");
    folder.write("report (1).csv", "earlier");
    fs::create_symlink("/nonexistent", folder.file("notes"));
    folder.write(".profile", "x");
    const struct {
        std::string path;
        std::string unused;
    } cases[] = {
        {folder.file("new.csv"), folder.file("new.csv")},
        {folder.file("report.csv"), folder.file("report (2).csv")},
        {folder.file("notes"), folder.file("notes (1)")},
        {folder.file(".profile"), folder.file(".profile (1)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSaver::unusedPath(c.path), c.unused) << c.path;
}

} // namespace
} // namespace kovra
