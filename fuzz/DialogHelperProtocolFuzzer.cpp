// The dialog helper's command line: any argument list (the input split at
// NUL bytes) is read without harm, and what one side writes for a dialog the
// other side reads back as the same dialog.
#include "platform/dialogs/DialogHelperProtocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace kovra;

void check(bool holds) {
    if (!holds)
        std::abort();
}

// Both argument builders return the program's own name first, as argv has it, while parse() takes
// only what follows. The list must not be empty, since its first element is erased unchecked.
std::vector<std::string> withoutProgram(std::vector<std::string> arguments) {
    arguments.erase(arguments.begin());
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    // The bound is inclusive so that an empty last argument counts: "a\0" gives "a" and "", and
    // empty input gives one empty argument. With no NUL left, end is the size and start steps past
    // it, which ends the loop.
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    // The result is dropped, as arbitrary arguments may be a request or not; only a crash or a
    // sanitizer report counts here.
    DialogHelperProtocol::parse(arguments);

    FuzzedDataProvider provider(data, size);
    const std::string caption = provider.ConsumeRandomLengthString();
    const std::string text = provider.ConsumeRandomLengthString();
    const MessageBoxButtons buttons =
        provider.ConsumeBool() ? MessageBoxButtons::YesNo : MessageBoxButtons::Ok;
    const auto box = DialogHelperProtocol::parse(
        withoutProgram(DialogHelperProtocol::messageBoxArguments("kovratill", caption, text, buttons)));
    // The optional is tested first, so a refusal of the writer's own arguments aborts just as a
    // changed field does.
    check(box && box->kind == DialogHelperRequest::Kind::MessageBox && box->caption == caption &&
          box->text == text && box->buttons == buttons);

    // Braces evaluate left to right, so the name is drawn before the pattern takes all the
    // remaining bytes.
    const FileFilter filter{provider.ConsumeRandomLengthString(), provider.ConsumeRemainingBytesAsString()};
    const auto open = DialogHelperProtocol::parse(
        withoutProgram(DialogHelperProtocol::openFileArguments("kovratill", filter)));
    check(open && open->kind == DialogHelperRequest::Kind::OpenFile && open->filter.name == filter.name &&
          open->filter.pattern == filter.pattern);
    return 0;
}
