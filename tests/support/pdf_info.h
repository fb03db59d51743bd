#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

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

} // namespace testing_support
