#pragma once
// The outside programs QVNStock starts: the local database server, the two data conversion programs and the
// desktop's calculator. Each shows its own message when the program cannot be started.

#include <QString>
#include <QStringList>

// The server program started by StartLocalServer and its arguments. An empty path means "qvnserver" beside
// the QVNStock executable.
extern QString LocalServerProgram;
extern QStringList LocalServerArguments;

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

// Each returns whether the program started; on failure its message has been shown.
bool StartLocalServer();         // "Server not found."
bool RunSingleUserConversion();  // "Stockwright Conversion Utility not found."
bool RunTallywrightConversion(); // "Tallywright 4 Conversion Utility not found."
bool RunCalculator();            // "Windows Calculator not found."
