#pragma once

#include <string_view>

namespace kovra {

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

// A modal, system-modal message box with no owner window. Texts are UTF-8.
// show() returns only when the user has answered.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual MessageBoxAnswer show(std::string_view caption, std::string_view text,
                                  MessageBoxButtons buttons = MessageBoxButtons::Ok) = 0;
};

} // namespace kovra
