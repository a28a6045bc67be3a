#pragma once

#include "till/jobs/PrintTask.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Reads print task documents: JSON whose root is one task object or an array
// of them. The text is read in the printer's code page, so the string values
// are already printer bytes.
//
// A malformed part is left out with one diagnostic line and the rest is
// kept: a task object without its string members printerName, ipaddress and
// printerModel, with a member of the wrong type, a printerWidth wider than
// any printer's line (TextPadding::maxLineWidth) or nested absurdly deep is
// left out whole; an item without a string `content`, with a `para` that does
// not hold paraLen integers, or with a member of the wrong type is left out
// alone. Missing integer members read as 0; of a paraLen above the five
// parameter slots only five entries are read.
class PrintTaskDocument {
public:
    // The UTF-16 text of the page in the printer's code page, ready to parse.
    static std::string toAnsiJson(std::u16string_view document);

    // The task objects of the document, in order; none when it is not JSON.
    static std::vector<PrintTask> parse(std::string_view ansiJson);
};

} // namespace kovra
