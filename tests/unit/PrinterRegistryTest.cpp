/*
 * Exercises the registry that keeps one session per printer name, each holding a profile, an open
 * state and a model. Profiles come from .ini files in a temporary folder, and opened printers go
 * to a recording spooler that counts them. The tests follow what survives each operation:
 * reloading and loading replace a profile, closing leaves it alone, and neither drops an entry.
 */
#include "till/printer/PrinterRegistry.h"

#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(PrinterRegistryTest, KeysAreExactAndCaseSensitive) {
    test::TemporaryDirectory folder;
    folder.write("8007M.ini", "[cut]\ncmd=29,86,0\n");
    PrinterRegistry printers{ProfileDirectory(folder.path())};
    printers.reloadKitchenProfile();
    // The kitchen profile is read from 8007M.ini and found under this key; decimal 86 in the file
    // is 0x56 here.
    EXPECT_EQ(printers.findOrCreateSession("MULTIKITCHEN").profile.cut[1], 0x56);
    EXPECT_EQ(printers.findOrCreateSession("multikitchen").profile, PrinterProfile{}) << "another key";
    // Looking up the lower-case key created a second entry instead of finding the first.
    EXPECT_EQ(printers.size(), 2u);
}

TEST(PrinterRegistryTest, ReloadingTheKitchenProfileUndoesInPlaceChanges) {
    test::TemporaryDirectory folder;
    folder.write("8007M.ini", "[cut]\ncmd=29,86,0\np=1\n");
    PrinterRegistry printers{ProfileDirectory(folder.path())};
    printers.reloadKitchenProfile();
    // The accessor hands out the registry's own profile, so this write lasts until the next reload
    // puts the file's 0 back.
    printers.kitchenProfile().cut[2] = 1;
    printers.reloadKitchenProfile();
    EXPECT_EQ(printers.kitchenProfile().cut[2], 0);
}

TEST(PrinterRegistryTest, LoadingAProfileKeepsPrinterAndModel) {
    test::TemporaryDirectory folder;
    test::RecordingSpooler spooler;
    PrinterRegistry printers{ProfileDirectory(folder.path())};
    PrinterSession& session = printers.findOrCreateSession("P");
    ASSERT_TRUE(session.open(spooler, "P"));
    session.model = "58T";
    // These non-zero bytes make sure that the zeros expected below come from the load and not from
    // a fresh session.
    session.profile.cut = {1, 2, 3};
    printers.loadProfile("P", "missing");
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.model, "58T");
    EXPECT_EQ(session.profile, PrinterProfile{}) << "every load starts from zeros";
}

TEST(PrinterRegistryTest, ClosingAllPrintersKeepsEntriesAndProfiles) {
    test::TemporaryDirectory folder;
    test::RecordingSpooler spooler;
    PrinterRegistry printers{ProfileDirectory(folder.path())};
    for (const char* name : {"A", "B"}) {
        ASSERT_TRUE(printers.findOrCreateSession(name).open(spooler, name));
        printers.findOrCreateSession(name).profile.cutP = 7;
    }
    printers.closeAllPrinters();
    EXPECT_EQ(spooler.openPrinters(), 0);
    // Counted before the lookups below, which would themselves create a missing entry and hide its
    // loss.
    EXPECT_EQ(printers.size(), 2u);
    EXPECT_FALSE(printers.findOrCreateSession("A").isOpen());
    EXPECT_EQ(printers.findOrCreateSession("B").profile.cutP, 7);
}

TEST(PrinterRegistryTest, DefaultProfilesComeFromDevInTheCurrentDirectory) {
    test::TemporaryDirectory folder;
    folder.write("dev/8007M.ini", "[beep]\ncmd=27,66,3,2\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // Built before the directory changes, so the relative default folder has to be resolved when
    // the profile is read, not here.
    PrinterRegistry printers;
    std::filesystem::current_path(folder.path());
    printers.reloadKitchenProfile();
    // The current directory belongs to the whole process, so it is put back before the check.
    std::filesystem::current_path(previous);
    EXPECT_EQ(printers.kitchenProfile().beep[1], 0x42);
}

} // namespace
} // namespace kovra
