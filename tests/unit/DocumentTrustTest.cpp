// Which documents and addresses are the till's own: files under the page
// folder (links followed), pages and blobs of trusted origins; never an opaque
// origin, a document without an address of its own, or a file elsewhere.
#include "till/bridge/DocumentTrust.h"

#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

class DocumentTrustTest : public ::testing::Test {
protected:
    DocumentTrustTest() {
        site.write("www/index.html", "till");
        site.write("www/sub/page.html", "till");
        site.write("www-other/index.html", "not the till");
        site.write("outside.html", "not the till");
        fs::create_symlink(site.file("outside.html"), site.file("www/linked-out.html"));
        fs::create_symlink(site.file("www/index.html"), site.file("linked-in.html"));
    }
    std::string fileUrl(const std::string& relative) const { return "file://" + site.file(relative); }

    test::TemporaryDirectory site;
    DocumentTrust trust{site.file("www"), {"http://127.0.0.1:8080", "https://till.local/"}};
};

TEST_F(DocumentTrustTest, DocumentsByAddressAndOrigin) {
    const struct {
        std::string url;
        std::string origin;
        bool trusted;
    } cases[] = {
        {fileUrl("www/index.html"), "null", true},
        {fileUrl("www/sub/page.html?x=1#top"), "null", true},
        {fileUrl("www/sub/../index.html"), "null", true},
        {fileUrl("www-other/index.html"), "null", false}, // a prefix of the name is not the folder
        {fileUrl("outside.html"), "null", false},
        {fileUrl("www/linked-out.html"), "null", false}, // a link out of the folder
        {fileUrl("linked-in.html"), "null", true},       // a link into it names a till file
        {fileUrl("www/missing.html"), "null", false},
        {"http://127.0.0.1:8080/page.html", "http://127.0.0.1:8080", true},
        {"https://till.local/a", "https://TILL.local", true},
        {"http://127.0.0.1:8080/page.html", "null", false}, // sandboxed
        {"http://127.0.0.1:8081/page.html", "http://127.0.0.1:8081", false},
        {"about:blank", "http://127.0.0.1:8080", false},
        {"about:srcdoc", "null", false},
        {"data:text/html,x", "null", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trust.isTrusted(c.url, c.origin), c.trusted) << c.url << " " << c.origin;
}

TEST_F(DocumentTrustTest, TillAddresses) {
    const struct {
        std::string url;
        bool till;
    } cases[] = {
        {fileUrl("www/index.html"), true},
        {fileUrl("outside.html"), false},
        {fileUrl("www/linked-out.html"), false},
        {"http://127.0.0.1:8080/x?y", true},
        {"http://user@127.0.0.1:8080/x", true},
        {"http://127.0.0.1:8080.evil.example/x", false},
        {"http://127.0.0.1/x", false},
        {"https://till.local", true},
        {"blob:http://127.0.0.1:8080/0f1e", true},
        {"blob:http://evil.example/0f1e", false},
        {"blob:null/0f1e", true}, // made by a till file: document
        {"data:text/plain,x", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trust.isTillAddress(c.url), c.till) << c.url;
}

} // namespace
} // namespace kovra
