/*
 * Fills a combo box with named colour swatches, each item carrying its colour value as item data.
 * selected reads that data back, setSelected finds an item by it, and picking an item emits
 * colorChosen with its value.
 */
#include "shell/common/ColorBox.h"

#include "shell/common/Colors.h"

#include <QPixmap>

namespace {

QIcon swatch(std::uint32_t color)
{
    // A system colour's swatch shows the palette's colour as it is when the item is added.
    QPixmap pm(16, 12);
    pm.fill(ColorToQColor(color));
    return QIcon(pm);
}

} // namespace

ColorBox::ColorBox(QWidget *parent) : QComboBox(parent)
{
    struct Named {
        const char *name;
        std::uint32_t color; // 0x00BBGGRR
    };
    static const Named fixed[] = {
        {"Black", 0x000000},
        {"Maroon", 0x000080},
        {"Green", 0x008000},
        {"Olive", 0x008080},
        {"Navy", 0x800000},
        {"Purple", 0x800080},
        {"Teal", 0x808000},
        {"Gray", 0x808080},
        {"Silver", 0xC0C0C0},
        {"Red", 0x0000FF},
        {"Lime", 0x00FF00},
        {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},
        {"Fuchsia", 0xFF00FF},
        {"Aqua", 0xFFFF00},
        {"White", 0xFFFFFF},
        // extended
        {"Money Green", 0xC0DCC0},
        {"Sky Blue", 0xF0CAA6},
        {"Cream", 0xF0FBFF},
        {"Medium Gray", 0xA4A0A0},
    };
    for (const Named &n : fixed)
        addColor(QString::fromLatin1(n.name), n.color);
    // Indexes 0 to 30 are tried and the unnamed index 25 is skipped. Each kept index is stored
    // with the system flag in its high byte, for example 15 as 0xFF00000F.
    for (int i = 0; i <= 30; ++i) {
        const QString name = SystemColorName(i);
        if (!name.isEmpty())
            addColor(name, qvn::kSystemColorFlag | std::uint32_t(i));
    }
    connect(this, &QComboBox::activated, this, [this](int) { emit colorChosen(selected()); });
}

void ColorBox::addColor(const QString &name, std::uint32_t color, int at)
{
    if (at < 0)
        addItem(swatch(color), name, QVariant::fromValue(uint(color)));
    else
        insertItem(at, swatch(color), name, QVariant::fromValue(uint(color)));
}

std::uint32_t ColorBox::selected() const
{
    const QVariant v = currentData();
    // With no current item, as in an empty box, black is returned.
    return v.isValid() ? std::uint32_t(v.toUInt()) : kColorBlack;
}

void ColorBox::setSelected(std::uint32_t color)
{
    int index = findData(QVariant::fromValue(uint(color)));
    if (index < 0) {
        // Only one Custom item is kept: an earlier one is removed before the new one goes in at
        // index 0, so the chosen index is always 0.
        const int custom = findText(QStringLiteral("Custom"));
        if (custom >= 0)
            removeItem(custom);
        addColor(QStringLiteral("Custom"), color, 0);
        index = 0;
    }
    setCurrentIndex(index);
}
