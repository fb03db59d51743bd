#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace platform {

// A read-only view of a compound file (the structured-storage container in
// which other programs keep embedded objects). The whole container is
// checked when it is opened: header, sector allocation table, directory,
// mini-stream and the chain of every stream must lie inside the given bytes
// and end without a loop. Nothing is allocated beyond the size of the bytes,
// so any input is safe to open.
class CompoundFile
{
public:
    // The container in bytes; nullopt (and a short reason in error, in
    // English, for logs and tests) when it is not a well-formed one.
    static std::optional<CompoundFile> open(const QByteArray& bytes, QString* error = nullptr);

    // The class id of the root storage.
    QUuid rootClassId() const { return m_rootClassId; }
    // The stream of the root storage of that name (compared without regard to
    // case, as the container does); nullopt when there is none.
    std::optional<QByteArray> rootStream(const QString& name) const;

    // The size of a sector: 512 or 4096.
    quint32 sectorSize() const { return m_sectorSize; }

private:
    struct Entry
    {
        QString name;
        quint8 type = 0; // 0 unused, 1 storage, 2 stream, 5 root
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    CompoundFile() = default;
    // The checks of open, in order; each step fills what the next reads and
    // sets error on the first fault.
    bool parse(QString& error);
    bool readHeader(QString& error);
    bool readAllocationTable(QString& error);
    bool readDirectory(QString& error);
    bool checkDirectoryTree(QString& error) const;
    bool readMiniStream(QString& error);
    bool checkStreamChains(QString& error) const;
    // Where sector n starts in the bytes.
    qsizetype sectorOffset(quint32 sector) const;
    // The sectors of a chain through table, starting at start; false when a
    // sector lies outside limit, the chain loops or is longer than limit.
    static bool chain(const std::vector<quint32>& table, quint32 start, quint32 limit,
                      std::vector<quint32>& sectors);
    // The sectors of a stream's chain; false when the chain is bad or too
    // short for the stream's size.
    bool streamSectors(const Entry& entry, std::vector<quint32>& sectors) const;
    std::optional<QByteArray> streamData(const Entry& entry) const;

    QByteArray m_bytes;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
    QUuid m_rootClassId;
};

} // namespace platform
