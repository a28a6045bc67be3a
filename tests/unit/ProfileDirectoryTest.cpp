/*
 * Writes small .ini files into temporary folders, reads them back as printer profiles and compares
 * the command bytes as hex text. A table covers how byte lists and integers are parsed. A second
 * group covers when a parsed file is kept and when it is looked at again, which depends on the
 * file's age, its identity and the recheck interval. The rest maps model names to files, refuses
 * names that point elsewhere, lists the models in a folder and checks the profiles shipped with
 * the till.
 */
#include "till/printer/ProfileDirectory.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace kovra {
namespace {

using test::hex;

// The span points at the parameter itself, so it is good only for this call; hex turns it into a
// string before that ends.
std::string single(Byte value) {
    return hex(std::span<const Byte>(&value, 1));
}

// Every field of the command set by the name the tests use for it.
std::string field(const PrinterProfile& p, const std::string& name) {
    static const std::map<std::string, std::function<std::string(const PrinterProfile&)>> fields = {
        {"roll", [](const PrinterProfile& p) { return hex(p.roll); }},
        {"rollP1", [](const PrinterProfile& p) { return single(p.rollP1); }},
        {"rollP2", [](const PrinterProfile& p) { return single(p.rollP2); }},
        {"cut", [](const PrinterProfile& p) { return hex(p.cut); }},
        {"cutP", [](const PrinterProfile& p) { return single(p.cutP); }},
        {"zoom", [](const PrinterProfile& p) { return hex(p.zoom); }},
        {"zoomP1", [](const PrinterProfile& p) { return single(p.zoomP1); }},
        {"zoomP2", [](const PrinterProfile& p) { return single(p.zoomP2); }},
        {"zoomBoth", [](const PrinterProfile& p) { return single(p.zoomBoth); }},
        {"align", [](const PrinterProfile& p) { return hex(p.align); }},
        {"img", [](const PrinterProfile& p) { return hex(p.img); }},
        {"imgPrint", [](const PrinterProfile& p) { return hex(p.imgPrint); }},
        {"cashdraw", [](const PrinterProfile& p) { return hex(p.cashdraw); }},
        {"beep", [](const PrinterProfile& p) { return hex(p.beep); }},
        {"supportsProcessId",
         [](const PrinterProfile& p) { return std::string(p.supportsProcessId ? "yes" : "no"); }},
    };
    // A name that is not in the map throws, so a misspelt field in a table row fails its test
    // instead of comparing nothing.
    return fields.at(name)(p);
}

// One row of the parsing table: the file's text, the field to look at by its name in the map
// above, and the expected hex text, or yes or no for the process ID flag.
struct ProfileCase {
    const char* reason;
    const char* file;
    const char* field;
    const char* expected;
};

// Numbers are cut to their low 8 bits, so 283 = 256 + 27 gives 1B and 330 = 256 + 74 gives 4A.
// Empty items vanish and move later numbers forward, while a blank item keeps its place as 0:
// "27,,74" gives 1B 4A 00 but "27, ,74" gives 1B 00 4A. An item like 0x1B reads as 0 because the
// number ends at the x. In the row about 31 characters the cut falls before the 74, which leaves
// only 1B.
const ProfileCase profileCases[] = {
    {"feed command as written", "[roll]\ncmd=27,74,0\np1=0\np2=0\n", "roll", "1B 4A 00"},
    {"an empty item is skipped, not read as 0", "[roll]\ncmd=27,,74\n", "roll", "1B 4A 00"},
    {"leading and trailing commas are empty items too", "[roll]\ncmd=,27,74,\n", "roll", "1B 4A 00"},
    {"numbers past the width are ignored", "[roll]\ncmd=27,74,0,5,9\n", "roll", "1B 4A 00"},
    {"hexadecimal reads as 0 (atoi)", "[roll]\ncmd=0x1B,74\n", "roll", "00 4A 00"},
    {"-1 keeps its low 8 bits", "[roll]\ncmd=-1,74\n", "roll", "FF 4A 00"},
    {"values above 255 keep their low 8 bits", "[roll]\ncmd=283,330\n", "roll", "1B 4A 00"},
    {"a blank item is not empty: it reads 0", "[roll]\ncmd=27, ,74\n", "roll", "1B 00 4A"},
    {"blanks before a number are skipped", "[roll]\ncmd=27, 74\n", "roll", "1B 4A 00"},
    {"a shorter list leaves zeros", "[cashdraw]\ncmd=27,112\n", "cashdraw", "1B 70 00 00 00"},
    {"section and key names ignore letter case", "[CashDraw]\nCMD=27,112,0,25,250\n", "cashdraw",
     "1B 70 00 19 FA"},
    {"imgPrint section name in other case", "[IMGPRINT]\ncmd=27,74,0\n", "imgPrint", "1B 4A 00"},
    {"only 31 characters of a value are read", "[roll]\ncmd=0000000000000000000000000000027,74\n", "roll",
     "1B 00 00"},
    {"eight-byte raster header", "[img]\ncmd=29,118,48,0,0,0,24,0\n", "img", "1D 76 30 00 00 00 18 00"},
    {"zoom both is p1 OR p2", "[zoom]\ncmd=29,33,0\np1=16\np2=1\n", "zoomBoth", "11"},
    {"zoom both ORs overlapping bits", "[zoom]\np1=3\np2=6\n", "zoomBoth", "07"},
    {"integer keeps its low 8 bits", "[cut]\np=257\n", "cutP", "01"},
    {"negative integer keeps its low 8 bits", "[roll]\np2=-1\n", "rollP2", "FF"},
    {"integer key name ignores letter case", "[Zoom]\nP1=16\n", "zoomP1", "10"},
    {"beep is five bytes", "[beep]\ncmd=27,66,3,2\n", "beep", "1B 42 03 02 00"},
    {"align command", "[align]\ncmd=27,97,0\n", "align", "1B 61 00"},
    {"a key missing from its section stays 0", "[roll]\ncmd=27,74,0\n", "rollP1", "00"},
    {"the process ID request is asked for", "[status]\nprocessId=1\n", "supportsProcessId", "yes"},
    {"section and key of the process ID ignore letter case", "[Status]\nPROCESSID=1\n", "supportsProcessId",
     "yes"},
    {"processId=0 says no", "[status]\nprocessId=0\n", "supportsProcessId", "no"},
    {"no status section: the printer is not asked", "[roll]\ncmd=27,74,0\n", "supportsProcessId", "no"},
    {"a word is no number: not asked", "[status]\nprocessId=yes\n", "supportsProcessId", "no"},
};

TEST(ProfileDirectoryTest, ReadsEachFieldByTheByteListAndIntegerRules) {
    for (const ProfileCase& c : profileCases) {
        // A new folder for each row, so that no earlier M.ini or its parse can answer for this
        // one.
        test::TemporaryDirectory folder;
        folder.write("M.ini", c.file);
        const PrinterProfile profile = ProfileDirectory(folder.path()).read("M");
        EXPECT_EQ(field(profile, c.field), c.expected) << c.reason;
    }
}

TEST(ProfileDirectoryTest, MissingFileGivesAnAllZeroProfile) {
    test::TemporaryDirectory folder;
    EXPECT_EQ(ProfileDirectory(folder.path()).read("nosuchmodel"), PrinterProfile{});
    // A missing folder is treated like a missing file: zeros, not an exception.
    EXPECT_EQ(ProfileDirectory(folder.file("nosuchfolder")).read("58T"), PrinterProfile{});
}

// Written as long ago as installed profiles were, so that their parse is kept.
void writeOldFile(const test::TemporaryDirectory& folder, const std::string& name, const std::string& text,
                  int minutesAgo = 60) {
    // Written first, because writing sets the time to now; only afterwards can the file be made to
    // look old. Callers pass different ages so that a rewrite also differs in time from what it
    // replaces.
    folder.write(name, text);
    std::filesystem::last_write_time(folder.file(name), std::filesystem::file_time_type::clock::now() -
                                                            std::chrono::minutes(minutesAgo));
}

TEST(ProfileDirectoryTest, EveryReadHandsOutAFreshCopy) {
    test::TemporaryDirectory folder;
    // The file has to be old for its parse to be kept. A fresh one would be parsed again on each
    // read, and the test could not catch a shared copy.
    writeOldFile(folder, "M.ini", "[cashdraw]\ncmd=27,112,0,25,250\n");
    const ProfileDirectory profiles(folder.path());
    PrinterProfile first = profiles.read("M");
    // If the kept parse were handed out itself, the reads below would show 1B 70 01 instead of 1B
    // 70 00.
    first.cashdraw[2] = 1; // as printing writes its parameters in place
    EXPECT_EQ(hex(profiles.read("M").cashdraw), "1B 70 00 19 FA");
    // A copy of the directory must not show the changed bytes either.
    EXPECT_EQ(hex(ProfileDirectory(profiles).read("M").cashdraw), "1B 70 00 19 FA");
}

TEST(ProfileDirectoryTest, AFileThatChangedIsReadAgain) {
    // One way of changing M.ini after it has been read, and the cut command expected from the next
    // read. Each case rules out a shortcut in noticing changes, such as comparing only sizes or
    // only times.
    struct Case {
        const char* change;
        std::function<void(const test::TemporaryDirectory&)> apply;
        const char* cut;
    };
    const Case cases[] = {
        {"rewritten longer",
         [](const auto& folder) { writeOldFile(folder, "M.ini", "[cut]\ncmd=29,86,66\n", 30); }, "1D 56 42"},
        {"rewritten with the same size, at another time",
         [](const auto& folder) { writeOldFile(folder, "M.ini", "[cut]\ncmd=29,86,2\n", 30); }, "1D 56 02"},
        {"rewritten with the same size just now",
         [](const auto& folder) { folder.write("M.ini", "[cut]\ncmd=29,86,3\n"); }, "1D 56 03"},
        {"replaced by another file of the same size and time",
         [](const auto& folder) {
             // The new file gets the old one's time before it is renamed over it. Size and time
             // then match, 2 standing where 1 stood would be the only visible trace, and the swap
             // can be noticed only by which file it is.
             writeOldFile(folder, "new.ini", "[cut]\ncmd=29,86,4\n");
             std::filesystem::last_write_time(folder.file("new.ini"),
                                              std::filesystem::last_write_time(folder.file("M.ini")));
             std::filesystem::rename(folder.file("new.ini"), folder.file("M.ini"));
         },
         "1D 56 04"},
        {"removed", [](const auto& folder) { std::filesystem::remove(folder.file("M.ini")); }, "00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test::TemporaryDirectory folder;
        writeOldFile(folder, "M.ini", "[cut]\ncmd=29,86,1\n");
        // Checks the file on every read; with a longer interval the changes below could rightly go
        // unnoticed.
        const ProfileDirectory profiles(folder.path(), ProfileDirectory::recheckEveryRead);
        // This first read fills the kept parse that the change then has to outdate. If it already
        // fails, the rest of the case means nothing.
        ASSERT_EQ(hex(profiles.read("M").cut), "1D 56 01");
        c.apply(folder);
        EXPECT_EQ(hex(profiles.read("M").cut), c.cut);
        // Read twice, since the first read after a change may replace what is kept, and that has
        // to be right as well.
        EXPECT_EQ(hex(profiles.read("M").cut), c.cut) << "and again";
    }
}

TEST(ProfileDirectoryTest, WithinTheRecheckIntervalTheFileIsNotLookedAtAgain) {
    test::TemporaryDirectory folder;
    writeOldFile(folder, "M.ini", "[cut]\ncmd=29,86,1\n");
    const ProfileDirectory profiles(folder.path(), std::chrono::hours(1));
    ASSERT_EQ(hex(profiles.read("M").cut), "1D 56 01");
    // Size and time both differ, so any look at the file would notice. The old bytes expected next
    // therefore prove that nobody looked.
    writeOldFile(folder, "M.ini", "[cut]\ncmd=29,86,66\n", 30);
    EXPECT_EQ(hex(profiles.read("M").cut), "1D 56 01");
    // A directory built separately starts with nothing kept and sees the new bytes at once.
    EXPECT_EQ(hex(ProfileDirectory(folder.path(), std::chrono::hours(1)).read("M").cut), "1D 56 42")
        << "another directory has not looked yet";
}

TEST(ProfileDirectoryTest, AMissingOrFreshFileIsLookedForOnEveryRead) {
    // Neither is kept, so the interval never hides a profile that was just
    // installed or is being edited.
    test::TemporaryDirectory folder;
    // With an hour between checks, anything wrongly kept here, including the absence of the file,
    // would still be returned by the later reads.
    const ProfileDirectory profiles(folder.path(), std::chrono::hours(1));
    ASSERT_EQ(hex(profiles.read("M").cut), "00 00 00");
    folder.write("M.ini", "[cut]\ncmd=29,86,1\n");
    EXPECT_EQ(hex(profiles.read("M").cut), "1D 56 01");
    // Same size as before and written moments later, so size and time might not give the change
    // away. It is seen because the parse of a fresh file is not kept.
    folder.write("M.ini", "[cut]\ncmd=29,86,2\n");
    EXPECT_EQ(hex(profiles.read("M").cut), "1D 56 02");
}

TEST(ProfileDirectoryTest, TheSameNameInAnotherFolderIsAnotherFile) {
    // The default folder is relative to the current directory, which may
    // change between reads.
    test::TemporaryDirectory first;
    test::TemporaryDirectory second;
    // Same name, size and age in both folders, so the two can be told apart only by where the
    // relative path leads at the time of the read.
    writeOldFile(first, "dev/M.ini", "[cut]\ncmd=29,86,1\n");
    writeOldFile(second, "dev/M.ini", "[cut]\ncmd=29,86,2\n");
    const std::filesystem::path home = std::filesystem::current_path();
    // Built once with a relative folder and used from two current directories; the path must not
    // be fixed at construction.
    const ProfileDirectory profiles("dev", ProfileDirectory::recheckEveryRead);
    std::filesystem::current_path(first.path());
    const std::string fromFirst = hex(profiles.read("M").cut);
    std::filesystem::current_path(second.path());
    const std::string fromSecond = hex(profiles.read("M").cut);
    // Restored before the checks, because the current directory is shared by the whole process.
    std::filesystem::current_path(home);
    EXPECT_EQ(fromFirst, "1D 56 01");
    EXPECT_EQ(fromSecond, "1D 56 02");
}

TEST(ProfileDirectoryTest, EmptyModelReadsNormalIni) {
    test::TemporaryDirectory folder;
    folder.write("normal.ini", "[cut]\ncmd=29,86,0\n");
    // The cut command starts with 1D 56 only if normal.ini was read; a profile that was not found
    // would be all zeros.
    EXPECT_EQ(hex(ProfileDirectory(folder.path()).read("").cut), "1D 56 00");
}

TEST(ProfileDirectoryTest, ModelNamesThatCouldLeaveTheFolderLoadNothing) {
    test::TemporaryDirectory root;
    // The files that "../outside", "sub/inner" and the name with the NUL point at do exist and
    // hold a cut command, so zeros for those names mean the name was refused, not that nothing was
    // there.
    root.write("dev/normal.ini", "[cut]\ncmd=29,86,0\n");
    root.write("outside.ini", "[cut]\ncmd=29,86,0\n");
    root.write("dev/sub/inner.ini", "[cut]\ncmd=29,86,0\n");
    root.write("dev/notes.txt", "[cut]\ncmd=29,86,0\n");
    const ProfileDirectory profiles(root.file("dev"));
    // A NUL would end the path at "dev/notes.txt" when the file is opened.
    const std::string cutByNul("notes.txt\0", 10);
    // Two dots are refused anywhere in a name, even in "a..b", which could not leave the folder.
    // Both separators are refused too, and the last name keeps its NUL because it was built with
    // an explicit length.
    for (const std::string& model : std::initializer_list<std::string>{
             "../outside", "sub/inner", "..\\outside", "..", "a..b", cutByNul}) {
        EXPECT_FALSE(ProfileDirectory::isSafeModelName(model));
        EXPECT_EQ(profiles.read(model), PrinterProfile{});
    }
    EXPECT_TRUE(ProfileDirectory::isSafeModelName("58T"));
    // The empty name is accepted because it stands for normal.ini.
    EXPECT_TRUE(ProfileDirectory::isSafeModelName(""));
}

TEST(ProfileDirectoryTest, ModelNamesAreTheIniFilesWithoutExtension) {
    test::TemporaryDirectory folder;
    // Empty files are enough, since the list goes by name and not by content. "old.ini.bak" does
    // not count because its last extension is .bak.
    folder.write("58T.ini", "");
    folder.write("normal.ini", "");
    folder.write("readme.txt", "");
    folder.write("old.ini.bak", "");
    // A directory is not a profile, even when its name ends in .ini.
    std::filesystem::create_directory(folder.file("folder.ini"));

    std::vector<std::string> names = ProfileDirectory(folder.path()).modelNames();
    std::sort(names.begin(), names.end()); // the order is the file system's
    EXPECT_EQ(names, (std::vector<std::string>{"58T", "normal"}));
}

TEST(ProfileDirectoryTest, NoProfilesOrNoFolderGiveNoModelNames) {
    test::TemporaryDirectory folder;
    EXPECT_TRUE(ProfileDirectory(folder.path()).modelNames().empty());
    // A folder that does not exist gives an empty list, the same as a folder without profiles.
    EXPECT_TRUE(ProfileDirectory(folder.file("dev")).modelNames().empty());
}

// The profiles shipped with the till must mean what their comments say.
TEST(ProfileDirectoryTest, ShippedProfilesHoldStandardEscPosCommands) {
    // The path is joined to the source tree at compile time, so the test reads the files in the
    // sources whatever the current directory is.
    const ProfileDirectory shipped(KOVRA_SOURCE_DIR "/till/resources/dev");
    // The empty name stands for normal.ini, so all three shipped files are held to the same
    // commands.
    for (const std::string model : {"58T", "8007M", ""}) {
        const PrinterProfile p = shipped.read(model);
        EXPECT_EQ(hex(p.roll), "1B 4A 00") << "ESC J n";
        EXPECT_EQ(hex(p.cut), "1D 56 00") << "GS V 0, full cut";
        EXPECT_EQ(single(p.cutP), "01") << "partial cut";
        EXPECT_EQ(hex(p.zoom), "1D 21 00") << "GS ! n";
        // Bit patterns of p1 and p2 joined by OR: 0x10 for one direction and 0x01 for the other
        // give 0x11.
        EXPECT_EQ(single(p.zoomBoth), "11") << "double width and height";
        EXPECT_EQ(hex(p.align), "1B 61 00") << "ESC a n";
        // The last two bytes are the height with the low byte first, so 18 00 is 24 rows.
        EXPECT_EQ(hex(p.img), "1D 76 30 00 00 00 18 00") << "GS v 0, 24-row bands";
        EXPECT_EQ(hex(p.cashdraw), "1B 70 00 19 FA") << "ESC p 0 25 250";
        EXPECT_EQ(hex(p.beep), "1B 42 03 02 00") << "ESC B 3 2";
    }
    std::vector<std::string> names = shipped.modelNames();
    std::sort(names.begin(), names.end());
    // The full list is compared, so a profile added to the folder has to be added here, and to the
    // loop above if its commands are to be checked.
    EXPECT_EQ(names, (std::vector<std::string>{"58T", "8007M", "normal"}));
}

} // namespace
} // namespace kovra
