/*
 * Connects JavaScriptCore to the function table. installAll gives a context one function per row;
 * when the page calls one, callBoundFunction converts the arguments, runs the row through
 * callDeviceFunction and converts the result back. The devices are shared by all bindings and must
 * outlive them.
 */
#include "till/bridge/JscFunctionBinding.h"

#include "till/bridge/TillDevices.h"

#include <memory>
#include <vector>

namespace kovra {

namespace {

// What each window function is bound to: its row, the process's devices and
// the page whose document got it. JavaScriptCore frees it with the function.
struct BoundFunction {
    // Points into the static function table, so it stays valid however long the page keeps the
    // function.
    const FunctionRow* row;
    TillDevices* devices;
    PageId page;
};

// An unsupported value still fills its position: for (null, 5) the count is 2 and the 5 stays at
// index 1.
JsArgument argumentFrom(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        // The engine returns an allocated copy, freed here once the std::string has its own.
        g_autofree char* text = jsc_value_to_string(value);
        return {std::string(text ? text : "")};
    }
    if (jsc_value_is_number(value))
        return {jsc_value_to_double(value)};
    if (jsc_value_is_boolean(value))
        return {jsc_value_to_boolean(value) != FALSE};
    return {JsArgument::Other{}};
}

JSCValue* callBoundFunction(GPtrArray* values, const BoundFunction* bound) {
    // The engine has a current context only during a callback, so the result is built in the
    // context that made this call.
    JSCContext* context = jsc_context_get_current();
    const DeviceResult result = callDeviceFunction(*bound->row, *bound->devices,
                                                   JscFunctionBinding::argumentsFrom(values), bound->page);
    return JscFunctionBinding::toJavaScript(context, result);
}

} // namespace

DeviceArguments JscFunctionBinding::argumentsFrom(GPtrArray* values) {
    std::vector<JsArgument> arguments;
    if (values) {
        arguments.reserve(values->len);
        for (guint i = 0; i < values->len; ++i)
            arguments.push_back(argumentFrom(JSC_VALUE(g_ptr_array_index(values, i))));
    }
    return DeviceArguments(std::move(arguments));
}

JSCValue* JscFunctionBinding::toJavaScript(JSCContext* context, const DeviceResult& result) {
    return std::visit(
        [context](const auto& value) -> JSCValue* {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) {
                return jsc_value_new_boolean(context, value);
            } else if constexpr (std::is_same_v<Value, std::int32_t>) {
                return jsc_value_new_number(context, value);
            } else if constexpr (std::is_same_v<Value, std::string>) {
                return jsc_value_new_string(context, value.c_str());
            } else if constexpr (std::is_same_v<Value, DeviceResult::Strings>) {
                // These pointers borrow from the result's strings, which outlive the call below.
                std::vector<const char*> items;
                for (const std::string& item : value)
                    items.push_back(item.c_str());
                // The array's end is marked by a null pointer; an empty list is just that null and
                // gives an empty array.
                items.push_back(nullptr);
                return jsc_value_new_array_from_strv(context, items.data());
            } else {
                return jsc_value_new_undefined(context);
            }
        },
        result.value());
}

void JscFunctionBinding::installAll(JSCContext* context, TillDevices& devices, PageId page) {
    for (const FunctionRow& row : functionTable()) {
        const std::string name(row.name);
        auto bound = std::make_unique<BoundFunction>(BoundFunction{&row, &devices, page});
        // Variadic, so the callback gets every argument in one array and the row's count rule sees
        // the real number. The released binding belongs to the function from here on, and the
        // lambda deletes it.
        g_autoptr(JSCValue) function = jsc_value_new_function_variadic(
            context, name.c_str(), G_CALLBACK(callBoundFunction), bound.release(),
            [](gpointer held) { std::unique_ptr<BoundFunction>(static_cast<BoundFunction*>(held)); },
            JSC_TYPE_VALUE);
        jsc_context_set_value(context, name.c_str(), function);
    }
}

} // namespace kovra
