#pragma once

#include "platform/locked_store.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;

// Named counters that outlive a label and a program run: an incrementing
// number with a serial-number start takes its numbers from a counter. Names
// are compared exactly ("Batch" and "batch" are two counters). The file is
// shared by every label program: numbers are taken under a lock from the
// file's own value and the next value is written before the labels that
// carry them are output, so no number is printed twice; every other write
// also takes the lock, re-reads the file and applies this program's own
// changes without moving a counter back; a damaged file is never written over.
class CSerialNumStore
{
public:
    // Whether value is further on than the other in a counter's own order.
    using Order = std::function<bool(const QString& value, const QString& than)>;
    // Makes the next value of the counter from the value taken.
    using Next = std::function<QString(const QString& taken)>;

    // The store file; Load with no folder and Save use it.
    void SetFilePath(const QString& path) { m_path = path; }
    const QString& FilePath() const { return m_path; }

    // Reads the store file (or the file of the same name in folder) into the
    // store: entries read are added, an existing name takes the value read.
    // A missing file is an empty store; a damaged one is reported and the
    // pairs read before the damage stay. False only for a damaged file.
    bool Load(const QString& folder = QString());
    // Writes the whole store (this program's changes merged into the file's
    // current content), or deletes the file when nothing is left. False
    // (reported, file untouched) when the file is damaged, stays locked or
    // cannot be written.
    bool Save();
    // Adds the counters of other this store lacks; existing ones keep theirs.
    // The counters added are offered (Offer): one the file has meanwhile
    // keeps the file's value.
    void Merge(const CSerialNumStore& other);
    // Empties the combo box, adds every name and selects the first that
    // begins with name without regard to case, else the first; returns the
    // number of counters. Widget code: serial_num_store_combo.cpp.
    int FillCombo(QComboBox* combo, const QString& name) const;

    bool Lookup(const QString& name, QString& value) const;
    QString Value(const QString& name) const { return m_map.value(name); }
    bool Contains(const QString& name) const { return m_map.contains(name); }
    // Sets a counter on purpose (a reset by the user): the next Save or Take
    // writes it as it stands.
    void SetAt(const QString& name, const QString& value);
    // Sets a counter to a value this program came to without the user
    // choosing it: the next Save writes it only where it moves the counter
    // on, that is when the file lacks the counter or, with an order, when the
    // value is further on than the file's. Without an order the file's value
    // always stays.
    void Offer(const QString& name, const QString& value, Order order = {});
    // The merge rule of Save for one counter: the value to leave in the file
    // given the file's value (null when the file lacks the counter).
    static QString Merged(const QString& fileValue, const QString& ours, bool deliberate,
                          const Order& order);

    // Takes numbers from a counter before the labels that carry them are
    // output. Under the lock (bounded wait) the file is read again; the value
    // taken is this program's pending change of the counter (a deliberate
    // reset as it stands, an offered value by the merge rule), else the
    // file's value, else fallback. next(taken) is then written to the file
    // (atomically) unless the file holds it already. On success *taken and
    // *left are set; false, with a message naming the file, when the lock is
    // not had in time or the file is damaged or cannot be written: nothing
    // was taken and nothing may be output. An empty value takes nothing.
    bool Take(const QString& name, const QString& fallback, const Next& next, QString* taken,
              QString* left);
    // Numbers taken and not output go back: when the file still holds
    // expected for the counter (nobody took numbers since), value is written
    // in its place. False when it could not be done; the numbers are then a
    // gap, which is harmless.
    bool GiveBack(const QString& name, const QString& expected, const QString& value);
    // How long Take, GiveBack, Save and Refresh wait for the lock (ms); tests
    // shorten it.
    static void SetLockWait(int ms);

    // The lock every program takes around a read-modify-write of the store
    // file: the shared store lock on "<file>.lock" (platform/locked_store.h).
    // Held from Acquire until destroyed.
    class Lock : public platform::StoreLock
    {
    public:
        explicit Lock(const QString& storePath);
        // Waits up to waitMs; false with *why set when the lock is not had.
        bool Acquire(int waitMs, QString* why = nullptr);
    };
    // Reads the counter afresh from the file under the lock (the other label
    // program may have moved it) unless this program changed it since. A file
    // that cannot be read (damaged, or its lock not had) leaves the counter as
    // it was and, with unreadable given, says why there.
    QString Refresh(const QString& name, QString* unreadable = nullptr);
    QStringList Names() const { return m_map.keys(); }
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    // Whether this program changed a counter since the last Save.
    bool IsModified() const { return !m_changed.isEmpty(); }
    void RemoveAll();

    // The store file's bytes: a count, then name and value strings.
    static QByteArray Encode(const QMap<QString, QString>& map);
    // Reads bytes into map; false (with error set) at the first damage, the
    // pairs before it having been set.
    static bool Decode(const QByteArray& bytes, QMap<QString, QString>& map, QString* error);

private:
    // A change of this program's not yet written.
    struct Change
    {
        bool deliberate = true;
        Order order;
    };

    bool readFile(const QString& path, QMap<QString, QString>& map, bool* exists,
                  QString* error) const;
    // The value to write for a changed counter over the file's map.
    QString mergedValue(const QString& name, const QMap<QString, QString>& file) const;

    QString m_path;
    QMap<QString, QString> m_map;
    QMap<QString, Change> m_changed;
};

extern CSerialNumStore theSerialNumStore;
