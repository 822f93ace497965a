// Which mounted volumes a user is offered as drives: disks, removable media and shares, not the file systems
// the system keeps for itself.

#include "platform/sys/Volumes.h"

#include <QtTest>

class TestVolumes : public QObject {
    Q_OBJECT

private slots:
    void userVolume_data();
    void userVolume();
};

void TestVolumes::userVolume_data()
{
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("offered");
    // Both the path and the file system type decide. "/" is offered as ext4 but not as overlay,
    // and vfat is offered under /media but not at /boot/efi.
    QTest::newRow("the root disk") << "/" << "ext4" << true;
    QTest::newRow("a second disk") << "/home" << "xfs" << true;
    QTest::newRow("a stick of the desktop") << "/media/ann/STICK" << "vfat" << true;
    // Mounts below /run/media are offered, while the rest of /run, as in the row below, is not.
    QTest::newRow("a stick below /run/media") << "/run/media/ann/STICK" << "exfat" << true;
    QTest::newRow("a network share") << "/mnt/office" << "cifs" << true;
    QTest::newRow("memory") << "/tmp" << "tmpfs" << false;
    QTest::newRow("the rest of /run") << "/run/user/1000/doc" << "fuse.portal" << false;
    QTest::newRow("the boot partition") << "/boot/efi" << "vfat" << false;
    QTest::newRow("a package image") << "/snap/core/1" << "squashfs" << false;
    QTest::newRow("processes") << "/proc" << "proc" << false;
    QTest::newRow("a container's root") << "/" << "overlay" << false;
}

void TestVolumes::userVolume()
{
    QFETCH(QString, rootPath);
    QFETCH(QString, type);
    QFETCH(bool, offered);
    // The middle field is left empty, so each row is decided by its root path and type alone.
    QCOMPARE(qvn::sys::IsUserVolume({rootPath, QString(), type}), offered);
}

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
