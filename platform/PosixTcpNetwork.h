#pragma once

#include "platform/TcpNetwork.h"

namespace kovra {

class PosixTcpNetwork final : public TcpNetwork {
public:
    // It holds no state, so the process needs only this one.
    static PosixTcpNetwork& shared();
    std::unique_ptr<TcpSocket> openSocket() override;
};

} // namespace kovra
