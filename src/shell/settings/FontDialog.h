#pragma once
// The font dialog of the windows that let the user pick a font: name, size, style, effects and colour. The
// caller presets it, shows it modally through qvn::ui::ShowModal and, after OK, reads the choice back.

#include "platform/ui/Form.h"

#include <QFont>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class ColorBox;

class TFontDialog : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget *parent = nullptr);

    // Presets: the name is kept as given, also when the font is not installed here.
    void setChosenFont(const QFont &font);
    QFont chosenFont() const;
    void setChosenColor(std::uint32_t color);
    std::uint32_t chosenColor() const;

    QComboBox *FontName = nullptr; // editable; the family list of this machine
    QSpinBox *FontSize = nullptr;
    QCheckBox *BoldCB = nullptr;
    QCheckBox *ItalicCB = nullptr;
    QCheckBox *StrikeOutCB = nullptr;
    QCheckBox *UnderlineCB = nullptr;
    ColorBox *FontColor = nullptr;
    QLabel *Sample = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void updateSample();
};

// Shows the dialog preset with font and colour; after OK both take the choice and true is returned.
bool ChooseFontAndColor(TFontDialog *dialog, QFont *font, std::uint32_t *color);
