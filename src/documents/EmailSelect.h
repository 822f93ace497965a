#pragma once
// The dialog "Email Invoice": how one document is e-mailed (handed to the desktop's mail program, or sent through
// SMTP), as what (text, PDF or both) and under which subject. The single invoice and purchase order e-mails
// share it and re-caption it; the run fills it from its options file before showing it. Choosing the mail
// program means plain text: the PDF choices and the SMTP settings button are switched off.

#include "documents/EmailOptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Why a confirmation is refused.
enum class EmailSelectRefusal { None, NoSubject, SmtpNotDefined };
EmailSelectRefusal CheckEmailSelect(const QString &subject, bool smtp, const SmtpSettings &settings);

inline constexpr char kNoEmailSubjectText[] = "You need to enter an email subject.";

class TEmailSelect : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TEmailSelect(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void CBDefEMClick();
    void CBsmtpClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void HlpBtnClick();

    SingleEmailChoice choice() const;
    // As a run fills it: the way (its handler runs when it changes), the type, the subject; with the mail program
    // plain text; the SMTP settings button enabled exactly for SMTP.
    void setChoice(const SingleEmailChoice &choice);

    QRadioButton *CBDefEM = nullptr;
    QRadioButton *CBsmtp = nullptr;
    QPushButton *Button1 = nullptr; // "SMTP &Email Settings"
    QGroupBox *GroupBox1 = nullptr; // "  Email Type  "
    QRadioButton *RBPlain = nullptr;
    QRadioButton *RBPdf = nullptr;
    QRadioButton *RBBoth = nullptr;
    QLabel *Label4 = nullptr;       // "Email Subject Line:"
    QLineEdit *EMSubject = nullptr; // at most 70
    QPushButton *Button2 = nullptr; // "&Email"
    QPushButton *Button3 = nullptr; // "&Cancel"
    QPushButton *HlpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TEmailSelect> EmailSelect;

// A single e-mail's options step: the caption; the choice from the options file ("SetOpsEM.qvs" or "POemOP.qvs"),
// or the mail program, plain text and no subject without one; the dialog shown modally; after OK the file written
// anew. The choice, or nothing when the dialog was cancelled. The file's read and write errors raise
// std::runtime_error.
std::optional<SingleEmailChoice> AskSingleEmailOptions(const QString &optionsFile, const QString &caption);
