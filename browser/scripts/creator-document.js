// The address and origin of the nearest document up the parent/opener chain
// that has an address of its own, as "URL\nORIGIN"; '' when there is none or
// it cannot be reached. Run in the bridge's own script world, where the
// page's replacements of window properties (origin, opener, parent) are not
// seen.
(function () {
    try {
        var w = window;
        for (var depth = 0; depth < 32; ++depth) {
            var next = w.parent !== w ? w.parent : w.opener;
            if (!next)
                return '';
            var href = String(next.location.href);
            if (href !== 'about:blank' && href !== 'about:srcdoc' && href !== '')
                return href + '\n' + String(next.origin);
            w = next;
        }
    } catch (e) {
    }
    return '';
})()
