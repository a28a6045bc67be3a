#pragma once

#include <string>
#include <string_view>

namespace kovra {

// The JavaScript that the programs run in their pages, kept as .js files in
// browser/scripts/ and compiled into the programs. A name is a file name
// there, e.g. "editable-field.js".
class PageScripts {
public:
    // The script's text; the programs cannot run without their scripts, so a
    // name that is not compiled in aborts with a diagnostic.
    static std::string text(std::string_view name);
};

} // namespace kovra
