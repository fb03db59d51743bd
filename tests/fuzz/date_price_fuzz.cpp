// Reads the date/time stamp and price calculation records from arbitrary
// bytes; the first byte chooses which, the next two the label version. Any
// input either reads or fails cleanly; a record that reads must write and
// read back to the same content, and computing its value must end.
#include "model/globals.h"
#include "variables/date_time.h"
#include "variables/price_calc.h"
#include "variables/script_environment.h"

#include <QBuffer>
#include <QTimeZone>

#include <cstdlib>

namespace {

template <class T> bool read(T& v, const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&in, platform::Archive::Load);
        v.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return false;
    }
    return true;
}

template <class T> QByteArray write(T& v)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    platform::Archive ar(&b, platform::Archive::Store);
    v.Serialize(ar);
    ar.Flush();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static ScriptEnvironment environment = [] {
        ScriptEnvironment e;
        e.setCurrentTime(1735646400); // 2024-12-31 12:00 UTC
        e.setTimeZone(QTimeZone::utc());
        e.setLocale(QLocale::c());
        return e;
    }();
    CDateTime::SetEnvironment(&environment);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    theFileVersion = data[1] | (data[2] << 8);
    if (data[0] & 1) {
        CPriceCalculation p;
        if (!read(p, bytes))
            return 0;
        p.Recalculate();
        const QByteArray out = write(p);
        theFileVersion = 609;
        CPriceCalculation back;
        if (!read(back, out) || write(back) != out)
            std::abort();
        return 0;
    }
    CDateTime d;
    if (!read(d, bytes))
        return 0;
    QString value;
    const qint64 t = environment.currentTime() + qint64(d.offsetDays) * 86400;
    CDateTime::FormatTime(value, d.format, t);
    const QByteArray out = write(d);
    theFileVersion = 609;
    CDateTime back;
    if (!read(back, out) || write(back) != out || back.format != d.format)
        std::abort();
    return 0;
}
