#pragma once

#include "platform/network/NetworkInterfaces.h"

namespace kovra {

class GetifaddrsInterfaces final : public NetworkInterfaces {
public:
    // It holds no state, so the process needs only this one.
    static GetifaddrsInterfaces& shared();
    std::optional<std::vector<Ipv4InterfaceRow>> ipv4Rows() override;
};

} // namespace kovra
