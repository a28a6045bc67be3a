#pragma once

#include <string>
#include <string_view>

namespace kovra {

// The page shown in place of a document that failed to load. Both programs
// show the same page.
class ErrorPage {
public:
    // The browser engine's error numbers that the page shows and that decide
    // whether a page is shown at all.
    static constexpr int aborted = -3;
    static constexpr int unknownUrlScheme = -302;

    static std::string html(std::string_view failedUrl, std::string_view errorText, int errorCode);
    static std::string escape(std::string_view text);
};

} // namespace kovra
