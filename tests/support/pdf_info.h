#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace testing_support {

inline constexpr double MmToPt = 72.0 / 25.4;

// What pdfinfo (poppler-utils) reports of a PDF: the page count (-1 when the
// file cannot be read) and each page's size in points.
struct PdfInfo
{
    int pages = -1;
    std::vector<QSizeF> sizes;
};

inline PdfInfo pdfInfo(const QString& file)
{
    PdfInfo result;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("1000"), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return result;
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
        QRegularExpression::MultilineOption);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (auto m = pages.match(out); m.hasMatch())
        result.pages = m.captured(1).toInt();
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result.sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return result;
}

// The text of each page of a PDF, by pdftotext -layout (poppler-utils).
inline QStringList pdfTextPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The top left corner (width x height pixels) of a PDF's first page at dpi,
// in grey, by pdftoppm (poppler-utils); out names the PNG it writes (without
// the extension). Null when it cannot be rendered.
inline QImage pdfCorner(const QString& file, int dpi, int width, int height, const QString& out)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
             QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
             QStringLiteral("-W"), QString::number(width), QStringLiteral("-H"),
             QString::number(height), QStringLiteral("-png"), QStringLiteral("-singlefile"), file,
             out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QImage(out + QStringLiteral(".png"));
}

// Page `page` (from 1) of a PDF at dpi in grey, by pdftoppm (poppler-utils); out names the PGM
// it writes (without the extension). Null when it cannot be rendered.
inline QImage pdfPageImage(const QString& file, int page, int dpi, const QString& out)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), file, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QImage(out + QStringLiteral(".pgm"));
}

} // namespace testing_support
