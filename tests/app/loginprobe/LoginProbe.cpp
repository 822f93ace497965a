// A probe Qt loads into the real QVNStock (QT_QPA_GENERIC_PLUGINS=qvnloginprobe, the folder above generic/ in
// QT_PLUGIN_PATH): it answers the login dialog as a user would (the server address in QVN_PROBE_ADDRESS, the login
// and password in QVN_PROBE_LOGIN and QVN_PROBE_PASSWORD) and writes on standard output which libraries the process
// had loaded when the dialog showed and once the login is through, then ends the process:
//   dialog network=<0|1> pdf=<0|1> module=<0|1>
//   logged-in <the main window's login box title> network=<0|1> module=<0|1>
// or, when a message shows instead of the login going through:
//   message <its texts>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

bool loaded(const QByteArray &maps, const char *library)
{
    return maps.contains(library);
}

QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class LoginAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow())
            return false;
        if (dialog->objectName() == QLatin1String("LoginQV") && !m_answered) {
            m_answered = true;
            const QByteArray maps = mappedFiles();
            report(QStringLiteral("dialog network=%1 pdf=%2 module=%3")
                       .arg(int(loaded(maps, "libQt6Network.so")))
                       .arg(int(loaded(maps, "libQt6Pdf.so")))
                       .arg(int(loaded(maps, "libqvn_netmod.so"))));
            QTimer::singleShot(0, dialog, [dialog] { answer(dialog); });
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, &LoginAnswerer::checkLoggedIn);
            poll->start(50);
        } else if (m_answered && qobject_cast<QMessageBox *>(dialog)) {
            // A message after the login went through (the aging pass's) is no failure of it.
            checkLoggedIn();
            report(QStringLiteral("message ") + static_cast<QMessageBox *>(dialog)->text());
            _exit(3);
        }
        return false;
    }

private:
    static void answer(QDialog *dialog)
    {
        dialog->findChild<QLineEdit *>(QStringLiteral("NBIP"))->setText(qEnvironmentVariable("QVN_PROBE_ADDRESS"));
        dialog->findChild<QLineEdit *>(QStringLiteral("ulogin"))->setText(qEnvironmentVariable("QVN_PROBE_LOGIN"));
        dialog->findChild<QLineEdit *>(QStringLiteral("upw"))->setText(qEnvironmentVariable("QVN_PROBE_PASSWORD"));
        dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    }

    void checkLoggedIn()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const auto *box = window->findChild<QGroupBox *>(QStringLiteral("GroupBox4"));
            if (!box || box->title() == QLatin1String(" Login "))
                continue;
            const QByteArray maps = mappedFiles();
            report(QStringLiteral("logged-in %1 network=%2 module=%3")
                       .arg(box->title())
                       .arg(int(loaded(maps, "libQt6Network.so")))
                       .arg(int(loaded(maps, "libqvn_netmod.so"))));
            _exit(0);
        }
    }

    bool m_answered = false;
};

} // namespace

class LoginProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "LoginProbe.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *answerer = new LoginAnswerer;
        QCoreApplication::instance()->installEventFilter(answerer);
        return answerer;
    }
};

#include "LoginProbe.moc"
