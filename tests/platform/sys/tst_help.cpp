// What a help request tells the user on a computer without help files: the topic asked for, by its name.

#include "platform/sys/Help.h"

#include <QtTest>

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void namesTheTopic_data();
    void namesTheTopic();
};

void TestHelp::namesTheTopic_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::newRow("a topic") << "Aging Chart" << "Help is not installed on this computer. Topic: Aging Chart";
    QTest::newRow("the main window's Help: contents") << "" << "Help is not installed on this computer. Topic: Contents";
    QTest::newRow("blanks: contents") << "  " << "Help is not installed on this computer. Topic: Contents";
}

void TestHelp::namesTheTopic()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QCOMPARE(qvn::sys::HelpNotInstalledText(keyword), text);
}

QTEST_GUILESS_MAIN(TestHelp)
#include "tst_help.moc"
