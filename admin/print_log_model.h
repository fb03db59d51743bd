#pragma once

#include <QAbstractTableModel>
#include <QSqlError>

#include <vector>

// The print log as the print-history grid shows it: the rows of the table
// PrintLog, read whole in the chosen order and read again after sorting and
// deleting (the label programs may append meanwhile). Each row keeps its
// rowid, which stands for it when rows are selected, printed or deleted.
// The database is opened read-write but never created here.
class CPrintLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CPrintLogModel(QObject* parent = nullptr);
    ~CPrintLogModel() override;

    // Opens the log at path; false when the driver or the file is missing
    // (error left empty) or the database cannot be opened (error set). The
    // log the system store names (shared) is opened only as itself: never
    // through a symbolic link, and only when it belongs to its folder's
    // owner or group.
    bool Open(const QString& path, QSqlError* error, bool shared = false);
    void Close();
    bool IsOpen() const { return m_open; }

    // Reads the rows again in the current order; false with the error.
    bool ReadRows(QSqlError* error);
    // Orders by a column: Time newest first; any other column ascending
    // (text ignoring letter case), then Time newest first. Reads again.
    bool SortBy(int column, QSqlError* error);
    int SortColumn() const { return m_sortColumn; }
    // The ORDER BY text for a column, made only from the known column names.
    static QString OrderBy(int column);

    // Deletes the rows with these rowids in one transaction (all or none),
    // then reads again.
    bool DeleteRows(const QList<qint64>& rowids, QSqlError* error);

    qint64 RowId(int row) const { return m_rows.at(size_t(row)).rowid; }
    QVariant Field(int row, int column) const;
    // The text of a field as the grid and the printout show it: NULL or
    // empty "", integers in decimal, reals "%f" without trailing zeros and
    // point, Time in the user's short date and time ("Invalid DateTime"
    // when it is no date), text as it is.
    static QString FieldText(int column, const QVariant& value);

    // Compacts the log at path in place with VACUUM; true when there is no
    // file (nothing is created). On failure the log stays as it was. A shared
    // log is opened as Open opens it.
    static bool Compact(const QString& path, int busyTimeoutMs, QSqlError* error,
                        bool shared = false);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        qint64 rowid = 0;
        QVariant fields[6];
    };

    QString m_connection;
    bool m_open = false;
    int m_sortColumn = 1;
    std::vector<Row> m_rows;
};
