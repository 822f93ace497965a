#pragma once
// An engine that counts what its sessions are asked to read, for tests of how many requests a look-up or a posting
// costs the server. While refusing is set, every read of `Invs` fails as one of a table file gone would.

#include "support/ForwardingEngine.h"

#include <atomic>

namespace qvn::test {

class ReadCountingEngine final : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    std::atomic<int> opens{0};
    std::atomic<int> fetches{0};
    std::atomic<int> otherReads{0};          // counts and reads of one record
    std::atomic<int> fetchesBeforeCount{-1}; // at the latest count
    std::atomic<bool> refusing{false};

    void reset();

protected:
    std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) override;
};

} // namespace qvn::test
