/*
 * Reads a bench's arguments and prints its usage, both from one BenchUsage. readBenchCommandLine
 * walks the arguments after the program in order. --help or -h prints benchUsageText and ends the
 * reading, a bare argument fills the single operand, and an argument starting with a dash must
 * match a declared option, taking the next argument as its value when it has one. benchUsageText
 * wraps the synopsis, the measures text and each row's description with filled, then appends the
 * fixed notes on quick mode and exit codes. serverBenchArguments chains the reading with the
 * server program's default and the working folder from benchFolder.
 */
#include "common/BenchCommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace qvn::bench {

namespace {

// Lines are wrapped so that none passes 100 columns, unless a single piece is wider.
constexpr int kTextWidth = 100;

// pieces filled into lines ending by kTextWidth, separated by a space, the first line starting at column start and
// the others at column indent.
QString filled(const QStringList &pieces, int start, int indent)
{
    QString out;
    qsizetype column = start;
    bool lineEmpty = true;
    for (const QString &piece : pieces) {
        // A piece goes on the current line only if it and its leading space still fit. At column
        // 95, a five-character piece (95 + 1 + 5 = 101) moves to a new line at indent. The first
        // piece of a line is placed whatever its size, so an overlong word stays whole.
        if (!lineEmpty && column + 1 + piece.size() > kTextWidth) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += piece;
        column += piece.size();
        lineEmpty = false;
    }
    return out;
}

QString filled(const char *prose, int start = 0, int indent = 0)
{
    // Splitting on single spaces with empty parts skipped collapses runs of spaces, while a line
    // break inside the prose stays inside its piece.
    return filled(QString::fromUtf8(prose).split(QLatin1Char(' '), Qt::SkipEmptyParts), start, indent);
}

QString optionText(const BenchOption &option)
{
    const QString name = QString::fromUtf8(option.name);
    // kServerOption, for example, reads "--server <qvnserver program>", and an option without a
    // value shows its name alone.
    return option.value ? name + QStringLiteral(" <%1>").arg(QString::fromUtf8(option.value)) : name;
}

BenchCommandLine refused(const QString &program, const QString &why)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the usage.\n", qPrintable(program), qPrintable(why),
                 qPrintable(program));
    // Only exitCode is set, to 2, so values and operand stay empty.
    BenchCommandLine out;
    out.exitCode = kExitWrongCommandLine;
    return out;
}

} // namespace

QString benchUsageText(const QString &program, const BenchUsage &usage)
{
    QStringList synopsis{QStringLiteral("Usage:"), program};
    QList<std::pair<QString, const char *>> rows; // what is typed, what it does
    for (const BenchOption &option : usage.options) {
        synopsis << QStringLiteral("[%1]").arg(optionText(option));
        rows.append({optionText(option), option.what});
    }
    if (usage.operand.name) {
        synopsis << QStringLiteral("[%1]").arg(QString::fromUtf8(usage.operand.name));
        rows.append({QString::fromUtf8(usage.operand.name), usage.operand.what});
    }
    // The help row is always the last one in the table.
    rows.append({QStringLiteral("-h, --help"), "prints this text and runs nothing"});

    qsizetype width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.first.size());
    // Descriptions start after two spaces of margin and the typed entry padded to width + 2. If
    // "-h, --help" (10 characters) is the widest entry, whatColumn is 14, and wrapped description
    // lines line up there.
    const int whatColumn = int(width) + 4;
    // Synopsis lines after the first are indented by 8.
    QString text = filled(synopsis, 0, 8) + QStringLiteral("\n\n") + filled(usage.measures) + QStringLiteral("\n\n");
    for (const auto &[typed, what] : rows)
        text += QStringLiteral("  ") + typed.leftJustified(width + 2) + filled(what, whatColumn, whatColumn) +
                QLatin1Char('\n');
    text += QLatin1Char('\n') +
            filled("Quick mode: with QVN_BENCH_QUICK=1 in the environment the bench runs on a few rows, one round, to "
                   "show that it works (the tests run every bench so); its figures then measure nothing.");
    text += QStringLiteral("\n\nExit codes:\n");
    // The exit-code lines follow missedTargetFails, so the usage matches how the bench ends.
    if (usage.missedTargetFails)
        text += QStringLiteral("  0  the run finished, every target met (a quick run: the run finished)\n"
                               "  1  the run failed (the error on stderr), or a full run missed a target\n");
    else
        text += QStringLiteral("  0  the run finished; its figures say which targets are met\n"
                               "  1  the run failed (the error on stderr)\n");
    text += QStringLiteral("  2  the command line was refused; nothing was made or started\n");
    return text;
}

QStringList benchArguments(int argc, char **argv)
{
    QStringList arguments;
    // Each argument is decoded from the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

BenchCommandLine readBenchCommandLine(const BenchUsage &usage, const QStringList &arguments)
{
    const QString program = QFileInfo(arguments.value(0)).fileName();
    BenchCommandLine out;
    // Arguments are taken in order, and the first help or refusal ends the reading, so a --help
    // after a refused argument is never reached.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(qPrintable(benchUsageText(program, usage)), stdout);
            std::fflush(stdout);
            out.exitCode = kExitDone;
            return out;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            // A bench without an operand refuses any bare argument, and a bench with one refuses a
            // second.
            if (!usage.operand.name || !out.operand.isEmpty())
                return refused(program, QStringLiteral("unexpected argument '%1'").arg(argument));
            out.operand = argument;
            continue;
        }
        // Options match by their exact name only, so "--server=x" is an unknown option.
        const auto option = std::find_if(usage.options.begin(), usage.options.end(),
                                         [&](const BenchOption &o) { return argument == QLatin1String(o.name); });
        if (option == usage.options.end())
            return refused(program, QStringLiteral("unknown option '%1'").arg(argument));
        QString value;
        if (option->value) {
            // An option in its value's place is a value missing, not a program or folder named "--help".
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1Char('-')))
                return refused(program, QStringLiteral("the option '%1' needs its value <%2>")
                                            .arg(argument, QString::fromUtf8(option->value)));
            value = arguments.at(++i);
        }
        // A repeated option keeps its last value, and a value-less one is stored with an empty
        // value so that isSet still finds it.
        out.values.insert(argument, value);
    }
    return out;
}

QString benchFolder(const QString &given, std::unique_ptr<QTemporaryDir> &temp)
{
    if (!given.isEmpty()) {
        // A given folder is made first when it is missing and then used as it is.
        QDir().mkpath(given);
        return given;
    }
    // The returned path stays valid only while the caller keeps `temp`.
    temp = std::make_unique<QTemporaryDir>();
    return temp->path();
}

ServerBenchArguments serverBenchArguments(const BenchUsage &usage, const QStringList &arguments,
                                          const QString &defaultProgram)
{
    ServerBenchArguments out;
    out.line = readBenchCommandLine(usage, arguments);
    // On help or a refusal, nothing else is filled in and no temporary folder is made.
    if (out.line.exitCode)
        return out;
    // Without --server on the command line, defaultProgram is used.
    out.program = out.line.value(QString::fromUtf8(kServerOption.name), defaultProgram);
    out.folder = benchFolder(out.line.operand, out.temp);
    return out;
}

} // namespace qvn::bench
