#pragma once

#include "platform/TcpSocket.h"

#include <memory>

namespace kovra {

// Makes TCP sockets. The real one is PosixTcpNetwork; unit tests pass doubles
// that script connects and sends.
class TcpNetwork {
public:
    virtual ~TcpNetwork() = default;
    // A new IPv4 TCP socket, or nullptr when the system could not make one.
    virtual std::unique_ptr<TcpSocket> openSocket() = 0;
};

} // namespace kovra
