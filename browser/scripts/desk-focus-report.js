// The back-office browser's focus reports, run in its own script world in
// every frame after editable-field.js. Reports "editable" and "other" as the
// focus moves; "other" when a new page starts in the top frame, whose fields
// are all new; "reload-key" when F5 reaches a page outside any field, which
// happens when the focused field went away without a focusout (removed from
// the document): the UI thought the focus was still in it and let the key
// through. Only the user's own doings count: events a page dispatches itself
// are not trusted.
(function () {
    'use strict';
    function deepActiveElement() {
        let element = document.activeElement;
        while (element && element.shadowRoot && element.shadowRoot.activeElement)
            element = element.shadowRoot.activeElement;
        return element;
    }
    function report(state) {
        window.webkit.messageHandlers.kovraDeskFocus.postMessage(state);
    }
    document.addEventListener('focusin', function (event) {
        if (!event.isTrusted)
            return;
        const path = event.composedPath();
        report(kovraIsEditableField(path.length ? path[0] : event.target) ? 'editable' : 'other');
    }, true);
    document.addEventListener('focusout', function (event) {
        if (event.isTrusted)
            report('other');
    }, true);
    document.addEventListener('keydown', function (event) {
        if (event.isTrusted && event.key === 'F5' && !kovraIsEditableField(deepActiveElement()))
            report('reload-key');
    }, true);
    if (window === window.top)
        report('other');
})();
