#pragma once
// Bar codes: Code 39 with its mod-43 check character, UPC-A, EAN-13 and POSTNET, drawn as vector bars into a
// rectangle of a Canvas or saved as a bitmap of 320 x 40 pixels. The bars come from libzint; what a valid code
// is, is decided here and strictly, because libzint makes something of nearly anything (a short UPC-A or EAN-13
// is filled with zeros, lower-case Code 39 is upper-cased), and a bar code that reads as another code than the
// one on the label is worse than none.
//
// Valid codes:
//   Code 39   1 to 85 of its 43 characters: digits, upper-case letters, space and "-.$/+%"
//   UPC-A     11 digits, or 12 whose last digit is the right check digit
//   EAN-13    12 digits, or 13 whose last digit is the right check digit
//   POSTNET   5, 9 or 11 digits (ZIP, ZIP+4, delivery point)
// The check character is always added (Code 39's mod-43 character, the check digit of the others).

#include <QChar>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qvn::print {
class Canvas;
}

namespace qvn::barcode {

enum class BarCodeType { Code39, UPC_A, EAN_13, PostNet };

// A code that is not valid for its type, or a bar code that could not be drawn or saved.
class BarCodeError : public std::runtime_error {
public:
    explicit BarCodeError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The narrowest bar that common scanners read, in inches: 7.5 mil, the narrowest Code 39 they take. A bar code
// printed with narrower bars (squeezed into a box too small for its code) does not scan.
inline constexpr double kNarrowestBarInches = 0.0075;
// The clear space a scanner needs beside the bars, in narrowest bars.
inline constexpr int kQuietZoneBars = 10;

// The type's name as users know it ("Code 39", "UPC-A", "EAN-13", "POSTNET").
QString BarCodeTypeName(BarCodeType type);

// Why the code is not valid for the type, or the empty text when it is.
QString CodeProblem(BarCodeType type, const QString &code);
// The check character the type adds to a valid code (for a UPC-A or EAN-13 typed with its check digit, that
// digit); a null QChar for an invalid code.
QChar CheckCharacter(BarCodeType type, const QString &code);

// The bar-code component: a code and a type, and the fixed settings every user of it relies on (check character
// added, bar-to-space ratio 1, no bearer bars, code text not shown, black bars on white). Code and type stay as
// last set.
class BarCode {
public:
    static constexpr QSize kBitmapSize{320, 40};

    void setCode(const QString &code) { m_code = code; }
    QString code() const { return m_code; }
    void setBarCodeType(BarCodeType type) { m_type = type; }
    BarCodeType barCodeType() const { return m_type; }

    QColor color() const { return Qt::white; }
    QColor barColor() const { return Qt::black; }

    // Whether the code is valid for the type; with raiseError an invalid code throws BarCodeError instead of
    // returning false.
    bool validate(bool raiseError) const;

    // The least width, in units of which dotsPerInch make an inch, of the code's bars with the narrowest of them
    // kNarrowestBarInches wide. An invalid code throws BarCodeError.
    int leastWidth(int dotsPerInch) const;
    // Where paintToCanvas draws the bars when it is given placed on a canvas of that resolution: from placed's
    // left edge, as wide as placed or as leastWidth, whichever is wider, and as high as placed. An invalid code
    // throws BarCodeError.
    QRect printedRect(const QRect &placed, int dotsPerInch) const;
    // The clear space a scanner needs on either side of the bars drawn barsWidth wide: kQuietZoneBars of their own
    // narrowest bars, so bars stretched wider than they need want more of it. An invalid code throws BarCodeError.
    int quietZone(int barsWidth) const;

    // The one fit test of every bar code printed (labels, and the documents on paper and in PDF files): a room (a
    // label, a column between its ruled lines, the page) holds the bars asked for at `at`, at least size's width wide
    // and wider where leastWidth needs it, size's height high, with a quiet zone on either side, so that no edge,
    // ruled line or neighbour stands in the clear space a scanner needs and no bar is cut by the room's foot (the
    // paper's printable area, a label's edge). roomNeeded is the width those take; placeIn says where the bars stand
    // in room: from at's top, as near at's left as the quiet zones allow, or nullopt when room is narrower than
    // roomNeeded or does not reach from at's top down to the bars' foot. An invalid code throws BarCodeError.
    int roomNeeded(int width, int dotsPerInch) const;
    std::optional<QRect> placeIn(const QRect &room, QPoint at, QSize size, int dotsPerInch) const;

    // Fills printedRect(rect) at the canvas's resolution with the background colour and draws the bars in it,
    // stretched to its width and height, so that a box too narrow for the code never makes bars too thin to scan.
    // The canvas's pen and brush are as they were before. An invalid code throws BarCodeError and draws nothing.
    void paintToCanvas(qvn::print::Canvas &canvas, const QRect &rect) const;
    // The bar code as an image of its own size (kBitmapSize), stretched to it. An invalid code throws BarCodeError.
    QImage toImage() const;
    // Writes toImage() as a bitmap (BMP) file; throws BarCodeError when the code is invalid or the file cannot
    // be written.
    void saveToFile(const QString &path) const;

private:
    // How many of its narrowest bars the code's bars are wide.
    int modules() const;
    void paintStretched(qvn::print::Canvas &canvas, const QRect &rect) const;

    QString m_code = QStringLiteral("123456789012");
    BarCodeType m_type = BarCodeType::Code39;
};

} // namespace qvn::barcode
