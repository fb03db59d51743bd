// Text-run and bullets records from outside bytes: a run (owning or sharing)
// and a bullet list loaded from any bytes, then measured, laid out, drawn and
// written back. Nothing may crash, leak or hang; a record either loads whole
// or is the archive error.
#include "text/bullet_array.h"
#include "text/text_base.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

bool load(platform::Serializable& object, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    try {
        object.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return false;
    }
    return true;
}

void store(platform::Serializable& object)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    object.Serialize(ar);
    ar.Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QImage image(64, 64, QImage::Format_RGB32);
    // Drawing a damaged font of any height is bounded by the image.
    const auto bounded = [](const CTextBase& run) {
        return run.GetFont()->GetCellHeight() <= 2000 && run.GetText().size() <= 64;
    };

    if (data[0] & 1) {
        CBulletArray bullets;
        if (!load(bullets, bytes))
            return 0;
        if (bullets.Count < 0 || bullets.Count > bullets.Points.size() ||
            bullets.Count > bullets.Texts.size())
            std::abort();
        if (bounded(bullets)) {
            QPainter p(&image);
            bullets.Draw(p, platform::Rect());
        }
        store(bullets);
        const QPoint points[3] = {{0, 0}, {0, 10}, {0, 20}};
        bullets.Layout(int(data[0] >> 6), points, 47);
        bullets.Rotate(0, 0, data[0]);
        store(bullets);
        return 0;
    }
    CLogFont shared;
    CTextBase run(&shared);
    if (!load(run, bytes))
        return 0;
    if (run.GetAdvances().size() != run.GetText().size())
        std::abort();
    if (bounded(run)) {
        QPainter p(&image);
        run.Draw(p, platform::Rect());
        p.end();
        platform::Rect ink;
        run.GetInkRect(ink);
    }
    run.KeepDigitsOnly();
    run.TrimLeadingZeros();
    run.GetDigitsValue();
    store(run);
    return 0;
}
