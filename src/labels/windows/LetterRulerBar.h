#pragma once
// The letter window's ruler panel and its three indent marks. The panel draws a bar at every default tab stop; a
// mark is a small triangle the user drags, and tells the window when it is pressed, moved and released, so the
// window's ruler arithmetic decides where the indents go.

#include <QWidget>

#include <functional>

class TRulerMark : public QWidget {
    Q_OBJECT
public:
    enum Shape { PointingDown, PointingUp };
    TRulerMark(QWidget *ruler, const char *name, Shape shape);

    static constexpr int kWidth = 10;

    // x in the ruler's pixels.
    std::function<void(TRulerMark *mark, int x)> pressed;
    std::function<void(TRulerMark *mark, int x)> moved;
    std::function<void(TRulerMark *mark)> released;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Shape m_shape;
};

class TLetterRuler : public QWidget {
    Q_OBJECT
public:
    explicit TLetterRuler(QWidget *parent = nullptr);

    // The caption: tab characters and bars (a bar at every tab stop).
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // The pixels between tab stops.
    void setTabStop(int pixels);

    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_caption;
    int m_tabStop = 48;
};
