/*
 * Checks the HTML page that reports a failed load, and the translation of engine errors into the
 * number and name such a page prints. The two halves are tested apart: the page gets its address,
 * text and number by hand, and the mapping gets real GError objects.
 */
#include "browser/ErrorPage.h"
#include "browser/LoadError.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace kovra {
namespace {

TEST(ErrorPage, BuildsThePageByteForByte) {
    EXPECT_EQ(ErrorPage::html("file:///Plovia/assets/www/index.html", "ERR_FILE_NOT_FOUND", -6),
              "<html><body bgcolor=\"white\"><h2>Failed to load URL file:///Plovia/assets/www/index.html "
              "with error "
              "ERR_FILE_NOT_FOUND (-6).</h2></body></html>");
}

// The ampersands that escaping itself introduces must not be escaped again: "<b>" has to become
// "&lt;b&gt;", not "&amp;lt;b&amp;gt;".
TEST(ErrorPage, EscapesMarkupInAddressAndText) {
    EXPECT_EQ(
        ErrorPage::html("http://h/?a=<b>&c=\"d\"", "x<y>&\"", -2),
        "<html><body bgcolor=\"white\"><h2>Failed to load URL http://h/?a=&lt;b&gt;&amp;c=&quot;d&quot; with "
        "error x&lt;y&gt;&amp;&quot; (-2).</h2></body></html>");
}

// The apostrophe stays as it is, and so do the multi-byte characters.
TEST(ErrorPage, KeepsOtherTextAsUtf8) {
    EXPECT_EQ(ErrorPage::escape("顾客'显示"), "顾客'显示");
}

struct LoadErrorCase {
    // Error codes are unique only within their domain, so the pair is the key.
    GQuark domain;
    int code;
    int expectedCode;
    const char* expectedName;
};

// The last row uses a domain the mapping cannot know and must land on the general failure, -2.
TEST(LoadError, MapsEngineErrorsToTheirNumbers) {
    const LoadErrorCase cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, -3, "ERR_ABORTED"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, -3, "ERR_ABORTED"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -302, "ERR_UNKNOWN_URL_SCHEME"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, -6, "ERR_FILE_NOT_FOUND"},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, -102, "ERR_CONNECTION_REFUSED"},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, -7, "ERR_TIMED_OUT"},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, -105, "ERR_NAME_NOT_RESOLVED"},
        {g_quark_from_static_string("something-else"), 42, -2, "ERR_FAILED"},
    };
    for (const auto& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, "failure");
        const LoadError mapped = LoadError::fromGError(error);
        EXPECT_EQ(mapped.code, c.expectedCode) << g_quark_to_string(c.domain) << " " << c.code;
        EXPECT_EQ(mapped.name, c.expectedName) << g_quark_to_string(c.domain) << " " << c.code;
        g_error_free(error);
    }
}

} // namespace
} // namespace kovra
