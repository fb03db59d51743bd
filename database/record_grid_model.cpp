/*
 * Serves a table view from the link's open record set. Refresh caches the field names, their types
 * and the record count inside a model reset, and the other methods answer from those caches, so
 * the view sees the old shape until the next Refresh. Cell values are not cached: data fetches the
 * whole row from the link for each cell it is asked about. Two free functions beside the class
 * choose the fields a grid shows and the widths of its columns.
 */
#include "record_grid_model.h"

#include "database/database_link.h"
#include "database/field_types.h"
#include "model/element_list.h"

RecordGridModel::RecordGridModel(CDatabaseLink& link, QObject* parent)
    : QAbstractTableModel(parent), m_link(link)
{
    Refresh();
}

void RecordGridModel::Refresh()
{
    beginResetModel();
    m_fields = m_link.HasRecordset() ? m_link.FieldNames() : QStringList();
    // m_types runs parallel to m_fields: a column number indexes both, so they are rebuilt
    // together.
    m_types.clear();
    for (const QString& field : std::as_const(m_fields))
        m_types << m_link.GetFieldType(field);
    m_rows = m_link.HasRecordset() ? m_link.RecordCount() : 0;
    endResetModel();
}

Qt::Alignment RecordGridModel::ColumnAlignment(int fieldType)
{
    if (fieldType == adBoolean)
        return Qt::AlignCenter;
    if (fieldType == adVarWChar || fieldType == adLongVarWChar)
        return Qt::AlignLeft | Qt::AlignVCenter;
    // An unknown type, passed as -1, ends up here too.
    return Qt::AlignRight | Qt::AlignVCenter;
}

int RecordGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows;
}

int RecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_fields.size())
        return {};
    const int type = m_types.value(index.column(), -1);
    switch (role) {
    case Qt::DisplayRole:
        // A boolean is drawn by its check state alone; text here would stand beside the box.
        if (type == adBoolean)
            return {};
        return CDatabaseLink::FormatVariant(m_link.RowValues(index.row()).value(index.column()));
    case Qt::CheckStateRole:
        if (type != adBoolean)
            return {};
        return m_link.RowValues(index.row()).value(index.column()).toBool() ? Qt::Checked
                                                                            : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(ColumnAlignment(type));
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool GridShowsField(const QString& field, bool showAll, int linkType, const CElementList& elements)
{
    if (showAll)
        return true;
    if (linkType == LINK_DATA_STORE)
        return elements.FindElement(field) != nullptr;
    return elements.HasDatabaseField(field);
}

QVector<int> ApplyGridColumnWidths(QVector<qint32>& widths, const QVector<int>& current)
{
    QVector<int> out;
    out.reserve(current.size());
    for (int i = 0; i < current.size(); ++i) {
        // i grows by one each round, so a single append makes widths[i] valid. Widths {80} with
        // current {100, 120} give {80, 120}, and widths becomes {80, 120}.
        if (i >= widths.size())
            widths.append(current[i]);
        out << widths[i];
    }
    return out;
}
