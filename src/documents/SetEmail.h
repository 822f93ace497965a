#pragma once
// The subject dialog of a batch e-mail run: the subject of every message of the run and whether parties without a
// usable address are passed over. The invoice, purchase order and statement batches share it; each sets the
// caption, the two information lines and the bypass box's caption, and the dialog only insists on a subject.

#include "documents/EmailOptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What a run shows in the dialog.
struct SetEmailTexts {
    QString caption;
    QString label8;
    QString label7;
    QString checkBox2;
};

inline constexpr char kNoSubjectLineText[] = "You need to enter a subject line for your email.";

class TSetEmail : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TSetEmail(QWidget *parent = nullptr);

    // Handlers.
    void Button1Click();
    void HlpBtnClick();

    void setTexts(const SetEmailTexts &texts);
    BatchEmailChoice choice() const;
    void setChoice(const BatchEmailChoice &choice);

    QLabel *Label8 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label4 = nullptr;       // "Email Subject Line:"
    QLineEdit *Edit4 = nullptr;     // at most 70
    QCheckBox *CheckBox2 = nullptr; // "Bypass customers without an email address"
    QPushButton *Button1 = nullptr; // "&Email"
    QPushButton *Button2 = nullptr; // "&Cancel"
    QPushButton *HlpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TSetEmail> SetEmail;

// A batch run's subject step: the texts; the subject and the box from the options file when it exists (otherwise
// the dialog keeps what it showed last); the dialog shown modally; after OK the file written anew. The choice, or
// nothing when the dialog was cancelled. The file's read and write errors raise std::runtime_error.
std::optional<BatchEmailChoice> AskBatchEmailOptions(const QString &optionsFile, const SetEmailTexts &texts);
