#pragma once
// Waiting for something another thread or process does, with the event loop running meanwhile.

#include <functional>

namespace qvn::test {

// Waits (at most timeoutMs) until the condition holds; false when it never did.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace qvn::test
