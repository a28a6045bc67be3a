/*
 * Builds the HTML page for a failed load, sending the address and the error text through one
 * escaping step so that markup in either shows as plain text.
 */
#include "browser/ErrorPage.h"

namespace kovra {

// Works in one pass from input to output, so the ampersand of an entity it has just written is not
// escaped again. Single quotes pass unchanged.
std::string ErrorPage::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped.append("&amp;");
            break;
        case '<':
            escaped.append("&lt;");
            break;
        case '>':
            escaped.append("&gt;");
            break;
        case '"':
            escaped.append("&quot;");
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string ErrorPage::html(std::string_view failedUrl, std::string_view errorText, int errorCode) {
    std::string page = "<html><body bgcolor=\"white\"><h2>Failed to load URL ";
    page.append(escape(failedUrl));
    page.append(" with error ");
    page.append(escape(errorText));
    page.append(" (");
    page.append(std::to_string(errorCode));
    page.append(").</h2></body></html>");
    return page;
}

} // namespace kovra
