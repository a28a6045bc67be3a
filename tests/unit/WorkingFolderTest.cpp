/*
 * Checks how the till picks and fills its working folder, finds its module and shared data,
 * installs a demo page and switches its autostart entry. The folder choice is tested through a
 * table of inputs and results, while the other tests prepare real files in temporary directories,
 * run one operation and compare what is then on disk. Most of the copying tests pin the same rule
 * from different sides: what already stands in the target, links included, is left as it was.
 */
#include "till/shell/WorkingFolder.h"
#include "till/shell/AutostartEntry.h"
#include "till/shell/DemoPageInstaller.h"
#include "till/shell/InstallLayout.h"

#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::TemporaryDirectory;

// A file that cannot be opened gives an empty string, so a missing copy shows up as a failed
// comparison with the expected text. Binary mode keeps the bytes as they were written.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets only the flag the choice cases vary; the directories keep their defaults.
InstallLayout layoutFor(bool installed) {
    InstallLayout layout;
    layout.installed = installed;
    return layout;
}

// The expected value tells two results apart: no value means the till stays in the start
// directory, while an empty string means a folder was asked for but not named.
struct ChoiceCase {
    const char* reason;
    std::vector<std::string> arguments;
    bool installed;
    std::optional<std::string> expected;
};

TEST(WorkingFolder, ChoosesTheSwitchThenTheUserDataFolderOfAnInstalledTill) {
    const ChoiceCase cases[] = {
        {"the build tree stays in the start directory", {}, false, std::nullopt},
        {"an installed till works in its per-user folder", {}, true, "/home/u/.local/share/kovratill"},
        {"the switch wins over the per-user folder", {"--working-dir=/srv/till"}, true, "/srv/till"},
        {"the switch works in the build tree too", {"--working-dir=/srv/till"}, false, "/srv/till"},
        {"a relative folder is taken from the start directory",
         {"--working-dir=site/../till"},
         true,
         "/start/till"},
        {"an empty value names no folder and is not the start directory", {"--working-dir="}, true, ""},
        {"a role's own switches are not mistaken for it", {"--working-directory=/x"}, false, std::nullopt},
    };
    // In the relative case /start joined with site/../till must come out as /start/till, with the
    // dots already folded away, because the results are compared as text.
    for (const ChoiceCase& c : cases) {
        const auto chosen = WorkingFolder::choose(ProcessCommandLine(c.arguments), layoutFor(c.installed),
                                                  "/start", "/home/u/.local/share");
        // EXPECT lets the remaining rows run after a mismatch, and the reason shows which row
        // failed.
        EXPECT_EQ(chosen, c.expected) << c.reason;
    }
}

// GoogleTest builds a new fixture for each test, so every test starts with its own full set of
// samples and an empty home.
class Seeding : public ::testing::Test {
protected:
    Seeding() {
        samples.write("dev/58T.ini", "[roll]\ncmd=27,74\n");
        samples.write("dev/normal.ini", "sample normal\n");
        samples.write("node-service/Main.js", "// sample service\n");
        // Below the samples' own level: never followed into the folder.
        samples.write("dev/nested/deep.ini", "deep\n");
    }

    TemporaryDirectory samples;
    TemporaryDirectory home;
};

TEST_F(Seeding, FillsAFolderThatDoesNotExistYet) {
    // The parent folder share is missing too, so prepare has to create more than the last level.
    const std::string folder = home.file("share/kovratill");
    // An empty string means success and any other text is the problem. ASSERT stops the test here
    // because the checks below need the filled folder.
    ASSERT_EQ(WorkingFolder::prepare(folder, samples.path()), "");
    EXPECT_EQ(contents(folder + "/dev/58T.ini"), "[roll]\ncmd=27,74\n");
    EXPECT_EQ(contents(folder + "/dev/normal.ini"), "sample normal\n");
    EXPECT_EQ(contents(folder + "/node-service/Main.js"), "// sample service\n");
    // The subfolder must not even appear as an empty directory.
    EXPECT_FALSE(fs::exists(folder + "/dev/nested"));
}

// What is already there is decided per sample folder, not per file. The existing dev folder is
// skipped whole, while node-service is missing and is therefore copied.
TEST_F(Seeding, LeavesTheSitesFilesAndFoldersAsTheyAre) {
    // The site edited one profile and deleted another: neither comes back.
    home.write("till/dev/58T.ini", "site's own\n");
    home.write("till/console.log", "old log\n");
    const std::string folder = home.file("till");
    ASSERT_EQ(WorkingFolder::prepare(folder, samples.path()), "");
    EXPECT_EQ(contents(folder + "/dev/58T.ini"), "site's own\n");
    // A check file by file would fail here: normal.ini is missing inside a folder that exists, and
    // would be brought back.
    EXPECT_FALSE(fs::exists(folder + "/dev/normal.ini"));
    EXPECT_EQ(contents(folder + "/console.log"), "old log\n");
    // Only the missing sample folder was added.
    EXPECT_EQ(contents(folder + "/node-service/Main.js"), "// sample service\n");
}

TEST_F(Seeding, ALinkInPlaceOfASampleFolderIsNotFollowed) {
    TemporaryDirectory elsewhere;
    fs::create_directories(home.file("till"));
    // The link leads to an existing empty directory, so a copy that followed it would leave sample
    // files there. That directory staying empty is the proof.
    fs::create_directory_symlink(elsewhere.path(), home.file("till/dev"));
    ASSERT_EQ(WorkingFolder::prepare(home.file("till"), samples.path()), "");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(Seeding, RunsWithoutSamplesAndRefusesWhatIsNoFolder) {
    // Missing samples are no error: the folder is still created and simply stays empty.
    EXPECT_EQ(WorkingFolder::prepare(home.file("bare"), home.file("no-samples")), "");
    EXPECT_TRUE(fs::is_directory(home.file("bare")));

    home.write("plain-file", "x");
    EXPECT_NE(WorkingFolder::prepare(home.file("plain-file"), samples.path()), "");
    // This is the counterpart of the empty switch value above: choose passes the empty name on,
    // and prepare is where it is refused.
    EXPECT_NE(WorkingFolder::prepare("", samples.path()), "");
}

TEST(InstallLayout, FindsTheModuleBesideTheProgramElseUnderThePrefix) {
    TemporaryDirectory tree;
    fs::create_directories(tree.file("usr/bin"));
    fs::create_directories(tree.file("usr/lib/kovratill/web-extensions"));
    // Only the module folder under usr/lib exists at this point. The share path is expected
    // although it was never created, so it has to be derived from the prefix usr.
    const InstallLayout installed = InstallLayout::forExecutableDirectory(tree.file("usr/bin"));
    EXPECT_TRUE(installed.installed);
    EXPECT_EQ(installed.webExtensionsDirectory, tree.file("usr/lib/kovratill/web-extensions"));
    EXPECT_EQ(installed.sharedDataDirectory, tree.file("usr/share/kovratill"));

    // A build tree under that prefix runs its own module.
    fs::create_directories(tree.file("usr/bin/web-extensions"));
    // Both module folders exist now and the one beside the program wins. The installed case has to
    // be checked before this folder is created.
    const InstallLayout build = InstallLayout::forExecutableDirectory(tree.file("usr/bin"));
    EXPECT_FALSE(build.installed);
    EXPECT_EQ(build.webExtensionsDirectory, tree.file("usr/bin/web-extensions"));

    // Neither: as the build tree, so nothing changes where the till works.
    const InstallLayout neither = InstallLayout::forExecutableDirectory(tree.file("opt"));
    EXPECT_FALSE(neither.installed);
    EXPECT_EQ(neither.webExtensionsDirectory, tree.file("opt/web-extensions"));
}

// The demo has a page and a file one level down, so the tests can tell the page's fate from that
// of the files around it.
class DemoPage : public ::testing::Test {
protected:
    DemoPage() {
        demo.write("index.html", "<title>KovraDine</title>");
        demo.write("images/logo.png", "png");
    }

    TemporaryDirectory demo;
    TemporaryDirectory site;
};

// Unlike the seeding of the working folder, this copy goes into subfolders, and it creates the
// missing levels of the target path.
TEST_F(DemoPage, IsCopiedWhereNoPageIs) {
    const auto result = DemoPageInstaller::install(demo.path(), site.file("Plovia/assets/www"));
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::Installed);
    EXPECT_EQ(contents(site.file("Plovia/assets/www/index.html")), "<title>KovraDine</title>");
    EXPECT_EQ(contents(site.file("Plovia/assets/www/images/logo.png")), "png");
}

TEST_F(DemoPage, NeverReplacesAPageOrTheSitesOtherFiles) {
    site.write("www/index.html", "the site's till page");
    // An existing index.html stops the whole copy, so the images folder must not appear either.
    auto result = DemoPageInstaller::install(demo.path(), site.file("www"));
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::PageAlreadyThere);
    EXPECT_EQ(contents(site.file("www/index.html")), "the site's till page");
    EXPECT_FALSE(fs::exists(site.file("www/images")));

    // A dangling link named index.html is a page too.
    fs::create_directories(site.file("linked"));
    // A test for existence that follows links would report nothing here and treat the folder as
    // free.
    fs::create_symlink("/nonexistent/page.html", site.file("linked/index.html"));
    result = DemoPageInstaller::install(demo.path(), site.file("linked"));
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::PageAlreadyThere);

    // Files beside a missing index.html stay as they are.
    site.write("partial/images/logo.png", "site's logo");
    result = DemoPageInstaller::install(demo.path(), site.file("partial"));
    // The outcome speaks for the page: it is Installed even though the site's logo was kept.
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::Installed);
    EXPECT_EQ(contents(site.file("partial/images/logo.png")), "site's logo");
}

// Run under sudo, the installer must not write through a link the site (or
// anyone who could write there) left in the page folder.
TEST_F(DemoPage, NeverWritesThroughALinkInThePageFolder) {
    fs::create_directories(site.file("www"));
    fs::create_directories(site.file("elsewhere"));
    fs::create_symlink(site.file("elsewhere"), site.file("www/images"));
    fs::create_symlink(site.file("elsewhere/dangling.html"), site.file("www/index.html.tmp"));
    // The demo file has the same name as the dangling link, so a plain copy would open the link
    // and create elsewhere/dangling.html.
    demo.write("index.html.tmp", "demo");
    const auto result = DemoPageInstaller::install(demo.path(), site.file("www"));
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::Installed);
    EXPECT_EQ(contents(site.file("www/index.html")), "<title>KovraDine</title>");
    EXPECT_FALSE(fs::exists(site.file("elsewhere/logo.png")));
    EXPECT_FALSE(fs::exists(site.file("elsewhere/dangling.html")));
}

TEST_F(DemoPage, SaysWhenThereIsNothingToInstallOrNoWayToWrite) {
    EXPECT_EQ(DemoPageInstaller::install(site.file("none"), site.file("www")).outcome,
              DemoPageInstaller::Outcome::NoDemoPage);
    // A regular file as the parent makes creating www fail for root as well, which a folder
    // without write permission would not.
    site.write("occupied", "a file where the folder should be");
    const auto result = DemoPageInstaller::install(demo.path(), site.file("occupied/www"));
    EXPECT_EQ(result.outcome, DemoPageInstaller::Outcome::Failed);
    EXPECT_NE(result.detail, "");
}

TEST(AutostartEntry, IsCopiedOnceAndRemovedOnRequest) {
    TemporaryDirectory shared;
    TemporaryDirectory config;
    shared.write("kovratill.desktop", "[Desktop Entry]\nExec=kovratill\n");
    // The autostart folder is not created by the test, so the first enable has to do it.
    const std::string autostart = config.file("autostart");
    const std::string entry = autostart + "/kovratill.desktop";

    EXPECT_TRUE(AutostartEntry::enable(shared.file("kovratill.desktop"), autostart).succeeded);
    EXPECT_EQ(contents(entry), "[Desktop Entry]\nExec=kovratill\n");

    // The user's own changes survive a second enable.
    config.write("autostart/kovratill.desktop", "[Desktop Entry]\nExec=kovratill --working-dir=/srv\n");
    EXPECT_TRUE(AutostartEntry::enable(shared.file("kovratill.desktop"), autostart).succeeded);
    EXPECT_EQ(contents(entry), "[Desktop Entry]\nExec=kovratill --working-dir=/srv\n");

    EXPECT_TRUE(AutostartEntry::disable(autostart).succeeded);
    EXPECT_FALSE(fs::exists(entry));
    // Disabling when no entry is left counts as success, so the call can be repeated.
    EXPECT_TRUE(AutostartEntry::disable(autostart).succeeded);

    // The entry is gone by now, so an existing copy cannot hide the missing source.
    EXPECT_FALSE(AutostartEntry::enable(shared.file("missing.desktop"), autostart).succeeded);
}

} // namespace
} // namespace kovra
