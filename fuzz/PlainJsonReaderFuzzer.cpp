// The quick JSON reader against the general one: whatever text it reads, it
// must read event for event as the general reader does.
#include "tests/fixtures/JsonEventLog.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto plain = kovra::test::plainJsonEvents(text)) {
        if (plain != kovra::test::generalJsonEvents(text))
            std::abort();
    }
    return 0;
}
