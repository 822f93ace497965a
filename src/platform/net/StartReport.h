#pragma once
// How a database server started by a workstation's program tells that program whether it came up: a small file
// the program names with the server's "--start-report" option and reads while it waits. The server writes it
// once, when it serves its data folder and takes connections or when it gives up, and never again.
//
// Not the server's output channels: the server runs on after the program that started it has ended, and a log
// line written into a pipe that nobody reads any more would end the server.
//
// The file: "serving" or "refused" on the first line, then the server's start line or its reason.

#include <QString>

#include <optional>

namespace qvn::net {

inline constexpr char StartReportOption[] = "start-report";

struct StartReport {
    bool serving = false; // the server serves its data folder and takes connections
    QString text;         // serving: the server's start line; refused: why it did not start
};

// Writes the report whole, so a reader meets all of it or nothing. False when it could not be written (the
// program that asked for it may have stopped waiting and removed the folder).
bool writeStartReport(const QString &path, const StartReport &report);

// The report at path; nothing while there is none, or when what is there is not a report.
std::optional<StartReport> readStartReport(const QString &path);

} // namespace qvn::net
