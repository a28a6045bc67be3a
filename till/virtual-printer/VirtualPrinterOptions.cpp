/*
 * Turns the command line into a VirtualPrinterOptions, starting from the defaults. The parser loop
 * separates each name from its value, in either the "--name=value" or the "--name value" form, and
 * apply() checks the value and writes it to its field. The first argument that fails ends the
 * parse with a reason in `error`; a later repeat of an option overwrites the earlier one.
 */
#include "till/virtual-printer/VirtualPrinterOptions.h"

#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/TicketFolder.h"

#include <charconv>

namespace kovra::vprinter {

namespace {

std::optional<unsigned long> positiveNumber(const std::string& text) {
    unsigned long value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops before the x, "-5" and "" give no number, and a
    // value too large for the type is reported as a problem. Zero is refused too.
    if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

// One option and its value; false with `error` set when the value is wrong.
bool apply(VirtualPrinterOptions& options, const std::string& name, const std::string& value,
           std::string& error) {
    // Giving --http is what fills the optional address, and main serves the preview only when it
    // is filled.
    if (name == "--listen" || name == "--http") {
        const auto address = parseListenAddress(value);
        if (!address) {
            error = name + " wants ADDRESS:PORT, not " + value;
            return false;
        }
        (name == "--listen" ? options.listen : options.http.emplace()) = *address;
        return true;
    }
    if (name == "--out") {
        options.folder = value;
        if (value.empty())
            error = "--out wants a folder";
        return !value.empty();
    }
    if (name == "--width") {
        if (value != "576" && value != "384") {
            error = "--width is 576 (80 mm paper) or 384 (58 mm paper)";
            return false;
        }
        options.paperDots = value == "576" ? 576 : 384;
        return true;
    }
    if (name == "--paper" || name == "--cover" || name == "--online") {
        const bool known = name == "--paper"   ? setPaper(options.state, value)
                           : name == "--cover" ? setCover(options.state, value)
                                               : setOnline(options.state, value);
        if (!known)
            error = "--paper is ok, near-end or out; --cover open or closed; --online 1 or 0, not " + value;
        return known;
    }
    // Parsed once for all the numeric options below. A bad or out-of-range number fails its
    // option's condition and falls through to the message at the end, so "--idle-seconds 3601" is
    // reported just as an unknown name is.
    const auto number = positiveNumber(value);
    constexpr unsigned long megabyte = 1024 * 1024;
    if (name == "--idle-seconds" && number && *number <= 3600) {
        options.limits.idleTimeout = std::chrono::seconds(*number);
        return true;
    }
    if (name == "--max-seconds" && number && *number <= 3600) {
        options.limits.connectionTime = std::chrono::seconds(*number);
        return true;
    }
    if (name == "--max-bytes" && number && *number <= 256 * megabyte) {
        options.limits.maxTicketBytes = *number;
        return true;
    }
    if (name == "--keep-tickets" && number && *number <= TicketFolder::maxTicketNumber) {
        options.retention.maxTickets = *number;
        return true;
    }
    // The bound is on the number of megabytes: 1024 * 1024 of them are 1 TiB. A value of 512
    // becomes 536870912 bytes.
    if (name == "--keep-megabytes" && number && *number <= 1024 * 1024) {
        options.retention.maxBytes = *number * megabyte;
        return true;
    }
    if (name == "--min-free-megabytes" && number && *number <= 1024 * 1024) {
        options.retention.minFreeBytes = *number * megabyte;
        return true;
    }
    if (name == "--reset-after-bytes" && number && *number <= 256 * megabyte) {
        options.faults.resetAfterBytes = *number;
        return true;
    }
    if (name == "--reset-times" && number && *number <= 1000000) {
        options.faults.resetTimes = *number;
        return true;
    }
    error = "unknown option or bad value: " + name + " " + value;
    return false;
}

} // namespace

std::optional<VirtualPrinterOptions> parseVirtualPrinterOptions(const std::vector<std::string>& arguments,
                                                                std::string& error) {
    VirtualPrinterOptions options;
    // Loopback by default, so other machines can connect only when --listen names another address.
    options.listen = *parseListenAddress("127.0.0.1:9100");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Splits at the first equals sign, so "--out=/a=b" gives the folder "/a=b". "--out=" gives
        // an empty value rather than a missing one, and apply() refuses it.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // The one option without a value; "--single-session=1" goes on to apply() and is refused
        // there.
        if (name == "--single-session" && !value) {
            options.faults.singleSession = true;
            continue;
        }
        if (!value && i + 1 >= arguments.size()) {
            error = name + " wants a value";
            return std::nullopt;
        }
        // The next argument is consumed only when no value came with the name; the check above
        // makes sure that there is one.
        if (!apply(options, name, value ? *value : arguments[++i], error))
            return std::nullopt;
    }
    if (options.folder.empty()) {
        error = "--out DIR is required";
        return std::nullopt;
    }
    return options;
}

} // namespace kovra::vprinter
