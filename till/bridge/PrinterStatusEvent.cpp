/*
 * Tells a page about a printer by building a CustomEvent and dispatching it on the context's
 * global object. The report becomes the detail object, which goes into the event's init object
 * beside the cancelable flag. The boolean from dispatchEvent is then inverted into the caller's
 * answer.
 */
#include "till/bridge/PrinterStatusEvent.h"

#include <vector>

namespace kovra::PrinterStatusEvent {

namespace {

// Built from JavaScriptCore values, never from script text: the printer's
// name comes from a profile or the page and may hold anything.
JSCValue* detailOf(JSCContext* context, const PrinterHealthReport& report) {
    // Not a g_autoptr like the values below, because this reference is handed to the caller, who
    // releases it.
    JSCValue* detail = jsc_value_new_object(context, nullptr, nullptr);
    g_autoptr(JSCValue) printer = jsc_value_new_string(context, report.printer.c_str());
    g_autoptr(JSCValue) online = jsc_value_new_boolean(context, report.condition.online);
    std::vector<const char*> keywords;
    // The loop must go by reference: the pointers borrow the report's own strings, and copies
    // would die with each turn.
    for (const std::string& reason : report.condition.reasons)
        keywords.push_back(reason.c_str());
    // The array is read up to a null pointer; with no reasons the null stands alone and the page
    // gets an empty array.
    keywords.push_back(nullptr);
    g_autoptr(JSCValue) reasons = jsc_value_new_array_from_strv(context, keywords.data());
    g_autoptr(JSCValue) waiting = jsc_value_new_number(context, report.waiting);
    jsc_value_object_set_property(detail, "printer", printer);
    jsc_value_object_set_property(detail, "online", online);
    jsc_value_object_set_property(detail, "reasons", reasons);
    jsc_value_object_set_property(detail, "waiting", waiting);
    return detail;
}

} // namespace

bool dispatch(JSCContext* context, const PrinterHealthReport& report) {
    g_autoptr(JSCValue) detail = detailOf(context, report);
    g_autoptr(JSCValue) init = jsc_value_new_object(context, nullptr, nullptr);
    g_autoptr(JSCValue) cancelable = jsc_value_new_boolean(context, TRUE);
    jsc_value_object_set_property(init, "detail", detail);
    jsc_value_object_set_property(init, "cancelable", cancelable);
    g_autoptr(JSCValue) constructor = jsc_context_get_value(context, "CustomEvent");
    g_autoptr(JSCValue) event =
        jsc_value_constructor_call(constructor, G_TYPE_STRING, eventName, JSC_TYPE_VALUE, init, G_TYPE_NONE);
    g_autoptr(JSCValue) window = jsc_context_get_global_object(context);
    g_autoptr(JSCValue) notCancelled =
        jsc_value_object_invoke_method(window, "dispatchEvent", JSC_TYPE_VALUE, event, G_TYPE_NONE);
    // dispatchEvent returns false when a listener cancelled. A missing or non-boolean result
    // counts as not cancelled.
    const bool cancelled =
        notCancelled && jsc_value_is_boolean(notCancelled) && !jsc_value_to_boolean(notCancelled);
    // Clears what a failed call may have left, so it does not stay pending in the context.
    jsc_context_clear_exception(context);
    return cancelled;
}

} // namespace kovra::PrinterStatusEvent
