#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

// Our layer over the minizip library's classic interface: a zip archive
// written to or read from a random-access device (a buffer in memory, a
// file), never by a path of the library's own.

// Writes a zip archive: each entry deflated at the library's default level,
// its name in UTF-8 (the language-encoding flag set), its time the one given.
class ZipWriter
{
public:
    // device: open for reading and writing, positioned at its start.
    explicit ZipWriter(QIODevice* device);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool Open();
    bool IsOpen() const { return m_zip != nullptr; }
    // Starts an entry; false when the library refuses it.
    bool BeginEntry(const QString& name, const QDateTime& modified);
    bool Write(const char* data, qint64 size);
    bool EndEntry();
    // Writes the central directory; false when it could not be written.
    bool Close();

private:
    QIODevice* m_device;
    void* m_zip = nullptr;
    bool m_inEntry = false;
};

// Reads a zip archive entry by entry. Names come decoded: UTF-8 when the
// entry's language-encoding flag is set, else the legacy code page.
class ZipReader
{
public:
    enum Step
    {
        StepEntry, // an entry is current
        StepEnd,   // no more entries
        StepError, // the archive's directory is damaged
    };
    struct Entry
    {
        QByteArray rawName;
        QString name;
        QDateTime modified; // the entry's DOS time, as local time
        quint64 size = 0;   // the inflated size the directory states
    };

    // device: open for reading, random access.
    explicit ZipReader(QIODevice* device);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Open();
    // The number of entries the archive's directory states.
    quint64 EntryCount() const;
    // Going to another entry closes the current one's data first.
    Step First();
    Step Next();
    // The current entry's directory record; false when it cannot be read.
    bool Current(Entry* entry);
    bool OpenEntry();
    // Up to size inflated bytes; 0 at the end, negative on an error.
    qint64 Read(char* data, qint64 size);
    // False when the entry's data did not check (a CRC error).
    bool CloseEntry();

    // A DOS date and time (local, two-second steps) as the library gives it.
    static QDateTime FromDosFields(int year, int month0, int day, int hour, int minute, int second);

private:
    QIODevice* m_device;
    void* m_zip = nullptr;
    bool m_inEntry = false;
    bool m_empty = false;
};
