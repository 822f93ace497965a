#pragma once
// The maker's web page, opened from the main window's Help menu and the about box: asked about once a run,
// then handed to the desktop's web browser.

#include <QString>
#include <QUrl>

#include <functional>

// The maker's web host.
inline constexpr char kWebHost[] = "www.qvstockwright.example";

// Opens a web address; the desktop's URL handler by default, replaced by tests.
extern std::function<bool(const QUrl &)> UrlOpener;

// The address of a host's home page.
QUrl WebPageUrl(const QString &host);

// Unless the question was confirmed in this run already, asks it ("Internet Web Site"); on OK remembers that in
// WebPageConfirmed and opens the maker's page. Returns whether the page was opened.
bool OpenMakersWebPage();
