#pragma once
// The dialog "System Fonts and Colors": the workstation's document, manager and editor fonts, the box and
// shading colours, the header colour with the intensity of its border, and the main window's background
// switch. The program start loads the fonts and colours into their globals (LoadFontsAndColors) before the
// dialog is ever made, and the dialog shows the globals as they are, never loading them again; picking a font or
// a colour changes the global record at once; "&Ok" writes every file (SaveFontsAndColors) and sets the header
// globals; "&Cancel" writes nothing.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "shell/settings/FontColors.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class ColorBox;
class FrameShape;
class TFontDialog;

class TSFontOpts : public qvn::ui::Form {
    Q_OBJECT
public:
    // Shows the globals as they are; writes to DefaultFontColorFolders() (StartFolder).
    explicit TSFontOpts(QWidget *parent = nullptr);

    // The folders the dialog writes to (taken at creation).
    FontColorFolders folders() const { return m_folders; }

    // Handlers (public so tests and other windows can run them as a click would).
    void PickFont(int index); // one of the eleven buttons, in the order of FontFileTable()
    void ColorBox1Change();   // a header colour was chosen
    void UpDown1Click();      // the intensity arrows moved
    void OkBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();

    // The intensity the number label shows.
    int shownIntensity() const;
    // The colour of the text drawn on the sample shape (the window text colour).
    std::uint32_t sampleTextColor() const;

    QList<QPushButton *> FontButtons; // objectNames from FontFileTable(): "FormFontBtn", ...
    QList<QLabel *> FontSamples;      // "FormFontLbl", ...
    QGroupBox *GroupBox1 = nullptr;   // " Main Screen  Bitmap Background "
    QCheckBox *BkgrdCB = nullptr;     // "Turn Background OFF"
    QLabel *NoteLbl1 = nullptr;
    ColorBox *ColorBox1 = nullptr;
    FrameShape *Shape1 = nullptr;       // the sample shape
    QLabel *SampleText = nullptr;       // its text
    QLabel *IntensityCaption = nullptr; // "Light Border Intensity: "
    QLabel *IntensityLbl = nullptr;
    QScrollBar *UpDown1 = nullptr;
    QLabel *NoteLbl2 = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    TFontDialog *FontDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRecord(int index);
    void showIntensity(int intensity);

    FontColorFolders m_folders;
};

extern qvn::ui::FormInstance<TSFontOpts> SFontOpts;

// The message of a refused header colour.
inline constexpr char kUnreadableHeaderColorText[] =
    "The text color matches your selected background color and makes the text unreadable. I will reset the "
    "background graphics color and you can choose a different background color if you desire.";
