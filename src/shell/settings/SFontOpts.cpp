/*
 * Builds and runs the fonts and colours dialog. For each FontFileTable entry it makes one button
 * and one sample label, and the index ties button, sample and table record together. Picking a
 * font writes straight into that entry's record. The header colour box and the intensity bar only
 * preview on Shape1 until Ok, which refuses an unreadable colour and otherwise saves through
 * SaveFontsAndColors to m_folders. Each show repaints every sample and the header preview from the
 * globals.
 */
#include "shell/settings/SFontOpts.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/ColorBox.h"
#include "shell/common/FrameShape.h"
#include "shell/settings/FontDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

qvn::ui::FormInstance<TSFontOpts> SFontOpts;

TSFontOpts::TSFontOpts(QWidget *parent) : qvn::ui::Form(parent), m_folders(DefaultFontColorFolders())
{
    setObjectName(QStringLiteral("SFontOpts"));
    setWindowTitle(QStringLiteral("System Fonts and Colors"));

    auto *fontGrid = new QGridLayout;
    const QList<FontFileEntry> &table = FontFileTable();
    // Row i holds table entry i; the lambda captures i so each button picks its own entry.
    for (int i = 0; i < table.size(); ++i) {
        auto *btn = new QPushButton(QString::fromLatin1(table[i].buttonCaption), this);
        btn->setObjectName(QString::fromLatin1(table[i].buttonName));
        auto *lbl = new QLabel(QString::fromLatin1(table[i].sampleCaption), this);
        lbl->setObjectName(QString::fromLatin1(table[i].sampleName));
        fontGrid->addWidget(btn, i, 0);
        fontGrid->addWidget(lbl, i, 1);
        FontButtons << btn;
        FontSamples << lbl;
        connect(btn, &QPushButton::clicked, this, [this, i] { PickFont(i); });
    }

    GroupBox1 = new QGroupBox(QStringLiteral(" Main Screen  Bitmap Background "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    BkgrdCB = new QCheckBox(QStringLiteral("Turn Background OFF"), GroupBox1);
    BkgrdCB->setObjectName(QStringLiteral("BkgrdCB"));
    (new QVBoxLayout(GroupBox1))->addWidget(BkgrdCB);

    NoteLbl1 = new QLabel(
        QStringLiteral(
            "The color below is used for the Manager windows header and footer colors, as well as most system "
            "options. Choose a color that makes the TEXT easy to read. NOTE:  Button Face uses the default windows "
            "color."),
        this);
    NoteLbl1->setObjectName(QStringLiteral("NoteLbl1"));
    NoteLbl1->setWordWrap(true);

    ColorBox1 = new ColorBox(this);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));

    Shape1 = new FrameShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setMinimumHeight(48);
    SampleText = new QLabel(QStringLiteral("This is a sample of how text will appear on your selected color"), Shape1);
    SampleText->setObjectName(QStringLiteral("SampleText"));
    SampleText->setWordWrap(true);
    SampleText->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Shape1))->addWidget(SampleText);

    IntensityCaption = new QLabel(QStringLiteral("Light Border Intensity: "), this);
    IntensityCaption->setObjectName(QStringLiteral("IntensityCaption"));
    IntensityLbl = new QLabel(this);
    IntensityLbl->setObjectName(QStringLiteral("IntensityLbl"));
    // Works as a pair of arrows: each step or page moves 5 within 5 to 100, e.g. 10 to 15.
    UpDown1 = new QScrollBar(Qt::Horizontal, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(5, 100);
    UpDown1->setSingleStep(5);
    UpDown1->setPageStep(5);
    UpDown1->setFixedWidth(36);

    NoteLbl2 = new QLabel(
        QStringLiteral(
            "Please Note: All of these settings are LOCAL to this computer (workstation) only. This is done so "
            "different computers can connect to different printers with different settings and font capabilities. "
            "Changing ANY of these settings will NOT effect other workstations. They must define their own "
            "settings."),
        this);
    NoteLbl2->setObjectName(QStringLiteral("NoteLbl2"));
    NoteLbl2->setWordWrap(true);

    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));

    FontDialog1 = new TFontDialog(this);

    auto *intensityRow = new QHBoxLayout;
    intensityRow->addWidget(IntensityCaption);
    intensityRow->addWidget(IntensityLbl);
    intensityRow->addWidget(UpDown1);
    intensityRow->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(NoteLbl1);
    right->addWidget(ColorBox1);
    right->addWidget(Shape1);
    right->addLayout(intensityRow);
    right->addWidget(NoteLbl2);
    right->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(fontGrid);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    // A chosen colour only redraws the preview; nothing is saved until Ok.
    connect(ColorBox1, &ColorBox::colorChosen, this, [this] { ColorBox1Change(); });
    connect(UpDown1, &QScrollBar::valueChanged, this, [this] { UpDown1Click(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    // The globals were loaded at start and may have been changed since (a font picked and then cancelled stays
    // in force): they are shown, not loaded again.
    for (int i = 0; i < table.size(); ++i)
        showRecord(i);
    ColorBox1->setSelected(HeaderColor);
    Shape1->setColors(HeaderColor, BorderColor);
    showIntensity(BorderIntensity);
}

// A colour-only entry changes just the sample's text colour and keeps the label's font; any other
// entry takes both font and colour from its record.
void TSFontOpts::showRecord(int index)
{
    const FontFileEntry &e = FontFileTable().at(index);
    QLabel *lbl = FontSamples.at(index);
    if (!e.colorOnly)
        lbl->setFont(FontFromRecord(*e.record));
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(e.record->color));
    lbl->setPalette(pal);
}

// The signal blocker keeps setValue from firing UpDown1Click, so showing a stored intensity does
// not recompute the preview border.
void TSFontOpts::showIntensity(int intensity)
{
    IntensityLbl->setText(QString::number(intensity));
    const QSignalBlocker block(UpDown1);
    UpDown1->setValue(intensity);
}

// The intensity is read back from the label, not from the bar; a label without a number reads as
// 0.
int TSFontOpts::shownIntensity() const
{
    return IntensityLbl->text().trimmed().toInt();
}

// The sample's text colour is what Ok tests the chosen header colour against.
std::uint32_t TSFontOpts::sampleTextColor() const
{
    return RGBFromQColor(SampleText->palette().color(QPalette::WindowText));
}

// Every show restores the preview from the globals, so an unsaved colour or intensity from an
// earlier showing is dropped; the background box is ticked when ShowBackground is off.
void TSFontOpts::showEvent(QShowEvent *event)
{
    Shape1->setColors(HeaderColor, BorderColor);
    ColorBox1->setSelected(HeaderColor);
    showIntensity(BorderIntensity);
    BkgrdCB->setChecked(!ShowBackground);
    for (int i = 0; i < FontSamples.size(); ++i)
        showRecord(i);
    qvn::ui::Form::showEvent(event);
}

// Out-of-range indexes are ignored. The colour is edited on a copy and stored only when the font
// dialog is accepted; a colour-only entry passes no font to it.
void TSFontOpts::PickFont(int index)
{
    if (index < 0 || index >= FontFileTable().size())
        return;
    const FontFileEntry &e = FontFileTable().at(index);
    qvn::FontRecord *rec = e.record;
    std::uint32_t color = rec->color;
    if (e.colorOnly) {
        if (!ChooseFontAndColor(FontDialog1, nullptr, &color))
            return;
        rec->color = color;
    } else {
        QFont font = FontFromRecord(*rec);
        if (!ChooseFontAndColor(FontDialog1, &font, &color))
            return;
        SetRecordFont(rec, font, color);
    }
    showRecord(index);
}

void TSFontOpts::ColorBox1Change()
{
    const std::uint32_t fill = ColorBox1->selected();
    // A newly chosen colour is outlined at the default intensity of 10; the arrows then preview others.
    Shape1->setColors(fill, ComputeBorderColor(fill, 10));
}

// The label follows the bar, and the border is recomputed from the current fill with that value;
// e.g. moving from 10 to 15 outlines the same fill at 15.
void TSFontOpts::UpDown1Click()
{
    IntensityLbl->setText(QString::number(UpDown1->value()));
    Shape1->setPenColor(ComputeBorderColor(Shape1->brushColor(), shownIntensity()));
}

void TSFontOpts::OkBtnClick()
{
    // An unreadable choice is not saved: the box is reset to kColorBtnFace, its preview is
    // redrawn, and the dialog stays open for another try.
    if (HeaderColorHidesText(ColorBox1->selected(), sampleTextColor())) {
        qvn::ui::ShowMessage(QString::fromLatin1(kUnreadableHeaderColorText));
        ColorBox1->setSelected(qvn::kColorBtnFace);
        ColorBox1Change();
        return;
    }
    // Saved are the colour box's choice, the intensity the label shows and the background-off box.
    const FontColorSaveResult r = SaveFontsAndColors(m_folders, ColorBox1->selected(), shownIntensity(),
                                                     BkgrdCB->isChecked());
    // A failed write names the file and its reason, and the dialog stays open.
    if (!r.ok) {
        qvn::ui::MessageDlg(QStringLiteral("Cannot write \"%1\": %2").arg(r.failedFile, r.error),
                            qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }
    // Only a successful save closes the dialog with mrOk.
    setModalResult(qvn::ui::mrOk);
}

void TSFontOpts::CancelBtnClick()
{
    // Cancel writes no file; the unsaved colour and intensity are dropped at the next show.
    setModalResult(qvn::ui::mrCancel);
}

void TSFontOpts::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Fonts/Colors"));
}
