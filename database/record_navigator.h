#pragma once

#include <QString>

class CDatabaseLink;

// What the record navigator needs of the data-entry pane it sits in.
class RecordNavigatorHost
{
public:
    virtual ~RecordNavigatorHost() = default;
    // Reloads the entry rows from the link's current record.
    virtual void RefreshFromRecord() = 0;
    // The key value the operator entered; false (already reported) when empty.
    virtual bool GetKeyValue(QString* value) = 0;
    // Writes the entries into the link's current record; false on failure.
    virtual bool StoreEntries() = 0;
    // Puts the keyboard entries back to their start values.
    virtual void ClearKeyboardEntries() = 0;
    // Prints the current record's data sets (the print panel's Print); false
    // when they did not print (validation, queue or printer failure).
    virtual bool PrintRecord() = 0;
    // The open print job was aborted by the operator.
    virtual bool PrintAborted() const = 0;
    // Keeps the pane open while Print All runs (false), releases it (true).
    virtual void LockExit(bool unlock) = 0;
    // Before Print All prints anything: false (said once) when a record of the selection
    // cannot be printed as it stands; then nothing is printed.
    virtual bool CheckRecords() { return true; }
    // Print All of `records` records begins and ends: one print request.
    // EndPrintRun is false when a job of the run was not printed.
    virtual void BeginPrintRun(int records) { (void)records; }
    virtual bool EndPrintRun() { return true; }
    // The operator leaves data entry (Esc in the navigator).
    virtual void RequestExit() {}
    // The first entry row takes the focus (after Add To Data Store).
    virtual void FocusFirstEntry() {}
};

// The record navigator's behaviour over theDatabaseLink, apart from its
// widgets: moves, the record number, the type-ahead search, named filters,
// Print All and the data store's add and remove. Messages go through the
// message sink, database questions through the database dialogs.
class RecordNavigator
{
public:
    RecordNavigator(CDatabaseLink& link, RecordNavigatorHost& host);

    // The full record set, the field chosen for searches the key field.
    void Reset();

    const QString& FieldName() const { return m_field; }
    // The field searched and shown, without sorting by it.
    void SetFieldName(const QString& field) { m_field = field; }
    // A data store's new record waits for its entries.
    bool NewRecordPending() const { return m_pending; }
    int RecordCount() const;
    // The record number shown: the position, one past it while a new record
    // is pending; 0 without records.
    int PositionShown() const;

    // Which controls are usable.
    bool CanMove() const { return RecordCount() > 1; }
    bool CanPrintAll() const { return RecordCount() > 0 && !m_pending; }
    bool CanRemove() const;
    bool CanAdd() const;

    enum Move
    {
        First,
        Previous,
        Next,
        Last,
    };
    bool MoveRecord(Move move);
    // The record number typed: out of range shows "No such record exists."
    // and gives false.
    bool GoToRecord(int number);
    // Keeps the records whose chosen field starts with text (matched as
    // typed, wildcards included); none: the message and the full record set
    // again, false.
    bool Search(const QString& text);
    // Sorts by the field; when the sort fails the key field is chosen again
    // and false returned.
    bool ChooseField(const QString& field);
    // Requeries with the named filter's statement; none found (or no such
    // filter): the message and the full record set again, false.
    bool ApplyNamedFilter(const QString& name, const QString& statement);
    // Prints every record; false when it stopped before the last one (No,
    // Abort, a record that did not print, an aborted job).
    bool PrintAll();
    // Writes the entries into the data store: into the record whose key is
    // the entered key, searched in the whole store whatever the filter, or
    // a new record. False when nothing was written.
    bool AddToStore();
    // Asks, then deletes the current record of the data store.
    bool RemoveFromStore();

private:
    bool isStore() const;

    CDatabaseLink& m_link;
    RecordNavigatorHost& m_host;
    QString m_field;
    bool m_pending = false;
};
