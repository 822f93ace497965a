/*
 * Builds a modal font picker that keeps no result fields: chosenFont and chosenColor assemble the
 * choice from the current widget states each time they are called. Every control change, and each
 * preset through setChosenFont or setChosenColor, calls updateSample, which repaints the sample
 * label with that assembled font and colour. OK and Cancel only set the modal result.
 * ChooseFontAndColor presets the dialog, shows it, and copies the choice back only after OK.
 */
#include "shell/settings/FontDialog.h"

#include "shell/common/ColorBox.h"
#include "shell/settings/FontColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFontDialog::TFontDialog(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Font"));

    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    // Editable so that a family not installed here can still be typed or preset. NoInsert keeps
    // typed names out of the list, so the list stays the machine's installed families.
    FontName->setEditable(true);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->addItems(QFontDatabase::families());

    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // chosenFont hands this value straight to QFont::setPointSize, so this range is also the range
    // of point sizes the dialog can return.
    FontSize->setRange(1, 999);

    BoldCB = new QCheckBox(QStringLiteral("&Bold"), this);
    BoldCB->setObjectName(QStringLiteral("BoldCB"));
    ItalicCB = new QCheckBox(QStringLiteral("&Italic"), this);
    ItalicCB->setObjectName(QStringLiteral("ItalicCB"));
    StrikeOutCB = new QCheckBox(QStringLiteral("Stri&keout"), this);
    StrikeOutCB->setObjectName(QStringLiteral("StrikeOutCB"));
    UnderlineCB = new QCheckBox(QStringLiteral("&Underline"), this);
    UnderlineCB->setObjectName(QStringLiteral("UnderlineCB"));

    FontColor = new ColorBox(this);
    FontColor->setObjectName(QStringLiteral("FontColor"));

    Sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumSize(200, 60);
    Sample->setFrameShape(QFrame::Box);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Font:"), FontName);
    form->addRow(QStringLiteral("&Size:"), FontSize);
    auto *styles = new QHBoxLayout;
    styles->addWidget(BoldCB);
    styles->addWidget(ItalicCB);
    // A label beside a row of boxes has no buddy of its own: without one its "&" would show as typed.
    auto *styleLabel = new QLabel(QStringLiteral("Font st&yle:"), this);
    styleLabel->setObjectName(QStringLiteral("StyleLabel"));
    styleLabel->setBuddy(BoldCB);
    form->addRow(styleLabel, styles);
    auto *effects = new QHBoxLayout;
    effects->addWidget(StrikeOutCB);
    effects->addWidget(UnderlineCB);
    form->addRow(QStringLiteral("Effects:"), effects);
    form->addRow(QStringLiteral("&Color:"), FontColor);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(Sample);
    main->addLayout(buttons);

    // Neither button closes the dialog itself; the modal result set here is what
    // qvn::ui::ShowModal returns to ChooseFontAndColor.
    connect(OkBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    // The constructor never draws the sample, so the label keeps its own font and colour until a
    // preset or a control change reaches updateSample.
    connect(FontName, &QComboBox::currentTextChanged, this, [this] { updateSample(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { updateSample(); });
    for (QCheckBox *cb : {BoldCB, ItalicCB, StrikeOutCB, UnderlineCB})
        connect(cb, &QCheckBox::toggled, this, [this] { updateSample(); });
    // ColorBox is connected through a QComboBox signal, so it is a combo box; picking another
    // entry repaints the sample like the other controls do.
    connect(FontColor, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
}

void TFontDialog::setChosenFont(const QFont &font)
{
    FontName->setCurrentText(font.family());
    // pointSize() is -1 for a font sized in pixels, and pointSizeF() is then -1 as well, so such a
    // font presets the spin box to 1.
    FontSize->setValue(font.pointSize() > 0 ? font.pointSize() : qMax(1, qRound(font.pointSizeF())));
    BoldCB->setChecked(font.bold());
    ItalicCB->setChecked(font.italic());
    StrikeOutCB->setChecked(font.strikeOut());
    UnderlineCB->setChecked(font.underline());
    // The colour is left as it was. The sample is repainted once more after all six controls are
    // set, although each setter above may already have triggered a repaint.
    updateSample();
}

QFont TFontDialog::chosenFont() const
{
    QFont font;
    // The name is trimmed of surrounding blanks but is not checked against the installed families.
    font.setFamilies({FontName->currentText().trimmed()});
    font.setPointSize(FontSize->value());
    font.setBold(BoldCB->isChecked());
    font.setItalic(ItalicCB->isChecked());
    font.setStrikeOut(StrikeOutCB->isChecked());
    font.setUnderline(UnderlineCB->isChecked());
    return font;
}

void TFontDialog::setChosenColor(std::uint32_t color)
{
    FontColor->setSelected(color);
    updateSample();
}

std::uint32_t TFontDialog::chosenColor() const
{
    return FontColor->selected();
}

void TFontDialog::updateSample()
{
    // The whole font is rebuilt from the controls each time rather than one property being
    // patched, so the order in which signals arrive does not matter.
    Sample->setFont(chosenFont());
    QPalette pal = Sample->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(chosenColor()));
    Sample->setPalette(pal);
}

bool ChooseFontAndColor(TFontDialog *dialog, QFont *font, std::uint32_t *color)
{
    // A null dialog means no choice: the function returns false and touches neither pointer.
    if (!dialog)
        return false;
    // A null font or colour pointer is skipped both as a preset and as a result, so a caller can
    // ask for only one of the two.
    if (font)
        dialog->setChosenFont(*font);
    if (color)
        dialog->setChosenColor(*color);
    // Any result other than mrOk returns false and leaves *font and *color as they were.
    if (qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
        return false;
    if (font)
        *font = dialog->chosenFont();
    if (color)
        *color = dialog->chosenColor();
    return true;
}
