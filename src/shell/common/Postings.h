#pragma once
// Postings of this workstation do not nest: a posting lets window messages run while it works, so the commands
// that post (new, edit and delete of documents, and payments) stay held back while one is open. A posting holds
// a PostingScope from its first question to its last message; the commands ask PostingIsOpen first.
//
// A posting also hides the main window's aging chart and clears its second status panel, which would no longer
// show what is stored. The main window puts its own routine into HideAgingChart; no other window knows it.

#include <functional>

bool PostingIsOpen();

class PostingScope {
public:
    PostingScope();
    ~PostingScope();
    PostingScope(const PostingScope &) = delete;
    PostingScope &operator=(const PostingScope &) = delete;
};

// Set by the main window: hides its aging chart when it is shown and empties its second status panel.
extern std::function<void()> HideAgingChart;
// Calls HideAgingChart when there is one.
void HideAgingChartForPosting();
