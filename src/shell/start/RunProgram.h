#pragma once
// The outside programs QVNStock starts: the local database server, the two data conversion programs and the
// desktop's calculator. Each shows its own message when the program cannot be started; the server's start also
// learns whether the server came up, since the process alone starting says nothing about that.

#include <QString>
#include <QStringList>

// The server program started by StartLocalServer and its arguments. An empty path means "qvnserver" beside
// the QVNStock executable.
extern QString LocalServerProgram;
extern QStringList LocalServerArguments;
// How long StartLocalServer waits, at most, to learn whether the server came up (5000 ms). A server that says
// nothing in that time is taken as still starting, never as failed: a loaded machine may be that slow.
extern int LocalServerWaitMs;

// The workstation's setting of the server program: key "Program" of section [LocalServer] in the window
// position file "QVNStock.INI" of the uls folder (a server installed elsewhere than beside this program). An
// absent key or file leaves LocalServerProgram as it is.
void LoadLocalServerSetting(const QString &iniPath);

// The programs each routine would start (for the Tools menu, tests and messages).
QString localServerProgramPath();
QString singleUserConversionPath();  // "QV5Convert" beside the executable
QString tallywrightConversionPath(); // "TLPro4Convert" beside the executable
// The desktop calculators tried, in order.
QStringList calculatorCandidates();
// The calculators of calculatorCandidates() that exist, in order, looked for in searchPaths (empty: PATH).
QStringList findCalculators(const QStringList &searchPaths = QStringList());

// What became of the local server's start.
struct LocalServerOutcome {
    enum class State {
        NotFound,      // the program could not be started; "Server not found." was shown
        Serving,       // the server serves its data folder and takes connections
        StillStarting, // the server said nothing within LocalServerWaitMs and still runs
        Ended,         // the server ended without serving
    };
    State state = State::NotFound;
    QString reason; // Ended: the server's own reason, or that it gave none
};

// Starts the server program with LocalServerArguments and a start report, and waits (at most LocalServerWaitMs)
// until the server says that it serves or why it did not start, or ends without a word.
LocalServerOutcome StartLocalServer();

// Each returns whether the program started; on failure its message has been shown.
bool RunSingleUserConversion();  // "Stockwright Conversion Utility not found."
bool RunTallywrightConversion(); // "Tallywright 4 Conversion Utility not found."
bool RunCalculator();            // "Windows Calculator not found."
