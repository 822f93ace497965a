#pragma once
// The commands of the main window as one table: the menu items and buttons that run each, the right it needs
// and the caption of its exclusive-use test, and the handler that does its work. Every command passes the same
// gate (the rights test first, then exclusive use) and then runs its handler: the table declares no command
// without one, so none is a silent no-op.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class TMainForm;

struct MainCommand {
    QString handler;                    // "PmtBytnClick"
    QStringList triggers;               // object names of the menu items and buttons that run it
    QChar right;                        // null: no rights test
    QString refusal;                    // the rights refusal's text
    QString exclusiveCaption;           // empty: no exclusive-use test
    QString caption;                    // the command's own caption
    void (TMainForm::*run)() = nullptr; // the main window's handler that carries it out
};

const QList<MainCommand> &MainCommands();
const MainCommand *FindMainCommand(const QString &handler);

// The rights test, then the exclusive-use test; each shows its own refusal. Whether the command may run.
bool PassCommandGate(const MainCommand &command);
