#pragma once
// The wait of the program while it asks the server again about a commit whose answer was lost (see
// Database::commit): when the server cannot be asked at once, the wait is called with the question (asked once more
// at each call; true once the server answered). It may ask again while the server comes back, for as long as it sees
// fit, and tell the user meanwhile, so that a server restart settles the question. Without one the server is asked
// once. One for the process: the program's window layer sets it at start.

#include <functional>

namespace qvn::db {

using InDoubtWait = std::function<void(const std::function<bool()> &askAgain)>;
void SetInDoubtWait(InDoubtWait wait);

} // namespace qvn::db
