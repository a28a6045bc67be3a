#pragma once

#include "platform/text/IniFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovra::preview {

// The model profile that the till reads for a printer model: dev/NAME.ini
// from the current directory, dev/normal.ini for no name. Empty for a name
// that would leave the dev folder.
std::optional<std::string> modelProfilePath(std::string_view model);

// The paper width a model profile gives in its [paper] section
// (width=576, 384, 80mm or 58mm); 0 when it gives none of those.
int modelPaperDots(const IniFile& profile);

// "576", "80mm", "384", "58mm" as dots; 0 for anything else.
int paperDotsNamed(std::string_view width);

} // namespace kovra::preview
