#pragma once

// A bench's command line, read by one piece of code for every bench, its usage printed from the same data.
//
// A bench reads its arguments here before it makes anything: "--help" or "-h" prints the usage, and an option the
// bench does not take, an option without its value or an argument too many is refused, each ending the program at
// once with no folder, table or server made. Anything starting with "-" is an option, so a mistyped one is never
// taken for a folder to fill.
//
// A bench adopts it in its main():
//
//   const BenchUsage kUsage{
//       .measures = "What the bench measures, in a few lines.",
//       .options = {kServerOption},   // the options it takes, if any
//       .operand = kTablesFolder,     // the one argument it takes that is no option, if any
//   };
//
//   int main(int argc, char *argv[])
//   {
//       QCoreApplication app(argc, argv);
//       const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
//       if (line.exitCode)
//           return *line.exitCode;
//       ... line.value("--option", fallback), line.operand
//   }
//
// or, a bench that starts qvnserver, serverBenchArguments(kUsage, app.arguments(), ...) and its line.exitCode. The
// quick mode and the exit codes are the same for every bench; the usage states them.
//
// A bench that draws reads benchArguments(argc, argv) before it makes its QGuiApplication or QApplication: that one
// cannot be made at all without a display (unless QT_QPA_PLATFORM names another platform), and the usage or a
// refusal needs none.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace qvn::bench {

// Exit codes of every bench.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1; // the run failed, or (where the usage says so) a full run missed a target
inline constexpr int kExitWrongCommandLine = 2;

// An option a bench takes.
struct BenchOption {
    const char *name = "";       // "--server"
    const char *value = nullptr; // what its value is, "qvnserver program"; nullptr: it takes none
    const char *what = "";       // what it does, for the usage
};

// The one argument a bench takes that is no option.
struct BenchOperand {
    const char *name = nullptr; // "folder"; nullptr: the bench takes none
    const char *what = "";
};

// What a bench's usage says: what it measures, and what its command line takes.
struct BenchUsage {
    const char *measures = "";
    QList<BenchOption> options{};
    BenchOperand operand{};
    // A full run that misses a target ends with kExitFailed; otherwise the figures say it and the run ends with
    // kExitDone.
    bool missedTargetFails = false;
};

// The qvnserver a bench measures, the one built with it unless given.
inline constexpr BenchOption kServerOption{"--server", "qvnserver program",
                                           "the qvnserver measured (default: the one built with the bench)"};
// The folder of a bench whose tables stay there for the next run.
inline constexpr BenchOperand kTablesFolder{
    "folder", "where the tables are made (default: a temporary folder, removed at the end); tables there from an "
              "earlier run are used as they are"};

// The command line as read.
struct BenchCommandLine {
    // Set when the bench is to end at once with this code: kExitDone once the usage is printed, kExitWrongCommandLine
    // once the refusal is (on stderr, with the hint of --help).
    std::optional<int> exitCode;
    QHash<QString, QString> values; // the options given, by name (a value-less option's value is empty)
    QString operand;                // empty when none is given

    bool isSet(const QString &option) const { return values.contains(option); }
    QString value(const QString &option, const QString &fallback) const { return values.value(option, fallback); }
};

// The command line as QCoreApplication::arguments() gives it (the program first), for a bench that reads it before
// any application is made.
QStringList benchArguments(int argc, char **argv);
// Reads arguments (QCoreApplication::arguments(): the program first) by usage, printing the usage or the refusal.
BenchCommandLine readBenchCommandLine(const BenchUsage &usage, const QStringList &arguments);
// What --help prints for program.
QString benchUsageText(const QString &program, const BenchUsage &usage);

// The folder the bench works in: given when not empty (made if missing), else a fresh temporary folder kept alive by
// temp.
QString benchFolder(const QString &given, std::unique_ptr<QTemporaryDir> &temp);

// The command line of a bench that starts qvnserver, its usage taking kServerOption and an operand folder.
struct ServerBenchArguments {
    BenchCommandLine line; // its exitCode set: the bench ends at once with it, and nothing else is set
    QString program;       // kServerOption's, or the default
    QString folder;        // as benchFolder makes it
    std::unique_ptr<QTemporaryDir> temp;
};
ServerBenchArguments serverBenchArguments(const BenchUsage &usage, const QStringList &arguments,
                                          const QString &defaultProgram);

} // namespace qvn::bench
