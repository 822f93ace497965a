#pragma once
// The coloured frame shape of the program's windows: a rectangle filled with a brush colour and outlined with a
// pen colour, laid under the controls of a header or footer panel (the controls are its children). Windows
// paint it with HeaderColor and BorderColor when they are shown.

#include <QColor>
#include <QWidget>

#include <cstdint>

class FrameShape : public QWidget {
    Q_OBJECT
public:
    explicit FrameShape(QWidget *parent = nullptr);

    // Colour values as the settings keep them (RGB 0x00BBGGRR or a system colour).
    void setColors(std::uint32_t brushColor, std::uint32_t penColor);
    void setBrushColor(std::uint32_t color);
    void setPenColor(std::uint32_t color);
    std::uint32_t brushColor() const { return m_brush; }
    std::uint32_t penColor() const { return m_pen; }

    // HeaderColor as brush, BorderColor as pen.
    void applyHeaderColors();

    // Lays the shape under its parent's other children and keeps it over the parent's whole area (less the
    // inset on every side) as the parent is resized.
    void coverParent(int inset = 0);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::uint32_t m_brush = 0xFF00000Fu;
    std::uint32_t m_pen = 0;
    int m_inset = -1; // -1: not following the parent
};
