#pragma once
// What an editor does after its posting failed: what was typed comes back in it whenever nothing of the posting was
// stored or it may or may not have been (the message says which), so that nothing typed is lost to a broken link
// or a counter without a number.

#include <exception>

// Whether what was typed for a failed posting comes back in its editor: nothing of it was stored (the link to the
// server broke before the commit, or the server, asked again, had not stored it, or a counter held no number), or
// it may or may not have been stored (the server could not be asked).
bool KeepsTyped(const std::exception &e);
// KeepsTyped's error shown in the standard error box, and true returned; any other error is left to the caller:
// false.
bool ShowIfKeepsTyped(const std::exception &e);
