// The one editable-field rule of both programs, run in JavaScriptCore on
// stand-ins for DOM elements.

#include "browser/PageScripts.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace kovra {
namespace {

struct EditableCase {
    const char* element; // a JavaScript expression
    bool editable;
};

// Holds no state of its own: the JavaScript context is shared through contextWithTheRule(), and
// each case brings just an expression and the answer expected for it.
class EditableFieldRuleTest : public ::testing::TestWithParam<EditableCase> {};

// One context for the whole program, never freed: tearing a JavaScriptCore
// VM down runs library code that the sanitizer build's vptr check misreads.
JSCContext* contextWithTheRule() {
    static JSCContext* const context = [] {
        JSCContext* made = jsc_context_new();
        const std::string setup = "var Node = {ELEMENT_NODE: 1};\n" + PageScripts::text("editable-field.js");
        // Evaluated for its effect on the context's global scope; the resulting value is dropped
        // here, while the function stays callable for every later case.
        g_autoptr(JSCValue) defined = jsc_context_evaluate(made, setup.c_str(), -1);
        return made;
    }();
    return context;
}

// The expression is pasted as source text between the parentheses, so "null" is run as
// kovraIsEditableField(null) and an object literal becomes the argument itself.
bool ruleSays(const char* element) {
    JSCContext* context = contextWithTheRule();
    const std::string call = std::string("kovraIsEditableField(") + element + ")";
    g_autoptr(JSCValue) answer = jsc_context_evaluate(context, call.c_str(), -1);
    // A script that throws yields undefined, which converts to false. Without this check a broken
    // rule would pass every case that expects false.
    EXPECT_EQ(jsc_context_get_exception(context), nullptr) << element;
    return jsc_value_to_boolean(answer);
}

TEST_P(EditableFieldRuleTest, AnswersAsTheUserTypes) {
    EXPECT_EQ(ruleSays(GetParam().element), GetParam().editable) << GetParam().element;
}

// Neighbouring cases differ in one property, so a failure points at the condition behind it: a
// text input is editable, and the same input with disabled or readOnly is not. The nodeType 3 case
// claims isContentEditable and must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Elements, EditableFieldRuleTest,
    ::testing::Values(EditableCase{"{nodeType: 1, localName: 'input', type: 'text'}", true},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'password'}", true},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'number'}", true},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'search'}", true},
                      // Picked, not typed into.
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'date'}", false},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'checkbox'}", false},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'text', disabled: true}", false},
                      EditableCase{"{nodeType: 1, localName: 'input', type: 'text', readOnly: true}", false},
                      EditableCase{"{nodeType: 1, localName: 'textarea'}", true},
                      EditableCase{"{nodeType: 1, localName: 'textarea', readOnly: true}", false},
                      EditableCase{"{nodeType: 1, localName: 'div', isContentEditable: true}", true},
                      EditableCase{"{nodeType: 1, localName: 'button'}", false},
                      // A text node, and no element at all.
                      EditableCase{"{nodeType: 3, isContentEditable: true}", false},
                      EditableCase{"null", false}));

// An empty text counts as a missing script. The check does not stop at the first, so one run names
// each script that is absent.
TEST(PageScripts, EveryScriptOfTheProgramsIsCompiledIn) {
    for (const char* name : {"editable-field.js", "page-events.js", "query-functions.js",
                             "creator-document.js", "document-origin.js", "desk-focus-report.js"})
        EXPECT_FALSE(PageScripts::text(name).empty()) << name;
}

} // namespace
} // namespace kovra
