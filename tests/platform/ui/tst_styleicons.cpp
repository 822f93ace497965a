// The large buttons' icons made at the one size shown are, at that size, the style's own icons: the same size and
// the same pixels, whatever the style ships for each of them.

#include "platform/ui/StyleIcons.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

using namespace qvn::ui;

class TestStyleIcons : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheStyles_data();
    void sameAsTheStyles();
};

void TestStyleIcons::sameAsTheStyles_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("home") << int(QStyle::SP_DirHomeIcon);
    QTest::newRow("hard disk") << int(QStyle::SP_DriveHDIcon);
    QTest::newRow("file") << int(QStyle::SP_FileIcon);
    QTest::newRow("apply") << int(QStyle::SP_DialogApplyButton);
    QTest::newRow("detailed view") << int(QStyle::SP_FileDialogDetailedView);
    QTest::newRow("folder") << int(QStyle::SP_DirIcon);
    QTest::newRow("contents view") << int(QStyle::SP_FileDialogContentsView);
    QTest::newRow("arrow down") << int(QStyle::SP_ArrowDown);
}

void TestStyleIcons::sameAsTheStyles()
{
    QFETCH(int, which);
    const auto sp = QStyle::StandardPixmap(which);
    const QStyle *style = QApplication::style();
    const QImage expected = style->standardIcon(sp).pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QIcon icon = StandardIconAtSize(style, sp, 32);
    const QImage made = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!made.isNull());
    QCOMPARE(made.size(), expected.size());
    QCOMPARE(made, expected);
}

QTEST_MAIN(TestStyleIcons)
#include "tst_styleicons.moc"
