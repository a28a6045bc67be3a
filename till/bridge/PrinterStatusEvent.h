#pragma once

#include "till/print-tasks/PrinterHealthReport.h"

#include <jsc/jsc.h>

namespace kovra {

// The till page's own news of a printer: a cancelable "kovraprinterstatus"
// CustomEvent on its window, detail {printer, online, reasons, waiting}.
namespace PrinterStatusEvent {

inline constexpr char eventName[] = "kovraprinterstatus";

// Dispatches the event in the given context (the bridge's world of the till
// page's main frame, whose CustomEvent and dispatchEvent the page cannot
// replace; listeners of every world receive it). True when a listener
// called preventDefault().
bool dispatch(JSCContext* context, const PrinterHealthReport& report);

} // namespace PrinterStatusEvent

} // namespace kovra
