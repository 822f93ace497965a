#include "shell/start/RunProgram.h"

#include "platform/files/IniFile.h"
#include "platform/sys/RunProgram.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString LocalServerProgram;
QStringList LocalServerArguments;

namespace {

QString besideExecutable(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace

void LoadLocalServerSetting(const QString &iniPath)
{
    qvn::IniFile ini(iniPath);
    if (!ini.load())
        return;
    const QString program = ini.readString(QStringLiteral("LocalServer"), QStringLiteral("Program")).trimmed();
    if (!program.isEmpty())
        LocalServerProgram = program;
}

QString localServerProgramPath()
{
    return LocalServerProgram.isEmpty() ? besideExecutable(QStringLiteral("qvnserver")) : LocalServerProgram;
}

QString singleUserConversionPath()
{
    return besideExecutable(QStringLiteral("QV5Convert"));
}

QString tallywrightConversionPath()
{
    return besideExecutable(QStringLiteral("TLPro4Convert"));
}

QStringList calculatorCandidates()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList findCalculators(const QStringList &searchPaths)
{
    QStringList found;
    for (const QString &name : calculatorCandidates()) {
        const QString path = QStandardPaths::findExecutable(name, searchPaths);
        if (!path.isEmpty())
            found << path;
    }
    return found;
}

bool StartLocalServer()
{
    return qvn::sys::RunProgram(localServerProgramPath(), LocalServerArguments, QStringLiteral("Server not found."));
}

bool RunSingleUserConversion()
{
    return qvn::sys::RunProgram(singleUserConversionPath(), {},
                                QStringLiteral("Stockwright Conversion Utility not found."));
}

bool RunTallywrightConversion()
{
    return qvn::sys::RunProgram(tallywrightConversionPath(), {},
                                QStringLiteral("Tallywright 4 Conversion Utility not found."));
}

bool RunCalculator()
{
    // Try each calculator the desktop has until one starts; the message only when none does.
    for (const QString &path : findCalculators()) {
        if (qvn::sys::startProgram(path, {}))
            return true;
    }
    qvn::ui::ShowMessage(QStringLiteral("Windows Calculator not found."));
    return false;
}
