#include "till/bridge/PageEvents.h"

#include <memory>

namespace kovra {

namespace {

// Editable as the engine's focus information has it: text fields, text areas
// and content-editable elements that the user can type into.
constexpr char listenerScript[] = R"JS(
(function (reportFocus, reportRelease) {
    var textTypes = ['text', 'search', 'url', 'tel', 'email', 'password', 'number', 'date',
                     'datetime-local', 'month', 'time', 'week'];
    function isEditable(element) {
        if (!element || element.disabled || element.readOnly)
            return false;
        if (element.isContentEditable)
            return true;
        var tag = (element.tagName || '').toUpperCase();
        if (tag === 'TEXTAREA')
            return true;
        return tag === 'INPUT' && textTypes.indexOf((element.type || 'text').toLowerCase()) >= 0;
    }
    document.addEventListener('focusin', function (event) { reportFocus(isEditable(event.target)); }, true);
    document.addEventListener('focusout', function (event) {
        if (!event.relatedTarget)
            reportFocus(false);
    }, true);
    window.addEventListener('unload', function () { reportRelease(); });
})
)JS";

constexpr char queryScript[] = R"JS(
(function () {
    var lastId = 0;
    window.cefQuery = function (query) {
        if (!query || typeof query !== 'object' || typeof query.request !== 'string')
            throw new Error('Invalid arguments; expecting a single object with a request string.');
        var id = ++lastId;
        var onFailure = query.onFailure;
        if (typeof onFailure === 'function')
            setTimeout(function () { onFailure(-1, 'The query has been canceled'); }, 0);
        return id;
    };
    window.cefQueryCancel = function (id) { };
})();
)JS";

using SharedHandlers = std::shared_ptr<const PageEvents::Handlers>;

// Each listener function holds one reference to the handlers; JavaScriptCore
// drops it when the function is collected.
gpointer holdHandlers(const SharedHandlers& handlers) {
    return std::make_unique<SharedHandlers>(handlers).release();
}

void releaseHandlers(gpointer held) {
    std::unique_ptr<SharedHandlers>(static_cast<SharedHandlers*>(held));
}

void reportFocus(JSCValue* editable, SharedHandlers* handlers) {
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
    g_autoptr(JSCValue) install = jsc_context_evaluate(isolatedContext, listenerScript, -1);
    g_autoptr(JSCValue) focus =
        jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportFocus), holdHandlers(shared),
                               releaseHandlers, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    g_autoptr(JSCValue) release =
        jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportRelease), holdHandlers(shared),
                               releaseHandlers, G_TYPE_NONE, 0);
    g_autoptr(JSCValue) ignored =
        jsc_value_function_call(install, JSC_TYPE_VALUE, focus, JSC_TYPE_VALUE, release, G_TYPE_NONE);
    jsc_context_clear_exception(isolatedContext);
}

void PageEvents::installQueryFunctions(JSCContext* pageContext) {
    g_autoptr(JSCValue) ignored = jsc_context_evaluate(pageContext, queryScript, -1);
    jsc_context_clear_exception(pageContext);
}

} // namespace kovra
