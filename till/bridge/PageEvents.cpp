/*
 * Runs the bridge's scripts in a JavaScriptCore context and joins them to C++ handlers. Listening
 * evaluates two scripts, wraps two callbacks as script functions and passes both to the function
 * that the second script yields. Later calls from script reach the shared handlers through a
 * heap-held reference.
 */
#include "till/bridge/PageEvents.h"

#include "browser/PageScripts.h"

#include <memory>

namespace kovra {

namespace {

JSCValue* evaluate(JSCContext* context, const std::string& script) {
    return jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
}

using SharedHandlers = std::shared_ptr<const PageEvents::Handlers>;

// Each listener function holds one reference to the handlers; JavaScriptCore
// drops it when the function is collected.
gpointer holdHandlers(const SharedHandlers& handlers) {
    // JavaScriptCore carries only a raw pointer, so the shared_ptr itself is copied to the heap;
    // releaseHandlers must take it back.
    return std::make_unique<SharedHandlers>(handlers).release();
}

void releaseHandlers(gpointer held) {
    // The temporary unique_ptr dies with this statement and drops one reference; the handlers go
    // with the last one.
    std::unique_ptr<SharedHandlers>(static_cast<SharedHandlers*>(held));
}

void reportFocus(JSCValue* editable, SharedHandlers* handlers) {
    // Calling an empty std::function would throw, so an unset handler is skipped.
    if ((*handlers)->focusChanged)
        (*handlers)->focusChanged(jsc_value_to_boolean(editable));
}

void reportRelease(SharedHandlers* handlers) {
    if ((*handlers)->documentReleased)
        (*handlers)->documentReleased();
}

} // namespace

void PageEvents::listen(JSCContext* isolatedContext, Handlers handlers) {
    const auto shared = std::make_shared<const Handlers>(std::move(handlers));
    // The editable-field rule defines a global of the bridge's world, which
    // the listener script then calls.
    g_autoptr(JSCValue) rule = evaluate(isolatedContext, PageScripts::text("editable-field.js"));
    g_autoptr(JSCValue) install = evaluate(isolatedContext, PageScripts::text("page-events.js"));
    g_autoptr(JSCValue) focus =
        jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportFocus), holdHandlers(shared),
                               releaseHandlers, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    g_autoptr(JSCValue) release =
        jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportRelease), holdHandlers(shared),
                               releaseHandlers, G_TYPE_NONE, 0);
    // The order matters: the script receives the focus function first and the release function
    // second.
    g_autoptr(JSCValue) ignored =
        jsc_value_function_call(install, JSC_TYPE_VALUE, focus, JSC_TYPE_VALUE, release, G_TYPE_NONE);
    // Drops an exception left by either script or by the call, so that it does not stay pending in
    // the context.
    jsc_context_clear_exception(isolatedContext);
}

void PageEvents::installQueryFunctions(JSCContext* pageContext) {
    g_autoptr(JSCValue) ignored = evaluate(pageContext, PageScripts::text("query-functions.js"));
    jsc_context_clear_exception(pageContext);
}

} // namespace kovra
