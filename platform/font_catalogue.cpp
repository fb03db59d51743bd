#include "font_catalogue.h"

#include <QFontDatabase>

#include <algorithm>

namespace platform {

const QList<QPair<QString, QString>>& FontCatalogue::aliases()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Arial Narrow"), QStringLiteral("Nimbus Sans Narrow")},
        {QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("BKS OCRB"), QStringLiteral("OCR B")},
        {QStringLiteral("OCR-B"), QStringLiteral("OCR B")},
        {QStringLiteral("OCRB"), QStringLiteral("OCR B")},
    };
    return table;
}

QString FontCatalogue::installedFamily(const QString& storedName)
{
    const QStringList families = QFontDatabase::families();
    auto installed = [&](const QString& name) -> QString {
        for (const QString& f : families)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return {};
    };
    for (const auto& [windowsFace, family] : aliases()) {
        if (windowsFace.compare(storedName, Qt::CaseInsensitive) == 0) {
            const QString f = installed(family);
            if (!f.isEmpty())
                return f;
        }
    }
    return installed(storedName);
}

FontCatalogue::FaceInfo FontCatalogue::info(const QString& storedName)
{
    FaceInfo fi;
    fi.storedName = storedName;
    fi.family = installedFamily(storedName);
    fi.found = !fi.family.isEmpty();
    if (fi.found) {
        fi.scalable = QFontDatabase::isSmoothlyScalable(fi.family);
        fi.fixedPitch = QFontDatabase::isFixedPitch(fi.family);
    }
    return fi;
}

QStringList FontCatalogue::faces()
{
    QStringList out;
    for (const QString& f : QFontDatabase::families()) {
        if (f.startsWith(QLatin1Char('@')) || QFontDatabase::isPrivateFamily(f) ||
            !QFontDatabase::isSmoothlyScalable(f))
            continue;
        out << f;
    }
    for (const auto& alias : aliases())
        if (!installedFamily(alias.first).isEmpty())
            out << alias.first;
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const QString& a, const QString& b) {
                              return a.compare(b, Qt::CaseInsensitive) == 0;
                          }),
              out.end());
    return out;
}

QFont FontCatalogue::font(const QString& storedName, int pixelSize)
{
    const QString family = installedFamily(storedName);
    QFont f(family.isEmpty() ? storedName : family);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    return f;
}

} // namespace platform
