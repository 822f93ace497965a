/*
 * Checks, check-digits and draws Code 39, UPC-A, EAN-13 and POSTNET bar codes. CodeProblem gives a
 * readable reason a code is invalid, and CheckCharacter and every drawing method refuse an invalid
 * code. Drawing asks libzint, loaded on first use, to lay out the bars without text or quiet
 * zones, then scales its rectangles onto a canvas. The placement methods work in target pixels: a
 * code is never drawn narrower than its narrowest bar allows, and room for a quiet zone on each
 * side is kept.
 */
#include "platform/barcode/BarCode.h"

#include "platform/print/Canvas.h"
#include "platform/print/PainterCanvas.h"

#include <QLibrary>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace qvn::barcode {

namespace {

// A character's position in this string is its Code 39 value, used by the mod-43 check, so the
// order must not change.
const QString kCode39Characters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
constexpr int kCode39MaxLength = 85;

bool allDigits(const QString &code)
{
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The mod-10 check digit of UPC-A and EAN-13: weights 3 and 1 from the right-most data digit.
QChar weightedCheckDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // For UPC-A data 03600029145 the weights from the left are 3,1,3,...; the weight-3 digits
        // sum to 14 (times 3 is 42), the others to 16, so the sum is 58 and the check digit is 2.
        const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
        sum += digits.at(i).digitValue() * weight;
    }
    // The outer modulo turns a sum that is already a multiple of ten into '0' rather than ten.
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// UPC-A and EAN-13: how many digits come before the check digit, and the type's name.
struct RetailCode {
    int dataDigits;
    QString name;
};

RetailCode retailCode(BarCodeType type)
{
    return type == BarCodeType::UPC_A ? RetailCode{11, QStringLiteral("UPC-A")}
                                      : RetailCode{12, QStringLiteral("EAN-13")};
}

QString retailProblem(BarCodeType type, const QString &code)
{
    const RetailCode r = retailCode(type);
    // A code is accepted with or without its check digit; only a code that includes it has the
    // digit checked below.
    if (!allDigits(code) || (code.size() != r.dataDigits && code.size() != r.dataDigits + 1))
        return QStringLiteral("A %1 bar code has %2 digits, or %3 with its check digit.")
            .arg(r.name)
            .arg(r.dataDigits)
            .arg(r.dataDigits + 1);
    if (code.size() == r.dataDigits + 1) {
        const QChar expected = weightedCheckDigit(code.left(r.dataDigits));
        if (code.back() != expected)
            return QStringLiteral("The check digit of the %1 code %2 is %3, not %4.")
                .arg(r.name, code.left(r.dataDigits), QString(expected), QString(code.back()));
    }
    return {};
}

// libzint, loaded when the first bar code is made rather than with the program, which starts without drawing any.
struct Zint {
    zint_symbol *(*create)() = nullptr;
    void (*destroy)(zint_symbol *symbol) = nullptr;
    int (*encodeAndBufferVector)(zint_symbol *symbol, const unsigned char *source, int length,
                                 int rotateAngle) = nullptr;
};

// Loading is tried only once, under std::call_once. A failure is remembered in why and thrown
// again on each later call, so a missing library is reported every time a bar code is asked for.
const Zint &zint()
{
    static std::once_flag once;
    static Zint api;
    static QString why;
    std::call_once(once, [] {
        // Kept loaded for the rest of the run, as a library the program was linked with would be.
        static QLibrary library(QStringLiteral(QVN_ZINT_LIBRARY));
        if (!library.load()) {
            why = QStringLiteral("libzint could not be loaded: %1").arg(library.errorString());
            return;
        }
        Zint z;
        z.create = reinterpret_cast<decltype(z.create)>(library.resolve("ZBarcode_Create"));
        z.destroy = reinterpret_cast<decltype(z.destroy)>(library.resolve("ZBarcode_Delete"));
        z.encodeAndBufferVector = reinterpret_cast<decltype(z.encodeAndBufferVector)>(
            library.resolve("ZBarcode_Encode_and_Buffer_Vector"));
        if (!z.create || !z.destroy || !z.encodeAndBufferVector)
            why = QStringLiteral("libzint could not be loaded: %1 lacks the functions used here.")
                      .arg(QStringLiteral(QVN_ZINT_LIBRARY));
        else
            api = z;
    });
    // api is assigned only when all three functions resolved, so a null create means the load
    // failed.
    if (!api.create)
        throw BarCodeError(why);
    return api;
}

// The deleter can call zint() because a symbol exists only after zint() has already succeeded.
struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { zint().destroy(symbol); }
};

// The bars of a valid code as libzint lays them out, in its own units.
std::unique_ptr<zint_symbol, SymbolDeleter> encode(BarCodeType type, const QString &code)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint().create());
    if (!symbol)
        throw BarCodeError(QStringLiteral("The bar code could not be made: out of memory."));
    QString data = code;
    switch (type) {
    case BarCodeType::Code39:
        symbol->symbology = BARCODE_CODE39;
        symbol->option_2 = 1; // the mod-43 check character
        break;
    case BarCodeType::UPC_A:
    case BarCodeType::EAN_13:
        symbol->symbology = type == BarCodeType::UPC_A ? BARCODE_UPCA : BARCODE_EANX;
        // Handed over complete, so that libzint neither pads nor guesses.
        if (data.size() == retailCode(type).dataDigits)
            data += CheckCharacter(type, code);
        break;
    case BarCodeType::PostNet: symbol->symbology = BARCODE_POSTNET; break;
    }
    // No human-readable text, no quiet zones and no guard descent leave only the bars in the
    // vector output; the quiet zones are added by quietZone instead.
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    symbol->guard_descent = 0;
    const QByteArray bytes = data.toLatin1();
    const int rc = zint().encodeAndBufferVector(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), 0);
    // Return codes below ZINT_ERROR are warnings and are accepted, but the output must still have
    // a positive width and height.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
        throw BarCodeError(
            QStringLiteral("The bar code %1 could not be made: %2").arg(code, QString::fromLatin1(symbol->errtxt)));
    return symbol;
}

} // namespace

QString BarCodeTypeName(BarCodeType type)
{
    switch (type) {
    case BarCodeType::Code39: return QStringLiteral("Code 39");
    case BarCodeType::UPC_A: return QStringLiteral("UPC-A");
    case BarCodeType::EAN_13: return QStringLiteral("EAN-13");
    case BarCodeType::PostNet: return QStringLiteral("POSTNET");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString CodeProblem(BarCodeType type, const QString &code)
{
    // Emptiness is checked first, so every type reports an empty code the same way.
    if (code.isEmpty())
        return QStringLiteral("The %1 bar code is empty.").arg(BarCodeTypeName(type));
    switch (type) {
    case BarCodeType::Code39:
        for (QChar c : code)
            if (!kCode39Characters.contains(c))
                return QStringLiteral("\"%1\" is not a character of Code 39 (digits, upper-case letters, space "
                                      "and -.$/+%).")
                    .arg(c);
        if (code.size() > kCode39MaxLength)
            return QStringLiteral("A Code 39 bar code holds at most %1 characters.").arg(kCode39MaxLength);
        return {};
    case BarCodeType::UPC_A:
    case BarCodeType::EAN_13: return retailProblem(type, code);
    case BarCodeType::PostNet:
        if (!allDigits(code) || (code.size() != 5 && code.size() != 9 && code.size() != 11))
            return QStringLiteral("A POSTNET bar code has 5, 9 or 11 digits.");
        return {};
    }
    return {};
}

QChar CheckCharacter(BarCodeType type, const QString &code)
{
    // An invalid code gives a null QChar instead of a check character.
    if (!CodeProblem(type, code).isEmpty())
        return {};
    switch (type) {
    case BarCodeType::Code39: {
        int sum = 0;
        for (QChar c : code)
            sum += int(kCode39Characters.indexOf(c));
        // For "AB" the values are 10 and 11, the sum is 21, and the check character is 'L'.
        return kCode39Characters.at(sum % 43);
    }
    case BarCodeType::UPC_A:
    // Only the data digits are summed, so a code that already holds a check digit gives the digit
    // it should have.
    case BarCodeType::EAN_13: return weightedCheckDigit(code.left(retailCode(type).dataDigits));
    case BarCodeType::PostNet: {
        int sum = 0;
        for (QChar c : code)
            sum += c.digitValue();
        // The POSTNET check digit brings the digit sum up to a multiple of ten: 12345 sums to 15,
        // giving 5.
        return QChar(u'0' + (10 - sum % 10) % 10);
    }
    }
    return {};
}

bool BarCode::validate(bool raiseError) const
{
    const QString problem = CodeProblem(m_type, m_code);
    if (problem.isEmpty())
        return true;
    if (raiseError)
        throw BarCodeError(problem);
    return false;
}

int BarCode::modules() const
{
    validate(true);
    // Each call encodes the code again, and libzint's vector width is taken as the number of
    // modules.
    return int(std::lround(encode(m_type, m_code)->width));
}

int BarCode::leastWidth(int dotsPerInch) const
{
    // A whisker below the product, so that a width that is whole in the target's units is not rounded up by one.
    return int(std::ceil(modules() * kNarrowestBarInches * dotsPerInch - 1e-9));
}

QRect BarCode::printedRect(const QRect &placed, int dotsPerInch) const
{
    // The placed rectangle is widened to the least width when needed, never narrowed, and keeps
    // its top-left corner and height.
    return QRect(placed.topLeft(), QSize(std::max(placed.width(), leastWidth(dotsPerInch)), placed.height()));
}

int BarCode::quietZone(int barsWidth) const
{
    // The quiet zone is kQuietZoneBars modules at the width each module takes in barsWidth; the
    // max guards against a division by zero.
    return int(std::ceil(double(kQuietZoneBars) * barsWidth / std::max(1, modules()) - 1e-9));
}

int BarCode::roomNeeded(int width, int dotsPerInch) const
{
    const int bars = std::max(width, leastWidth(dotsPerInch));
    // A quiet zone is needed on each side of the bars.
    return bars + 2 * quietZone(bars);
}

std::optional<QRect> BarCode::placeIn(const QRect &room, QPoint at, QSize size, int dotsPerInch) const
{
    // This check also keeps the clamp bounds below in order, since the room then holds both quiet
    // zones and the bars.
    if (roomNeeded(size.width(), dotsPerInch) > room.width())
        return std::nullopt;
    if (at.y() < room.top() || at.y() + size.height() > room.top() + room.height())
        return std::nullopt;
    const int bars = std::max(size.width(), leastWidth(dotsPerInch));
    const int quiet = quietZone(bars);
    // The requested x is moved only as far as needed to keep both quiet zones inside the room.
    const int x = std::clamp(at.x(), room.left() + quiet, room.left() + room.width() - quiet - bars);
    return QRect(x, at.y(), bars, size.height());
}

void BarCode::paintToCanvas(qvn::print::Canvas &canvas, const QRect &rect) const
{
    // The horizontal resolution decides the least width.
    paintStretched(canvas, printedRect(rect, canvas.resolutionX()));
}

void BarCode::paintStretched(qvn::print::Canvas &canvas, const QRect &rect) const
{
    validate(true);
    const auto symbol = encode(m_type, m_code);
    // The caller's brush and pen are saved here and restored after the bars are drawn.
    const qvn::print::CanvasBrush brush = canvas.brush();
    const qvn::print::CanvasPen pen = canvas.pen();
    canvas.setBrush({color(), qvn::print::BrushStyle::Solid});
    // The whole rectangle is first filled with the background colour, then each bar is drawn over
    // it in the bar colour.
    canvas.fillRect(rect);
    canvas.setBrush({barColor(), qvn::print::BrushStyle::Solid});
    // Separate horizontal and vertical scales stretch libzint's layout to fill the rectangle
    // exactly.
    const double sx = rect.width() / double(symbol->vector->width);
    const double sy = rect.height() / double(symbol->vector->height);
    for (const zint_vector_rect *bar = symbol->vector->rectangles; bar; bar = bar->next)
        canvas.fillRectF(
            QRectF(rect.left() + bar->x * sx, rect.top() + bar->y * sy, bar->width * sx, bar->height * sy));
    canvas.setBrush(brush);
    canvas.setPen(pen);
}

QImage BarCode::toImage() const
{
    validate(true);
    // The image has the fixed bitmap size at 96 dots per inch and is stretched to it, not widened
    // to the least width.
    qvn::print::ImageCanvas canvas(kBitmapSize, 96);
    canvas.beginDoc(QStringLiteral("Bar code"));
    paintStretched(canvas, QRect(QPoint(0, 0), kBitmapSize));
    canvas.endDoc();
    // Only the first page is returned; the bar code is drawn on a single page.
    return canvas.pages().constFirst();
}

void BarCode::saveToFile(const QString &path) const
{
    // The image is written in BMP format whatever extension the path has, and a failed write
    // throws.
    if (!toImage().save(path, "BMP"))
        throw BarCodeError(QStringLiteral("The bar code could not be saved as %1.").arg(path));
}

} // namespace qvn::barcode
