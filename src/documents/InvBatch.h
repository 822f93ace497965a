#pragma once
// The dialog "Batch Print Invoices": whether a batch run prints its documents or e-mails them through SMTP, the
// e-mail type, and how many documents to process. The invoice, purchase order and statement batches share it,
// told apart by BatchMode; each run sets the captions, the status lines and the number before showing it, and
// reads the controls afterwards. The dialog only checks what was typed and switches its controls.
//
// Picking a mode (by the user, or by the program changing it) sets the mode's texts; the showing puts the dialog
// back to printing, and when it is already printing the texts stay those the run set.

#include "documents/EmailOptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "I" invoices, "P" purchase orders, "S" statements; set by each batch run before it shows InvBatch.
extern QString BatchMode;

// The texts a mode sets.
struct BatchModeTexts {
    QString caption;
    QString label2;
    QString label3;
    QString button1;
    friend bool operator==(const BatchModeTexts &, const BatchModeTexts &) = default;
};

// By BatchMode, for printing or for e-mail; packingSlip and fileCopy are the invoice forms settings that the
// printing texts of invoices tell about.
BatchModeTexts InvBatchModeTexts(const QString &batchMode, bool email, bool packingSlip, bool fileCopy);

// Why a confirmation is refused.
enum class BatchOptionsRefusal { None, NoNumber, SmtpNotDefined };
BatchOptionsRefusal CheckBatchOptions(const QString &batchNum, bool email, const SmtpSettings &smtp);

inline constexpr char kNoBatchNumberText[] = "You need to specify the number to process.";

class TInvBatch : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TInvBatch(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void RBtoPrinClick();
    void RBtoEmailClick();
    void Button1Click();
    void BtnPrnClick();
    void BtnsmtpClick();
    void BPHelpClick();

    // What a run sets before showing the dialog: the texts of its first mode, the first status line and the
    // number of documents it found.
    void prepare(const BatchModeTexts &texts, const QString &label1, int count);

    // What the run reads afterwards.
    bool emailMode() const;
    EmailType emailType() const;
    // The number typed; 0 when there is none.
    int batchNumber() const;

    QGroupBox *GroupBox2 = nullptr; // "  Output Mode  "
    QRadioButton *RBtoPrin = nullptr;
    QPushButton *BtnPrn = nullptr;
    QRadioButton *RBtoEmail = nullptr;
    QPushButton *Btnsmtp = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "  Email Type  "
    QRadioButton *RBPlain = nullptr;
    QRadioButton *RBPdf = nullptr;
    QRadioButton *RBBoth = nullptr;
    QGroupBox *GroupBox3 = nullptr; // "  Status  "
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *BatchNum = nullptr; // at most 4 digits
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *BPHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyMode(bool email);
    // The e-mail types and the SMTP settings button.
    void enableEmailChoices(bool on);
};

extern qvn::ui::FormInstance<TInvBatch> InvBatch;
