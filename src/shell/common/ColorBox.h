#pragma once
// A drop-down list of colours shown with their names: the sixteen standard colours, four extended ones and the
// desktop's system colours ("Button Face", ...). A colour value that is none of them appears as "Custom".

#include <QComboBox>

#include <cstdint>

class ColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);

    // The colour value of the chosen item (0x00BBGGRR or a system colour 0xFF0000nn).
    std::uint32_t selected() const;
    // Chooses the item of that colour value, adding a "Custom" item for a value the list lacks.
    void setSelected(std::uint32_t color);

signals:
    // The user chose an item.
    void colorChosen(std::uint32_t color);

private:
    void addColor(const QString &name, std::uint32_t color, int at = -1);
};
