#pragma once

#include "platform/network/TcpNetwork.h"

namespace kovra {

class PosixTcpNetwork final : public TcpNetwork {
public:
    // It holds no state, so the process needs only this one.
    static PosixTcpNetwork& shared();
    std::unique_ptr<TcpSocket> openSocket() override;
    std::optional<std::vector<std::uint32_t>> acceptingAddresses(std::span<const std::uint32_t> addresses,
                                                                 std::uint16_t port,
                                                                 const ConnectProbeLimits& limits) override;
};

} // namespace kovra
