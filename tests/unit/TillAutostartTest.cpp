#include "till/shell/TillAutostart.h"

#include "tests/fixtures/ScriptedUserServiceManager.h"
#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace kovra {
namespace {

using test::ScriptedUserServiceManager;
using test::TemporaryDirectory;
using Requests = std::vector<std::string>;

constexpr char shippedEntry[] = "[Desktop Entry]\nExec=kovratill\n";
constexpr char usersEntry[] = "[Desktop Entry]\nExec=kovratill --working-dir=/srv/till\n";

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped entry, the user's autostart folder and the manager.
struct AutostartFolders {
    AutostartFolders() { shared.write("kovratill.desktop", shippedEntry); }
    TillAutostart autostart() { return TillAutostart(manager, shared.file("kovratill.desktop"), folder()); }
    std::string folder() const { return config.file("autostart"); }
    std::string entry() const { return folder() + "/kovratill.desktop"; }
    void placeEntry(const char* text) const { config.write("autostart/kovratill.desktop", text); }

    TemporaryDirectory shared;
    TemporaryDirectory config;
    ScriptedUserServiceManager manager;
};

TEST(TillAutostart, EnablingPicksTheUnitOrTheEntryNeverBoth) {
    const struct {
        const char* name;
        bool graphicalSession;
        UnitFileChange answer;
        const char* entryBefore; // nullptr: none
        Requests requests;
        const char* entryAfter; // nullptr: none
    } cases[] = {
        {"systemd runs the session",
         true,
         UnitFileChange::Changed,
         nullptr,
         {"enable kovratill.service"},
         nullptr},
        {"the unit was on already",
         true,
         UnitFileChange::AlreadySo,
         nullptr,
         {"enable kovratill.service"},
         nullptr},
        {"the shipped entry gives way to the unit",
         true,
         UnitFileChange::Changed,
         shippedEntry,
         {"enable kovratill.service"},
         nullptr},
        {"the user's own entry stays the one", true, UnitFileChange::Changed, usersEntry, {}, usersEntry},
        {"no graphical session under systemd", false, UnitFileChange::Changed, nullptr, {}, shippedEntry},
        {"systemd has no such unit",
         true,
         UnitFileChange::UnknownUnit,
         nullptr,
         {"enable kovratill.service"},
         shippedEntry},
        {"systemd refuses",
         true,
         UnitFileChange::Refused,
         nullptr,
         {"enable kovratill.service"},
         shippedEntry},
        {"no manager answers",
         true,
         UnitFileChange::NoManager,
         nullptr,
         {"enable kovratill.service"},
         shippedEntry},
    };
    for (const auto& c : cases) {
        AutostartFolders setup;
        setup.manager.graphicalSession = c.graphicalSession;
        setup.manager.enableAnswer = c.answer;
        if (c.entryBefore)
            setup.placeEntry(c.entryBefore);
        const AutostartEntry::Report report = setup.autostart().enable();
        EXPECT_TRUE(report.succeeded) << c.name << ": " << report.message;
        EXPECT_EQ(setup.manager.requests, c.requests) << c.name;
        if (c.entryAfter)
            EXPECT_EQ(contents(setup.entry()), c.entryAfter) << c.name;
        else
            EXPECT_FALSE(fs::exists(setup.entry())) << c.name;
    }
}

TEST(TillAutostart, DisablingUndoesWhicheverIsOn) {
    const struct {
        const char* name;
        UnitFileChange answer;
        bool entryBefore;
        bool succeeded;
        const char* message;
    } cases[] = {
        {"the unit", UnitFileChange::Changed, false, true, "autostart is off: disabled kovratill.service"},
        {"both", UnitFileChange::Changed, true, true,
         "autostart is off: disabled kovratill.service, removed "},
        {"the entry", UnitFileChange::AlreadySo, true, true, "autostart is off: removed "},
        {"the entry, without systemd", UnitFileChange::NoManager, true, true, "autostart is off: removed "},
        {"neither", UnitFileChange::AlreadySo, false, true, "autostart was already off"},
        {"systemd refuses", UnitFileChange::Refused, true, false,
         "systemd refused to disable kovratill.service"},
    };
    for (const auto& c : cases) {
        AutostartFolders setup;
        setup.manager.disableAnswer = c.answer;
        if (c.entryBefore)
            setup.placeEntry(shippedEntry);
        const AutostartEntry::Report report = setup.autostart().disable();
        EXPECT_EQ(report.succeeded, c.succeeded) << c.name;
        EXPECT_TRUE(report.message.starts_with(c.message)) << c.name << ": " << report.message;
        EXPECT_EQ(setup.manager.requests, Requests{"disable kovratill.service"}) << c.name;
        // The entry goes even when systemd says no.
        EXPECT_FALSE(fs::exists(setup.entry())) << c.name;
    }
}

} // namespace
} // namespace kovra
