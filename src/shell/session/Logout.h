#pragma once
// The end of a session at a regular exit: the user's row marked logged out, and the database closed.

#include <QString>

class TDataModule1;

// Marks the user's row (index "plog", the trimmed login id) logged out: `plogged` "N", `sid` "0". A row that is
// gone meanwhile changes nothing. A failure of the server is thrown as the engine's error.
void WriteLogoutStamp(TDataModule1 &dm, const QString &loginId);

// Closes every table, the database, and the connection manager's transport. A failure of the server is thrown
// as the engine's error.
void CloseDatabase(TDataModule1 &dm);
