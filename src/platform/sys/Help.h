#pragma once
// The program's help buttons and menu items. No help files are installed with this program, so a help request
// tells the user so and names the topic that was asked for.

#include <QString>

namespace qvn::sys {

// Shows the help topic of the keyword ("Date Selection Calendar", "Find/Search Records", ...).
void ShowHelpTopic(const QString &keyword);

// The message a help request shows; an empty keyword asks for the contents.
QString HelpNotInstalledText(const QString &keyword);

} // namespace qvn::sys
