#include "till/bridge/PageEvents.h"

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

void reportFocus(JSCValue* editable, PageEvents::Handlers* handlers) {
    if (handlers->focusChanged)
        handlers->focusChanged(jsc_value_to_boolean(editable));
}

void reportRelease(PageEvents::Handlers* handlers) {
    if (handlers->documentReleased)
        handlers->documentReleased();
}

} // namespace

void PageEvents::listen(JSCContext* isolatedContext, Handlers* handlers) {
    JSCValue* install = jsc_context_evaluate(isolatedContext, listenerScript, -1);
    JSCValue* focus = jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportFocus), handlers,
                                             nullptr, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    JSCValue* release = jsc_value_new_function(isolatedContext, nullptr, G_CALLBACK(reportRelease), handlers,
                                               nullptr, G_TYPE_NONE, 0);
    JSCValue* ignored =
        jsc_value_function_call(install, JSC_TYPE_VALUE, focus, JSC_TYPE_VALUE, release, G_TYPE_NONE);
    g_clear_object(&ignored);
    g_object_unref(release);
    g_object_unref(focus);
    g_object_unref(install);
    jsc_context_clear_exception(isolatedContext);
}

void PageEvents::installQueryFunctions(JSCContext* pageContext) {
    JSCValue* ignored = jsc_context_evaluate(pageContext, queryScript, -1);
    g_clear_object(&ignored);
    jsc_context_clear_exception(pageContext);
}

} // namespace kovra
