#pragma once

#include "browser/ProcessCommandLine.h"
#include "till/shell/InstallLayout.h"

#include <optional>

namespace kovra {

// The switches that look at the till or decide on its tickets without
// starting it: --doctor [--json], --journal, --journal-print ID...,
// --journal-discard ID.... They work in the folder the till would work in
// (--working-dir honoured), and never create it. Nothing (no value) when the
// command line asks for none of them.
std::optional<int> runTillCommandLineTool(const ProcessCommandLine& commandLine, const InstallLayout& layout,
                                          const std::string& tillPage);

} // namespace kovra
