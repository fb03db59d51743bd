#pragma once

#include <QAbstractTableModel>
#include <QVector>

class CDatabaseLink;
class CElementList;

// The Select page's grid: a table model over the link's open record set. It
// holds no rows; each one is read from the record set when the view asks
// for it. Columns are the record set's fields in field order.
class RecordGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordGridModel(CDatabaseLink& link, QObject* parent = nullptr);

    // Re-reads the fields and the record count after the record set changed.
    void Refresh();

    int FieldType(int column) const { return m_types.value(column, -1); }
    // Booleans centred, wide texts (ADO 202 and 203) left, the rest right.
    static Qt::Alignment ColumnAlignment(int fieldType);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    CDatabaseLink& m_link;
    QStringList m_fields;
    QVector<int> m_types;
    int m_rows = 0;
};

// Whether the grid shows the field: always with showAll, else only when the
// label uses it (a data store: an element of that name; a data source: an
// element fed by that field).
bool GridShowsField(const QString& field, bool showAll, int linkType, const CElementList& elements);

// The widths the grid's columns take: a stored width where widths has one,
// else the column's current width, which is recorded (widths grows).
QVector<int> ApplyGridColumnWidths(QVector<qint32>& widths, const QVector<int>& current);
