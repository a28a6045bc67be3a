// The document's origin as a string, or '' when it cannot be read. Run in the
// bridge's own script world, where the page's replacement of self.origin is
// not seen.
(function () {
    try {
        return String(self.origin);
    } catch (e) {
        return '';
    }
})()
