// The page's cefQuery and cefQueryCancel. The till answers no query: each one
// fails at once with the code and message the till's pages expect, and
// cancelling does nothing.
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
