#pragma once
// A message box that a rule of invoicing asks for: its text, caption and icon. The rule returns it, the window
// shows it, and a test compares it.

#include "platform/ui/Dialogs.h"

#include <QString>

struct Notice {
    QString text;
    QString caption;
    qvn::ui::MsgType type = qvn::ui::MsgType::Information;
    friend bool operator==(const Notice &, const Notice &) = default;
};

inline void ShowNotice(const Notice &notice)
{
    qvn::ui::MessageDlg(notice.text, notice.caption, notice.type);
}
