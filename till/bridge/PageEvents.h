#pragma once

#include <functional>
#include <jsc/jsc.h>

namespace kovra {

// Listens, from a script world of the bridge's own that the page cannot see,
// to a document's focus moves and to its unloading.
class PageEvents {
public:
    struct Handlers {
        // The focus moved; true when the newly focused element is editable.
        std::function<void(bool editable)> focusChanged;
        // The document is going away (navigation, frame removed, window closed).
        std::function<void()> documentReleased;
    };

    // The listeners own their copy of the handlers, released with the
    // listener functions themselves: a document's last events (its unload)
    // can arrive after the page that it belonged to has been destroyed, so
    // the handlers must not point at anything that dies with the page.
    static void listen(JSCContext* isolatedContext, Handlers handlers);
    // The query functions of the page's message router: with no handler on the
    // other side, every query ends through its failure callback.
    static void installQueryFunctions(JSCContext* pageContext);
};

} // namespace kovra
