#pragma once
// The dialog "Forms Options": edits FormSettings and POFormSettings (FormsOptions.h). The program start loads both
// files (LoadFormsOptionsAtStart) and the dialog is made when first reached, never loading them again; the
// "&Forms Setup (Local) ..." command fills its boxes from the globals and shows it;
// "&Ok" completes the input with its defaults and saves both files, and stays open when a file could not be
// written, so nothing typed is lost; "&Cancel" changes nothing, not even a logo picked meanwhile.
//
// The boxes carry names of their own (the records' field comments say which box fills which field); tests and
// other windows find them by objectName.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "shell/settings/FormsOptions.h"

#include <QHash>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTabWidget;

class TFormOpts1 : public qvn::ui::Form {
    Q_OBJECT
public:
    // Opens on "Headers/Captions"; the boxes are filled by each showing (FillFromSettings).
    explicit TFormOpts1(QWidget *parent = nullptr);

    // Handlers.
    void FillFromSettings(); // the boxes from FormSettings and POFormSettings
    void BitmapBtnClick();
    void FontBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();

    // The records as the boxes hold them, before any default is applied.
    FormsRecords typedRecords() const;
    void showRecords(const FormsRecords &records);

    // The help topic of the tab on top.
    QString helpTopic() const;

    QTabWidget *PageControl1 = nullptr; // "Envelope Settings", "Forms Setup", "Headers/Captions", ...
    QLabel *NoteLbl = nullptr;
    QPushButton *BitmapBtn = nullptr; // "Bitmap Image"
    QLabel *LogoLbl = nullptr;        // the chosen logo path
    QComboBox *LineStyleCB = nullptr; // "dots", "solid"
    QPushButton *FontBtn = nullptr;   // "Font Settings"
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QFileDialog *OpenDialog1 = nullptr; // the logo picker, made when first used (openDialog1)

protected:
    void showEvent(QShowEvent *event) override;

private:
    QFileDialog *openDialog1();

    QHash<QString, QWidget *> m_boxes; // every bound control by its name
};

extern qvn::ui::FormInstance<TFormOpts1> FormOpts1;

// The program start's load of the two files of StartFolder's "uls" folder into the globals, telling in a message
// each one that was missing or unreadable.
void LoadFormsOptionsAtStart();

// The work of the main window's "&Forms Setup (Local) ..." command, once it passed its rights test: the dialog
// filled from the settings in force, shown modally.
void ShowFormsOptions();
