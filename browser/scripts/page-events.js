// The till's page events, run in the bridge's own script world: evaluates to
// a function that, given the bridge's two reporting functions, reports
// whether the focus went to a field the user can type into (only for focus
// changes of the user agent's own, not events the page dispatches) and the
// document's unload. Needs editable-field.js first.
(function (reportFocus, reportRelease) {
    document.addEventListener('focusin', function (event) {
        if (event.isTrusted)
            reportFocus(kovraIsEditableField(event.target));
    }, true);
    document.addEventListener('focusout', function (event) {
        if (event.isTrusted && !event.relatedTarget)
            reportFocus(false);
    }, true);
    window.addEventListener('unload', function () { reportRelease(); });
})
