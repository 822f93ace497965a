#pragma once
// The Canvas over a PDF file written with libharu. Units are tenths of a millimetre on Letter paper (2159 x 2794),
// upright unless set to landscape. As on a printer, the page drawn on is the paper less a margin of a quarter inch all
// round (2031 x 2666, origin at its top left): a layout that reaches the page's edges still stays on the paper with a
// margin, where a printer could print it. Text is drawn in the standard PDF fonts, not embedded: Arial as
// Helvetica, Times New Roman as Times, Courier New as Courier (each with its bold and italic faces), any other
// name as Helvetica; text is WinAnsi and is measured with the standard fonts' own metrics. A text holding a
// character WinAnsi lacks is drawn and measured instead in the metric-compatible Liberation face (Sans, Serif, Mono),
// embedded as a subset with UTF-8 text, loaded once per document; where that face's file is missing a warning is
// logged and such characters are drawn as "?". Pictures are stored as JPEG of quality 90. The file is written under a
// temporary name in its folder and put in place only when whole, so a failed document leaves no file and an older file
// as it was. It is not synced to disk (Durability::Regenerable): a document is made again from the data whenever it is
// wanted. Anything libharu or the file system refuses raises CanvasError.

#include "platform/print/Canvas.h"

#include <memory>

namespace qvn::print {

// The document properties a PDF file carries. An empty title takes the title given to beginDoc.
struct PdfProperties {
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString producer;
    friend bool operator==(const PdfProperties &, const PdfProperties &) = default;
};

class PdfCanvas : public Canvas {
public:
    static constexpr int kPaperWidth = 2159;
    static constexpr int kPaperHeight = 2794;
    static constexpr int kMargin = 64;
    static constexpr int kPageWidth = kPaperWidth - 2 * kMargin;
    static constexpr int kPageHeight = kPaperHeight - 2 * kMargin;
    static constexpr int kUnitsPerInch = 254;

    explicit PdfCanvas(const QString &fileName = QString());
    ~PdfCanvas() override; // drops a document that was not ended: no file is written
    PdfCanvas(const PdfCanvas &) = delete;
    PdfCanvas &operator=(const PdfCanvas &) = delete;

    // The file the next document is written to; it is taken when the document begins.
    void setFileName(const QString &fileName);
    QString fileName() const;
    // Taken when the document ends, so they may be set while it is drawn.
    void setProperties(const PdfProperties &properties);
    PdfProperties properties() const;
    // The file the last document was written to whole; empty while a document is drawn and after one that failed
    // or was aborted.
    QString writtenFile() const;

    // The standard font a canvas font is drawn in ("Helvetica-Bold", "Times-Italic", "Courier-BoldOblique").
    static QString standardFontName(const CanvasFont &font);

    void beginDoc(const QString &title) override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    int pageNumber() const override;

    // The pages of the next document lie on their side (Letter landscape, 2666 x 2031 to draw on); taken when the
    // document begins.
    void setLandscape(bool landscape);
    bool landscape() const;

    int pageWidth() const override;
    int pageHeight() const override;
    int resolutionX() const override { return kUnitsPerInch; }
    int resolutionY() const override { return kUnitsPerInch; }

    void setFont(const CanvasFont &font) override;
    CanvasFont font() const override;
    void setPen(const CanvasPen &pen) override;
    CanvasPen pen() const override;
    void setBrush(const CanvasBrush &brush) override;
    CanvasBrush brush() const override;

    void textOut(int x, int y, const QString &text) override;
    int textWidth(const QString &text) override;
    int textHeight(const QString &text) override;

    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    QPoint penPos() const override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void fillRect(const QRect &rect) override;
    void fillRectF(const QRectF &rect) override;
    void stretchDraw(const QRect &rect, const QImage &image) override;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace qvn::print
