#include "platform/print/PdfCanvas.h"

#include "platform/files/StagedFile.h"
#include "platform/files/Windows1252.h"
#include "platform/print/TrueTypeFaces.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPainter>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <hpdf.h>
#include <jpeglib.h>

namespace qvn::print {

namespace {

constexpr double kPointsPerUnit = 72.0 / PdfCanvas::kUnitsPerInch;
// Letter in points: 2159 and 2794 tenths of a millimetre are exactly 612 and 792.
constexpr HPDF_REAL kPageWidthPoints = 612;
constexpr HPDF_REAL kPageHeightPoints = 792;
constexpr int kJpegQuality = 90;
// The underline of all three standard families lies 100/1000 em below the baseline and is 50/1000 em thick.
constexpr double kUnderlinePosition = -100;
constexpr double kUnderlineThickness = 50;
constexpr HPDF_UINT32 kCopyChunk = 1 << 16;

enum Family { Helvetica, Times, Courier };

// Faces by family, then bold + 2 x italic.
constexpr std::array<std::array<const char *, 4>, 3> kFaces = {{
    {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
    {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
}};

Family familyOf(const QString &name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0 ||
        n.compare(QLatin1String("Times"), Qt::CaseInsensitive) == 0)
        return Times;
    if (n.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ||
        n.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return Courier;
    return Helvetica;
}

// The TrueType family with the widths of each standard family.
constexpr std::array<LiberationFamily, 3> kLiberation = {LiberationFamily::Sans, LiberationFamily::Serif,
                                                         LiberationFamily::Mono};

int faceIndex(const CanvasFont &font)
{
    return familyOf(font.name) * 4 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
}

double points(double units)
{
    return units * kPointsPerUnit;
}

int units(double points)
{
    return qRound(points / kPointsPerUnit);
}

// WinAnsi bytes; control characters and the bytes WinAnsi leaves without a glyph become '?' as well, so that
// every character drawn is one glyph and nothing ends the C string early.
QByteArray winAnsi(const QString &text)
{
    QByteArray bytes = toWindows1252(text);
    for (char &c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            c = '?';
    }
    return bytes;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// UTF-8 for a TrueType face, with control characters as '?' as in winAnsi. libharu's UTF-8 encoder reads only the
// Basic Multilingual Plane and drops a character beyond it without a trace, so such a character is a '?' as well.
QByteArray utf8Glyphs(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cleaned += QLatin1Char('?');
            ++i;
        } else if (c.isSurrogate() || isControl(c.unicode())) {
            cleaned += QLatin1Char('?');
        } else {
            cleaned += c;
        }
    }
    return cleaned.toUtf8();
}

// A text that needs a TrueType face: one the standard fonts' WinAnsi cannot hold.
bool needsTrueType(const QString &text)
{
    return !firstNotInWindows1252(text).isEmpty();
}

// ---- JPEG through libjpeg ----

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void failJpeg(j_common_ptr info)
{
    auto *failure = reinterpret_cast<JpegFailure *>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Only plain data lives in this frame, so that libjpeg's long jump out of a failure skips no destructor. The
// caller frees *out whatever the result.
bool encodeJpeg(const unsigned char *pixels, int width, int height, qsizetype stride, bool gray, unsigned char **out,
                unsigned long *size, char *message)
{
    jpeg_compress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failJpeg;
    failure.message[0] = 0;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", failure.message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + qsizetype(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

QByteArray toJpeg(const QImage &image)
{
    QImage flat = image;
    if (flat.hasAlphaChannel()) {
        // JPEG has no transparency: what shows through is the white page.
        flat = QImage(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    const bool gray = flat.isGrayscale();
    flat = flat.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeJpeg(flat.constBits(), flat.width(), flat.height(), flat.bytesPerLine(), gray, &out, &size,
                               message);
    QByteArray jpeg = ok ? QByteArray(reinterpret_cast<const char *>(out), qsizetype(size)) : QByteArray();
    std::free(out);
    if (!ok)
        throw CanvasError(QStringLiteral("A picture could not be compressed for the PDF file: %1")
                              .arg(QString::fromLocal8Bit(message)));
    return jpeg;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

struct PdfCanvas::State {
    HPDF_Doc pdf = nullptr;
    HPDF_Page page = nullptr;
    int pageNumber = 0;

    QString fileName;
    bool landscape = false;
    bool docLandscape = false; // of the document being drawn

    // The page's vertical coordinate in points (PDF counts up from the bottom) of a distance in units from the
    // top: Letter upright, or lying on its side.
    HPDF_REAL fromTop(double unitsDown) const
    {
        return HPDF_REAL((docLandscape ? kPageWidthPoints : kPageHeightPoints) - points(unitsDown));
    }
    PdfProperties properties;
    QString docTitle;
    QString written;
    std::unique_ptr<StagedFile> target;

    CanvasFont font;
    int fontFace = faceIndex(CanvasFont()); // of font, found when it is set rather than on every text
    CanvasPen pen;
    CanvasBrush brush;
    QPoint penPos;

    // The first libharu error since the last check.
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS errorDetail = HPDF_OK;

    // Per document: the faces taken so far and the pictures stored (by QImage::cacheKey, so a logo drawn on
    // every page is stored once), with the JPEG data kept until the document is written.
    std::array<HPDF_Font, 12> faces{};
    QHash<qint64, HPDF_Image> images;
    QList<QByteArray> jpegs;
    // Per document too: the embedded TrueType faces of texts WinAnsi cannot hold, and the faces whose file was
    // found missing (said once, then drawn with "?" as the standard font has it).
    std::array<HPDF_Font, 12> trueTypeFaces{};
    std::array<bool, 12> trueTypeMissing{};
    bool utfEncodings = false;

    // What the page's graphics state holds, so that a setting that has not changed is not written again.
    struct Graphics {
        bool fillSet = false;
        QRgb fill = 0;
        bool strokeSet = false;
        QRgb stroke = 0;
        HPDF_REAL lineWidth = -1;
        int dashKey = -1;
        HPDF_Font font = nullptr;
        HPDF_REAL fontSize = 0;
    } graphics;

    static void HPDF_STDCALL onError(HPDF_STATUS error, HPDF_STATUS detail, void *self)
    {
        auto *s = static_cast<State *>(self);
        if (s->error == HPDF_OK) {
            s->error = error;
            s->errorDetail = detail;
        }
    }

    void raiseIfFailed(const QString &what)
    {
        if (error == HPDF_OK)
            return;
        const HPDF_STATUS e = error;
        const HPDF_STATUS detail = errorDetail;
        error = errorDetail = HPDF_OK;
        HPDF_ResetError(pdf);
        throw CanvasError(
            QStringLiteral("The PDF document could not be made: %1 failed (libharu error 0x%2, detail %3).")
                .arg(what)
                .arg(qulonglong(e), 4, 16, QLatin1Char('0'))
                .arg(qulonglong(detail)));
    }

    void requireActive(const char *what) const
    {
        if (pageNumber == 0)
            throw CanvasError(QStringLiteral("%1 called outside a document.").arg(QLatin1String(what)));
    }

    void forgetDocument()
    {
        faces.fill(nullptr);
        trueTypeFaces.fill(nullptr);
        trueTypeMissing.fill(false);
        utfEncodings = false;
        images.clear();
        jpegs.clear();
        page = nullptr;
    }

    // Starts an empty document: the one drawn next, or one that fonts are measured with between documents.
    void freshDocument()
    {
        forgetDocument();
        HPDF_NewDoc(pdf);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
        HPDF_SetCurrentEncoder(pdf, "WinAnsiEncoding");
    }

    // Frees what the document held; a measurement made before the next one starts a document of its own.
    void dropDocument()
    {
        target.reset();
        pageNumber = 0;
        forgetDocument();
        HPDF_FreeDoc(pdf);
        error = errorDetail = HPDF_OK;
    }

    void addPage()
    {
        page = HPDF_AddPage(pdf);
        if (!page)
            raiseIfFailed(QStringLiteral("adding a page"));
        HPDF_Page_SetWidth(page, docLandscape ? kPageHeightPoints : kPageWidthPoints);
        HPDF_Page_SetHeight(page, docLandscape ? kPageWidthPoints : kPageHeightPoints);
        // The ends and corners of the printer canvas's lines. The square end is named by its value: libharu
        // releases spell its name differently.
        HPDF_Page_SetLineCap(page, static_cast<HPDF_LineCap>(2));
        HPDF_Page_SetLineJoin(page, HPDF_MITER_JOIN);
        // Everything drawn on the page stands inside the paper's margin.
        HPDF_Page_Concat(page, 1, 0, 0, 1, HPDF_REAL(points(PdfCanvas::kMargin)),
                         -HPDF_REAL(points(PdfCanvas::kMargin)));
        graphics = Graphics();
        raiseIfFailed(QStringLiteral("adding a page"));
    }

    // The face of the current font.
    HPDF_Font face()
    {
        HPDF_Font &slot = faces[std::size_t(fontFace)];
        if (!slot) {
            if (!HPDF_HasDoc(pdf))
                freshDocument();
            slot = HPDF_GetFont(pdf, kFaces[std::size_t(fontFace / 4)][std::size_t(fontFace % 4)], "WinAnsiEncoding");
            if (!slot)
                raiseIfFailed(QStringLiteral("loading the font %1").arg(standardFontName(font)));
        }
        return slot;
    }

    void useUtfEncodings()
    {
        if (!utfEncodings) {
            HPDF_UseUTFEncodings(pdf);
            utfEncodings = true;
        }
    }

    // The current font's metric-compatible TrueType face, embedded, taking UTF-8; null when its file is missing.
    HPDF_Font trueTypeFace()
    {
        const auto i = std::size_t(fontFace);
        if (trueTypeFaces[i] || trueTypeMissing[i])
            return trueTypeFaces[i];
        if (!HPDF_HasDoc(pdf))
            freshDocument();
        const QString file = liberationFaceFile(kLiberation[i / 4], i % 4 & 1, i % 4 & 2);
        if (file.isEmpty()) {
            trueTypeMissing[i] = true;
            qWarning("No TrueType face stands in for %s (fonts-liberation2 is not installed): characters outside "
                     "Windows-1252 are drawn as \"?\" in this PDF document.",
                     qPrintable(standardFontName(font)));
            return nullptr;
        }
        useUtfEncodings();
        const char *name = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(file).constData(), HPDF_TRUE);
        if (name)
            trueTypeFaces[i] = HPDF_GetFont(pdf, name, "UTF-8");
        if (!trueTypeFaces[i]) {
            raiseIfFailed(QStringLiteral("loading the font %1").arg(file));
            throw CanvasError(QStringLiteral("The font %1 could not be loaded.").arg(file));
        }
        return trueTypeFaces[i];
    }

    // A text in the face it is drawn and measured with: the standard font where WinAnsi holds it, else the
    // TrueType face.
    struct Run {
        HPDF_Font font;
        QByteArray bytes;
    };
    Run runOf(const QString &text)
    {
        if (needsTrueType(text))
            if (HPDF_Font f = trueTypeFace())
                return {f, utf8Glyphs(text)};
        return {face(), winAnsi(text)};
    }

    void setFill(const QColor &c)
    {
        if (graphics.fillSet && graphics.fill == c.rgb())
            return;
        HPDF_Page_SetRGBFill(page, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
        graphics.fillSet = true;
        graphics.fill = c.rgb();
    }

    // The pen's colour, width and dashes; widths in points, 0 being the thinnest line the device draws.
    void applyPen()
    {
        const QColor &c = pen.color;
        if (!graphics.strokeSet || graphics.stroke != c.rgb()) {
            HPDF_Page_SetRGBStroke(page, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
            graphics.strokeSet = true;
            graphics.stroke = c.rgb();
        }
        const HPDF_REAL width = pen.width > 0 ? HPDF_REAL(points(pen.width)) : 0;
        if (graphics.lineWidth != width) {
            HPDF_Page_SetLineWidth(page, width);
            graphics.lineWidth = width;
        }
        // The painter's dash patterns in multiples of the line width; libharu takes whole points.
        const HPDF_UINT16 unit = HPDF_UINT16(qBound(1, qRound(width), 20));
        const int dashKey = int(pen.style) * 100 + unit;
        if (graphics.dashKey == dashKey)
            return;
        graphics.dashKey = dashKey;
        const HPDF_UINT16 u = unit;
        switch (pen.style) {
        case PenStyle::Dash: {
            const HPDF_UINT16 p[] = {HPDF_UINT16(4 * u), HPDF_UINT16(2 * u)};
            HPDF_Page_SetDash(page, p, 2, 0);
            break;
        }
        case PenStyle::Dot: {
            const HPDF_UINT16 p[] = {u, HPDF_UINT16(2 * u)};
            HPDF_Page_SetDash(page, p, 2, 0);
            break;
        }
        case PenStyle::DashDot: {
            const HPDF_UINT16 p[] = {HPDF_UINT16(4 * u), HPDF_UINT16(2 * u), u, HPDF_UINT16(2 * u)};
            HPDF_Page_SetDash(page, p, 4, 0);
            break;
        }
        case PenStyle::DashDotDot: {
            const HPDF_UINT16 p[] = {HPDF_UINT16(4 * u), HPDF_UINT16(2 * u), u, HPDF_UINT16(2 * u), u,
                                     HPDF_UINT16(2 * u)};
            HPDF_Page_SetDash(page, p, 6, 0);
            break;
        }
        case PenStyle::Solid:
        case PenStyle::Clear: HPDF_Page_SetDash(page, nullptr, 0, 0); break;
        }
    }

    // Fills [x, x + w) x [y, y + h) in units with the colour.
    void fill(double x, double y, double w, double h, const QColor &c)
    {
        if (w <= 0 || h <= 0)
            return;
        setFill(c);
        HPDF_Page_Rectangle(page, HPDF_REAL(points(x)), fromTop(y + h), HPDF_REAL(points(w)), HPDF_REAL(points(h)));
        HPDF_Page_Fill(page);
    }

    HPDF_Image imageFor(const QImage &image)
    {
        if (const auto it = images.constFind(image.cacheKey()); it != images.cend())
            return *it;
        jpegs << toJpeg(image);
        const QByteArray &jpeg = jpegs.constLast();
        HPDF_Image stored = HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()),
                                                      HPDF_UINT(jpeg.size()));
        if (!stored)
            raiseIfFailed(QStringLiteral("storing a picture"));
        images.insert(image.cacheKey(), stored);
        return stored;
    }

    void writeInfo(HPDF_InfoType type, const QString &value)
    {
        if (value.isEmpty())
            return;
        if (!needsTrueType(value)) {
            HPDF_SetInfoAttr(pdf, type, winAnsi(value).constData());
            return;
        }
        useUtfEncodings();
        HPDF_SetCurrentEncoder(pdf, "UTF-8");
        HPDF_SetInfoAttr(pdf, type, utf8Glyphs(value).constData());
        HPDF_SetCurrentEncoder(pdf, "WinAnsiEncoding");
    }

    void writeProperties()
    {
        // Strings of the document information are written through the current encoder as Unicode: WinAnsi, or
        // UTF-8 for a string WinAnsi cannot hold.
        writeInfo(HPDF_INFO_TITLE, properties.title.isEmpty() ? docTitle : properties.title);
        writeInfo(HPDF_INFO_AUTHOR, properties.author);
        writeInfo(HPDF_INFO_SUBJECT, properties.subject);
        writeInfo(HPDF_INFO_KEYWORDS, properties.keywords);
        writeInfo(HPDF_INFO_PRODUCER, properties.producer);
        const QDateTime now = QDateTime::currentDateTime();
        const int offset = now.offsetFromUtc();
        HPDF_Date date{};
        date.year = now.date().year();
        date.month = now.date().month();
        date.day = now.date().day();
        date.hour = now.time().hour();
        date.minutes = now.time().minute();
        date.seconds = now.time().second();
        date.ind = offset == 0 ? 'Z' : (offset > 0 ? '+' : '-');
        date.off_hour = qAbs(offset) / 3600;
        date.off_minutes = qAbs(offset) % 3600 / 60;
        HPDF_SetInfoDateAttr(pdf, HPDF_INFO_CREATION_DATE, date);
    }

    void writeFile()
    {
        writeProperties();
        raiseIfFailed(QStringLiteral("setting the document properties"));
        HPDF_SaveToStream(pdf);
        raiseIfFailed(QStringLiteral("writing the document"));
        HPDF_UINT32 left = HPDF_GetStreamSize(pdf);
        QByteArray chunk(qsizetype(qMin(left, kCopyChunk)), Qt::Uninitialized);
        while (left > 0) {
            HPDF_UINT32 size = qMin(left, kCopyChunk);
            HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(chunk.data()), &size);
            raiseIfFailed(QStringLiteral("writing the document"));
            if (size == 0 || !target->write(chunk.constData(), size))
                break;
            left -= size;
        }
        if (left > 0 || !target->commit())
            throw CanvasError(QStringLiteral("The PDF file %1 could not be written: %2")
                                  .arg(fileName, target->error().isEmpty()
                                                     ? QStringLiteral("the document was cut short")
                                                     : target->error()));
    }
};

// ---------------------------------------------------------------------------------------------------------------

PdfCanvas::PdfCanvas(const QString &fileName) : d(std::make_unique<State>())
{
    d->fileName = fileName;
    d->pdf = HPDF_New(&State::onError, d.get());
    if (!d->pdf)
        throw CanvasError(QStringLiteral("The PDF library could not be started."));
}

PdfCanvas::~PdfCanvas()
{
    d->target.reset();
    HPDF_Free(d->pdf);
}

void PdfCanvas::setFileName(const QString &fileName)
{
    d->fileName = fileName;
}

QString PdfCanvas::fileName() const
{
    return d->fileName;
}

void PdfCanvas::setProperties(const PdfProperties &properties)
{
    d->properties = properties;
}

PdfProperties PdfCanvas::properties() const
{
    return d->properties;
}

QString PdfCanvas::writtenFile() const
{
    return d->written;
}

QString PdfCanvas::standardFontName(const CanvasFont &font)
{
    const int i = faceIndex(font);
    return QLatin1String(kFaces[std::size_t(i / 4)][std::size_t(i % 4)]);
}

void PdfCanvas::setLandscape(bool landscape)
{
    d->landscape = landscape;
}

bool PdfCanvas::landscape() const
{
    return d->landscape;
}

int PdfCanvas::pageWidth() const
{
    return (d->pageNumber ? d->docLandscape : d->landscape) ? kPageHeight : kPageWidth;
}

int PdfCanvas::pageHeight() const
{
    return (d->pageNumber ? d->docLandscape : d->landscape) ? kPageWidth : kPageHeight;
}

void PdfCanvas::beginDoc(const QString &title)
{
    if (d->pageNumber)
        throw CanvasError(QStringLiteral("A document is already being drawn."));
    if (d->fileName.isEmpty())
        throw CanvasError(QStringLiteral("No file name was given for the PDF document."));
    d->written.clear();
    // The temporary file is made now, so that a folder that cannot take the file fails before anything is drawn.
    auto target = std::make_unique<StagedFile>(d->fileName, FileAccess::Default, Durability::Regenerable);
    if (!target->open())
        throw CanvasError(QStringLiteral("The PDF file %1 could not be created: %2").arg(d->fileName, target->error()));
    d->freshDocument();
    d->target = std::move(target);
    d->docTitle = title;
    d->docLandscape = d->landscape;
    try {
        d->raiseIfFailed(QStringLiteral("starting a document"));
        d->addPage();
    } catch (...) {
        d->dropDocument();
        throw;
    }
    d->pageNumber = 1;
    d->penPos = QPoint();
}

void PdfCanvas::newPage()
{
    d->requireActive("newPage");
    d->addPage();
    ++d->pageNumber;
}

void PdfCanvas::endDoc()
{
    d->requireActive("endDoc");
    try {
        d->writeFile();
    } catch (...) {
        d->dropDocument();
        throw;
    }
    d->written = d->target->targetPath();
    d->dropDocument();
}

void PdfCanvas::abortDoc()
{
    d->dropDocument();
}

int PdfCanvas::pageNumber() const
{
    return d->pageNumber;
}

void PdfCanvas::setFont(const CanvasFont &font)
{
    d->font = font;
    d->fontFace = faceIndex(font);
}

CanvasFont PdfCanvas::font() const
{
    return d->font;
}

void PdfCanvas::setPen(const CanvasPen &pen)
{
    d->pen = pen;
}

CanvasPen PdfCanvas::pen() const
{
    return d->pen;
}

void PdfCanvas::setBrush(const CanvasBrush &brush)
{
    d->brush = brush;
}

CanvasBrush PdfCanvas::brush() const
{
    return d->brush;
}

int PdfCanvas::textWidth(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const State::Run run = d->runOf(text);
    const HPDF_TextWidth w = HPDF_Font_TextWidth(run.font, reinterpret_cast<const HPDF_BYTE *>(run.bytes.constData()),
                                                 HPDF_UINT(run.bytes.size()));
    d->raiseIfFailed(QStringLiteral("measuring a text"));
    return units(double(w.width) * d->font.size / 1000.0);
}

int PdfCanvas::textHeight(const QString &)
{
    // The line is the height of the face's bounding box, so that accents above capitals and descenders stay
    // within the cell, as they do within the line of a TrueType face.
    const HPDF_Box box = HPDF_Font_GetBBox(d->face());
    d->raiseIfFailed(QStringLiteral("measuring a text"));
    return units(double(box.top - box.bottom) * d->font.size / 1000.0);
}

void PdfCanvas::textOut(int x, int y, const QString &text)
{
    d->requireActive("textOut");
    if (text.isEmpty())
        return;
    const State::Run run = d->runOf(text);
    HPDF_Font f = run.font;
    const double size = d->font.size;
    // The line and its baseline are the standard font's whatever face draws the text, so that runs of both
    // kinds side by side share one baseline.
    HPDF_Font standard = d->face();
    const HPDF_Box box = HPDF_Font_GetBBox(standard);
    const bool measured = d->brush.style == BrushStyle::Solid || d->font.underline || d->font.strikeOut;
    const int width = measured ? textWidth(text) : 0;
    if (d->brush.style == BrushStyle::Solid)
        d->fill(x, y, width, textHeight(text), d->brush.color);

    const double baseline = y + double(box.top) * size / 1000.0 / kPointsPerUnit;
    d->setFill(d->font.color);
    if (d->graphics.font != f || d->graphics.fontSize != HPDF_REAL(size)) {
        HPDF_Page_SetFontAndSize(d->page, f, HPDF_REAL(size));
        d->graphics.font = f;
        d->graphics.fontSize = HPDF_REAL(size);
    }
    HPDF_Page_BeginText(d->page);
    HPDF_Page_TextOut(d->page, HPDF_REAL(points(x)), d->fromTop(baseline), run.bytes.constData());
    HPDF_Page_EndText(d->page);

    const double thickness = kUnderlineThickness * size / 1000.0 / kPointsPerUnit;
    if (d->font.underline) {
        const double centre = baseline - kUnderlinePosition * size / 1000.0 / kPointsPerUnit;
        d->fill(x, centre - thickness / 2, width, thickness, d->font.color);
    }
    if (d->font.strikeOut) {
        const double centre = baseline - double(HPDF_Font_GetXHeight(standard)) / 2 * size / 1000.0 / kPointsPerUnit;
        d->fill(x, centre - thickness / 2, width, thickness, d->font.color);
    }
    d->raiseIfFailed(QStringLiteral("drawing a text"));
}

void PdfCanvas::moveTo(int x, int y)
{
    d->penPos = QPoint(x, y);
}

void PdfCanvas::lineTo(int x, int y)
{
    d->requireActive("lineTo");
    if (d->pen.style != PenStyle::Clear) {
        d->applyPen();
        HPDF_Page_MoveTo(d->page, HPDF_REAL(points(d->penPos.x())), d->fromTop(d->penPos.y()));
        HPDF_Page_LineTo(d->page, HPDF_REAL(points(x)), d->fromTop(y));
        HPDF_Page_Stroke(d->page);
        d->raiseIfFailed(QStringLiteral("drawing a line"));
    }
    d->penPos = QPoint(x, y);
}

QPoint PdfCanvas::penPos() const
{
    return d->penPos;
}

void PdfCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    d->requireActive("rectangle");
    const int left = qMin(x1, x2);
    const int top = qMin(y1, y2);
    const int right = qMax(x1, x2);
    const int bottom = qMax(y1, y2);
    if (d->brush.style == BrushStyle::Solid)
        d->fill(left, top, right - left, bottom - top, d->brush.color);
    if (d->pen.style != PenStyle::Clear) {
        // The outline runs through the last unit inside the right and bottom edges, as on the printer canvas.
        d->applyPen();
        HPDF_Page_Rectangle(d->page, HPDF_REAL(points(left)), d->fromTop(bottom - 1),
                            HPDF_REAL(points(qMax(0, right - 1 - left))), HPDF_REAL(points(qMax(0, bottom - 1 - top))));
        HPDF_Page_Stroke(d->page);
    }
    d->raiseIfFailed(QStringLiteral("drawing a rectangle"));
}

void PdfCanvas::fillRect(const QRect &rect)
{
    fillRectF(QRectF(rect.normalized()));
}

void PdfCanvas::fillRectF(const QRectF &rect)
{
    d->requireActive("fillRect");
    if (d->brush.style != BrushStyle::Solid)
        return;
    const QRectF r = rect.normalized();
    d->fill(r.x(), r.y(), r.width(), r.height(), d->brush.color);
    d->raiseIfFailed(QStringLiteral("filling a rectangle"));
}

void PdfCanvas::stretchDraw(const QRect &rect, const QImage &image)
{
    d->requireActive("stretchDraw");
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    HPDF_Image stored = d->imageFor(image);
    HPDF_Page_DrawImage(d->page, stored, HPDF_REAL(points(rect.x())), d->fromTop(rect.y() + rect.height()),
                        HPDF_REAL(points(rect.width())), HPDF_REAL(points(rect.height())));
    d->raiseIfFailed(QStringLiteral("drawing a picture"));
}

} // namespace qvn::print
