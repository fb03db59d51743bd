#pragma once

#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <vector>

// The rows of a record set, held compactly: each row is one run of bytes in a large block (its
// cells' kinds and ends, then their values: Latin-1 text a byte a character, other text as
// UTF-16, whole and floating numbers in their eight bytes), and the rows are an index of where
// each run starts. A value of any other type is kept beside, as it was read. A row reads back
// the values it was given: their types, SQL nulls with their type, empty and null text apart,
// embedded NULs and characters beyond the basic plane included. Copies share the rows until
// one of them changes.
class RecordRows
{
public:
    RecordRows();
    ~RecordRows();
    RecordRows(const RecordRows& other);
    RecordRows(RecordRows&& other) noexcept;
    RecordRows& operator=(const RecordRows& other);
    RecordRows& operator=(RecordRows&& other) noexcept;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The row's values; an empty list for a row outside.
    QVariantList at(qsizetype row) const;
    // One value of the row; an invalid value for a cell outside.
    QVariant value(qsizetype row, qsizetype column) const;
    void append(const QVariantList& row);
    // Replaces one value of the row (the row is written anew; the old bytes stay unused).
    void set(qsizetype row, qsizetype column, const QVariant& value);
    void removeAt(qsizetype row);
    void clear();
    // The bytes the rows take, their index and the values kept beside included.
    qsizetype bytesUsed() const;

private:
    struct Data;
    Data& detach();

    std::shared_ptr<Data> d;
};
