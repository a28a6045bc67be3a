#include "till/bridge/JscFunctionBinding.h"

#include "till/bridge/TillDevices.h"

#include <memory>

namespace kovra {

namespace {

struct BoundFunction {
    const FunctionRow* row;
    std::unique_ptr<DeviceFunction> handler;
};

JsArgument argumentFrom(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        JsArgument argument{std::string(text ? text : "")};
        g_free(text);
        return argument;
    }
    if (jsc_value_is_number(value))
        return {jsc_value_to_double(value)};
    if (jsc_value_is_boolean(value))
        return {jsc_value_to_boolean(value) != FALSE};
    return {JsArgument::Other{}};
}

JSCValue* callBoundFunction(GPtrArray* values, BoundFunction* bound) {
    JSCContext* context = jsc_context_get_current();
    const DeviceResult result =
        callDeviceFunction(*bound->row, *bound->handler, JscFunctionBinding::argumentsFrom(values));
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
                std::vector<const char*> items;
                for (const std::string& item : value)
                    items.push_back(item.c_str());
                items.push_back(nullptr);
                return jsc_value_new_array_from_strv(context, items.data());
            } else {
                return jsc_value_new_undefined(context);
            }
        },
        result.value());
}

void JscFunctionBinding::installAll(JSCContext* context, TillDevices& devices) {
    for (const FunctionRow& row : functionTable()) {
        auto* bound = new BoundFunction{&row, row.create(devices)};
        const std::string name(row.name);
        JSCValue* function = jsc_value_new_function_variadic(
            context, name.c_str(), G_CALLBACK(callBoundFunction), bound,
            [](gpointer data) { delete static_cast<BoundFunction*>(data); }, JSC_TYPE_VALUE);
        jsc_context_set_value(context, name.c_str(), function);
        g_object_unref(function);
    }
}

} // namespace kovra
