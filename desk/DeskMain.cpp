/*
 * Prints the help or hands over to DeskApp, whose result becomes the exit status. Help comes
 * before the instance lock and GTK, so it needs neither.
 */
#include "desk/BackOfficeAddress.h"
#include "desk/DeskApp.h"

#include <cstdio>

namespace {

// This is a printf format: the single %s takes the default host, and a literal percent sign added
// here must be doubled.
constexpr char helpText[] = R"(Usage: kovradesk [--back-office-host=HOST]

Opens the merchant back-office site, http://HOST:88/vendpane/loginIndex, in one
window titled "KovraDine后台". One KovraDesk runs per user session; it runs
beside the till. F5 reloads the page (except while typing in a field).
Nothing is kept on disk: no cache, storage or log.

Switches:
  --back-office-host=HOST  the back-office server's host name (letters, digits,
                           dots and hyphens; anything else is refused and the
                           default is used). Default: %s
  --help                   show this text
)";

} // namespace

int main(int argc, char** argv) {
    if (kovra::ProcessCommandLine(argc, argv).hasSwitch("help")) {
        std::printf(helpText, kovra::BackOfficeAddress::defaultHost);
        return 0;
    }
    return kovra::DeskApp(argc, argv).run();
}
