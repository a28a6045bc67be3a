#pragma once

#include <string>

namespace kovra {

// Puts the bundled demo till page where the till's start address points, for
// a machine that has no till page yet. A page that is there (its index.html)
// is the site's and is never overwritten.
class DemoPageInstaller {
public:
    enum class Outcome { Installed, PageAlreadyThere, NoDemoPage, Failed };
    struct Result {
        Outcome outcome;
        std::string detail; // the error, for Failed
    };

    static Result install(const std::string& demoPageDirectory, const std::string& pageDirectory);
};

} // namespace kovra
