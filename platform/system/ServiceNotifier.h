#pragma once

#include <chrono>
#include <optional>

namespace kovra {

// What a program run as a service tells the service manager that started it
// about its own state. Without a service manager every call does nothing.
class ServiceNotifier {
public:
    virtual ~ServiceNotifier() = default;
    // Start-up is over: the program does what it is there for.
    virtual void ready() = 0;
    // The program is still alive; the manager kills it when these stop.
    virtual void watchdogPing() = 0;
    // The program is ending by itself.
    virtual void stopping() = 0;
    // Whether a service manager started this process and listens.
    virtual bool hasManager() const = 0;
    // How long the manager waits for a ping before it kills the program;
    // nothing when it does not watch this process.
    virtual std::optional<std::chrono::microseconds> watchdogTimeout() const = 0;
};

} // namespace kovra
