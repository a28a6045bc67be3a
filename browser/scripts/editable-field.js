// The one rule of both programs for "the user can type here": text-like
// inputs, text areas and content-editable elements that are neither disabled
// nor read-only. Date, time, colour and range inputs are not typed into.
// Runs in the programs' own script worlds, out of the page's reach, where it
// defines one global function for the scripts that follow it.
function kovraIsEditableField(element) {
    if (!element || element.nodeType !== Node.ELEMENT_NODE)
        return false;
    if (element.localName === 'input') {
        var textTypes = ['text', 'search', 'url', 'tel', 'email', 'password', 'number'];
        return textTypes.indexOf(element.type) >= 0 && !element.disabled && !element.readOnly;
    }
    if (element.localName === 'textarea')
        return !element.disabled && !element.readOnly;
    return element.isContentEditable === true;
}
