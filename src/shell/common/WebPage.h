#pragma once
// The maker's web page, opened from the main window's Help menu and the about box: asked about once a run,
// then handed to the desktop's web browser.

#include "platform/sys/UrlOpener.h"

#include <QString>
#include <QUrl>

// The maker's web host.
inline constexpr char kWebHost[] = "www.qvstockwright.example";

// What the page is handed to (the desktop's URL handler; tests replace it).
using qvn::sys::UrlOpener;

// The address of a host's home page.
QUrl WebPageUrl(const QString &host);

// Unless the question was confirmed in this run already, asks it ("Internet Web Site"); on OK remembers that in
// WebPageConfirmed and opens the maker's page. Returns whether the page was opened.
bool OpenMakersWebPage();
