// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/admission.h"

#include "build_info.h"

// Keeps a total and a count for each address under one mutex, so that no other thread comes
// between a check and its increment. admit raises both counts or neither, and each admission needs
// one release with the same address text, which lowers both.
Admission::Admission(std::size_t maxViewers, std::size_t perAddress)
    : maxViewers_(maxViewers), perAddress_(perAddress) {}

std::optional<std::string> Admission::admit(const std::string& address) {
    const std::string program(SERVE_PROGRAM);
    const std::scoped_lock lock(mutex_);
    if (viewers_ >= maxViewers_) {
        return program + ": busy, " + std::to_string(viewers_) +
               " viewers are watching; try again later";
    }
    std::size_t& fromAddress = byAddress_[address];
    if (fromAddress >= perAddress_) {
        // The lookup above made an entry of 0 for a new address; with a limit of 0 it would stay
        // behind, one for each address refused.
        if (fromAddress == 0) {
            byAddress_.erase(address);
        }
        return program + ": too many viewers from your address; try again later";
    }
    ++fromAddress;
    ++viewers_;
    return std::nullopt;
}

void Admission::release(const std::string& address) {
    const std::scoped_lock lock(mutex_);
    const auto found = byAddress_.find(address);
    // An address that is not counted leaves the total alone too, so viewers_ cannot wrap below
    // zero.
    if (found == byAddress_.end()) {
        return;
    }
    if (--found->second == 0) {
        byAddress_.erase(found);
    }
    --viewers_;
}
