// Reads the serial-number store, the incrementing-number record and the
// option-list record from arbitrary bytes; the first byte chooses which, the
// next two the label version. Any input either reads or fails cleanly; a store or record that
// reads must write and read back to the same content. Records that read are
// stepped by their amount in bulk, limit included, which must not stall.
#include "model/globals.h"
#include "variables/inc_number.h"
#include "variables/option_list.h"
#include "variables/serial_num_store.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    if (data[0] & 1) {
        QMap<QString, QString> map;
        if (!CSerialNumStore::Decode(bytes, map, nullptr))
            return 0;
        QMap<QString, QString> again;
        if (!CSerialNumStore::Decode(CSerialNumStore::Encode(map), again, nullptr) || again != map)
            std::abort();
        return 0;
    }
    theFileVersion = data[1] | (data[2] << 8);
    if (data[0] & 2) {
        // The option list's record, with the link of an unconnected list.
        COptionList list;
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        try {
            platform::Archive ar(&in, platform::Archive::Load);
            list.Serialize(ar);
        } catch (const platform::ArchiveError&) {
            return 0;
        }
        if (list.Options.size() != list.Data.size())
            std::abort();
        QByteArray out;
        {
            QBuffer b(&out);
            b.open(QIODevice::WriteOnly);
            platform::Archive ar(&b, platform::Archive::Store);
            list.Serialize(ar);
            ar.Flush();
        }
        theFileVersion = 609;
        COptionList back;
        QBuffer b2;
        b2.setData(out);
        b2.open(QIODevice::ReadOnly);
        platform::Archive ar2(&b2, platform::Archive::Load);
        back.Serialize(ar2);
        if (back.Options != list.Options || back.Data != list.Data ||
            back.SelectionField != list.SelectionField)
            std::abort();
        return 0;
    }
    CIncNumber n;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&in, platform::Archive::Load);
        n.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return 0;
    }
    QByteArray out;
    {
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        platform::Archive ar(&b, platform::Archive::Store);
        n.Serialize(ar);
        ar.Flush();
    }
    theFileVersion = 609;
    CIncNumber back;
    QBuffer b2;
    b2.setData(out);
    b2.open(QIODevice::ReadOnly);
    platform::Archive ar2(&b2, platform::Archive::Load);
    back.Serialize(ar2);
    if (back.StartValue != n.StartValue || back.Sequence != n.Sequence ||
        back.LimitValue != n.LimitValue || back.Amount != n.Amount)
        std::abort();
    // Bulk steps by the record's amount, bounded text so the run stays short.
    const QString start = n.StartValue.left(64);
    const QString limit = n.LimitValue.left(64);
    const std::uint64_t count =
        n.Amount < 0 ? std::uint64_t(-qint64(n.Amount)) : std::uint64_t(n.Amount);
    CIncNumber::StepWithLimit(start, n.StyleType, n.Sequence, count, n.Amount > 0,
                              n.Action ? &limit : nullptr);
    return 0;
}
