#pragma once
// The session state: who is logged in at this workstation, set by the login when the main window is first
// shown and read by every window afterwards.

#include <QString>

extern QString LoginID;        // up to 5 characters: the user's login id, trimmed
extern QString SecurityLevel;  // up to 25 characters: the rights string; a right is granted when its digit occurs
extern QString UserID;         // 1 character: the letter put into document numbers
extern QString NoPasswordFlag; // 1 character from the company record: a password is asked only when it is "N"
extern bool LabelQueueChanged; // the label queue holds labels neither printed nor saved
extern bool WebPageConfirmed;  // the web-page question was confirmed in this run

// Today's date in the display order of the company, as the login (and the company settings) left it; the
// invoice and purchase order managers stamp new documents with it.
extern QString InvTodayDate;
extern QString POTodayDate;

// Widths of the session texts.
inline constexpr int kLoginIDWidth = 5;
inline constexpr int kSecurityLevelWidth = 25;
inline constexpr int kUserIDWidth = 1;
