// Whether the document is sandboxed, as true or false. Run in the bridge's own
// script world. A sandbox without allow-same-origin gives the document an
// opaque origin, which may not open storage; one with it is told by the
// frame element's attribute, where the parent is reachable.
(function () {
    try {
        void window.localStorage;
    } catch (e) {
        return true;
    }
    try {
        var element = window.frameElement;
        return !!(element && element.hasAttribute('sandbox'));
    } catch (e) {
        return true;
    }
})()
