// The benches' command line: --help answered and an option a bench does not take refused, each before the bench makes
// anything. A bench that took either for its folder filled it with tables and started its servers, minutes of work
// in a folder named "--help". Neither needs a display: a bench that draws and made its application before reading
// its command line ended on a machine without one before it said a word.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every bench program, by its path.
QStringList benchPrograms()
{
    return QStringLiteral(QVN_BENCH_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestBenchCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersBeforeMakingAnything_data();
    void answersBeforeMakingAnything();
};

void TestBenchCommandLine::answersBeforeMakingAnything_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // what stdout starts with ("PROGRAM": the program's name)
    QTest::addColumn<QString>("err"); // a line of stderr

    const QString usage = QStringLiteral("Usage: PROGRAM");
    const QString hint = QStringLiteral("Try 'PROGRAM --help' for the usage.");
    for (const QString &program : benchPrograms()) {
        const QByteArray name = QFileInfo(program).fileName().toUtf8();
        QTest::newRow(name + " --help") << program << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow(name + " -h") << program << QStringList{"-h"} << 0 << usage << QString();
        QTest::newRow(name + " --nonsense") << program << QStringList{"--nonsense"} << 2 << QString()
                                            << QStringLiteral("PROGRAM: unknown option '--nonsense'\n") + hint;
    }
    // The value of an option, or the folder, is never taken from the next option.
    const QString grid = benchPrograms().filter(QStringLiteral("qvn_bench_grid")).value(0);
    QTest::newRow("grid --server --help") << grid << QStringList{"--server", "--help"} << 2 << QString()
                                          << QStringLiteral("PROGRAM: the option '--server' needs its value "
                                                            "<qvnserver program>\n") +
                                                 hint;
    QTest::newRow("grid folder --nonsense") << grid << QStringList{"folder", "--nonsense"} << 2 << QString()
                                            << QStringLiteral("PROGRAM: unknown option '--nonsense'\n") + hint;
    QTest::newRow("grid two folders") << grid << QStringList{"one", "two"} << 2 << QString()
                                      << QStringLiteral("PROGRAM: unexpected argument 'two'\n") + hint;
}

void TestBenchCommandLine::answersBeforeMakingAnything()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString name = QFileInfo(program).fileName();

    // Nothing is to be made in the working folder nor in a temporary one. A bench that read the arguments as its run
    // would do only its quick run. Qt's own runtime folder, made where the session names none, is kept apart. No
    // display is there, nor a platform named in its place.
    QTemporaryDir work;
    QTemporaryDir temp;
    QTemporaryDir runtime;
    QVERIFY(work.isValid() && temp.isValid() && runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QVN_BENCH_QUICK"), QStringLiteral("1"));
    for (const char *display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(display));
    QProcess bench;
    bench.setWorkingDirectory(work.path());
    bench.setProcessEnvironment(env);
    bench.start(program, arguments);
    QVERIFY(bench.waitForFinished(120000));
    const QString stdOut = QString::fromUtf8(bench.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(bench.readAllStandardError());

    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), exitCode);
    QCOMPARE(entriesOf(work.path()), QStringList());
    QCOMPARE(entriesOf(temp.path()), QStringList());
    if (exitCode == 0) {
        // The usage: the synopsis, what the bench measures, the quick mode and the exit codes.
        QVERIFY2(stdOut.startsWith(QString(out).replace(QStringLiteral("PROGRAM"), name)), qPrintable(stdOut));
        for (const char *part : {"-h, --help", "QVN_BENCH_QUICK=1", "Exit codes:", "  2  the command line was refused"})
            QVERIFY2(stdOut.contains(QLatin1String(part)), part);
        QVERIFY2(stdOut.count(QLatin1Char('\n')) >= 8, qPrintable(stdOut));
    } else {
        QCOMPARE(stdOut, QString());
        QVERIFY2(stdErr.contains(QString(err).replace(QStringLiteral("PROGRAM"), name)), qPrintable(stdErr));
    }
}

QTEST_GUILESS_MAIN(TestBenchCommandLine)
#include "tst_bench_commandline.moc"
