// A probe Qt loads into a program it starts (QT_QPA_GENERIC_PLUGINS=qvnstartprobe, the folder above generic/ in
// QT_PLUGIN_PATH): when the program's first dialog has painted itself, the probe writes kFirstDialogLine on
// standard output and ends the process at once. The program itself is not changed for the measurement, so the
// bench times a start as a user gets it, and the bare Qt program's start the same way.

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGenericPlugin>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kFirstDialogLine[] = "qvn-first-dialog\n";

class FirstDialogWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow()) {
                std::fputs(kFirstDialogLine, stdout);
                std::fflush(stdout);
                // Nothing after the first dialog is measured: the program ends as if cut off here.
                _exit(0);
            }
        }
        return false;
    }
};

} // namespace

class StartProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StartProbe.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *watch = new FirstDialogWatch;
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

#include "StartProbe.moc"
