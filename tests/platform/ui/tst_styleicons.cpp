// The large buttons' icons made at the one size shown fill that size, as the style's own icons: the same pixels
// where the style's icon is made for that size, and the style's image for that size where its icon stops at a
// smaller one (its hard disk, which stood half as large as the pictures beside it).

#include "platform/ui/StyleIcons.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <algorithm>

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
    QTest::addColumn<QString>("image"); // the style's image at 32 pixels, where its icon has none
    QTest::newRow("home") << int(QStyle::SP_DirHomeIcon) << QString();
    QTest::newRow("hard disk") << int(QStyle::SP_DriveHDIcon) << QStringLiteral("harddrive-32.png");
    QTest::newRow("file") << int(QStyle::SP_FileIcon) << QString();
    QTest::newRow("apply") << int(QStyle::SP_DialogApplyButton) << QString();
    QTest::newRow("detailed view") << int(QStyle::SP_FileDialogDetailedView) << QString();
    QTest::newRow("folder") << int(QStyle::SP_DirIcon) << QString();
    QTest::newRow("contents view") << int(QStyle::SP_FileDialogContentsView) << QString();
    QTest::newRow("arrow down") << int(QStyle::SP_ArrowDown) << QString();
}

void TestStyleIcons::sameAsTheStyles()
{
    QFETCH(int, which);
    QFETCH(QString, image);
    const auto sp = QStyle::StandardPixmap(which);
    const QStyle *style = QApplication::style();
    const QImage expected = (image.isEmpty()
                                 ? style->standardIcon(sp).pixmap(32)
                                 : QPixmap::fromImage(
                                       QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + image)))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(std::max(expected.width(), expected.height()), 32);
    const QIcon icon = StandardIconAtSize(style, sp, 32);
    const QImage made = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!made.isNull());
    QCOMPARE(made.size(), expected.size());
    QCOMPARE(made, expected);
}

QTEST_MAIN(TestStyleIcons)
#include "tst_styleicons.moc"
