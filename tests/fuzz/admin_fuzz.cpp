// Reads what the administration program reads from outside: the first byte
// chooses the administration store (even) or the print-log database (odd);
// the rest is the file. Any input reads or fails cleanly; every row read
// gives its field texts. A store that cannot be read keeps access control on,
// and the INI text of what was read reads back as the same values.
#include "admin/admin_settings.h"
#include "admin/print_log_model.h"
#include "platform/admin_store.h"
#include "platform/messages.h"
#include "platform/profile_ini.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

class QuietSink : public platform::MessageSink
{
public:
    // Answers at once with OK, so a message raised while a file is read neither waits for a person
    // nor ends the run.
    int show(const platform::Message&) override { return platform::IDOK; }
};

struct Setup
{
    // QCoreApplication keeps references to argc and argv for as long as it lives, so both are
    // static rather than locals of this constructor.
    Setup()
    {
        static int argc = 1;
        static char name[] = "fuzz_admin";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        platform::setMessageSink(&sink);
    }
    std::unique_ptr<QCoreApplication> app;
    QuietSink sink;
    QTemporaryDir folder;
};

// Built on the first call and shared by every input after it, so the folder and whatever lies in
// it pass from one input to the next.
Setup& setup()
{
    static Setup s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to choose by, and size - 1 would wrap round to a huge length
    // below.
    if (size < 1)
        return 0;
    // Only the lowest bit counts: 0x03 gives the print log, 0x02 the administration store.
    const bool database = data[0] & 1;
    const QString path = setup().folder.filePath(database ? QStringLiteral("PrintLog.db")
                                                          : QStringLiteral("Admin.conf"));
    // The folder outlives the input. An SQLite journal left by the last one could be taken for
    // part of the new database, and a failure would then not repeat from its own bytes.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
        // The block closes the file, so that its buffered bytes are on disk before the model or
        // the store opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    if (database) {
        CPrintLogModel model;
        QSqlError error;
        if (model.Open(path, &error)) {
            // A failed sort is no fault here; the rows are read afterwards in whatever state the
            // sorts leave them.
            for (int column = 0; column < model.columnCount(); ++column)
                model.SortBy(column, &error);
            for (int row = 0; row < model.rowCount(); ++row)
                for (int column = 0; column < model.columnCount(); ++column)
                    (void)CPrintLogModel::FieldText(column, model.Field(row, column));
        }
        model.Close();
    } else {
        const platform::AdminStore store(path);
        AdminSettings settings;
        settings.Load(store);
        // These hold whatever the file says, even when it cannot be read: a duration of 0 or 1000
        // after loading aborts.
        if (settings.users.GetSize() < 1 || settings.PrintLogMode < 0 ||
            settings.PrintLogMode > 2 || settings.duration < 1 || settings.duration > 999)
            std::abort();
        (void)store.masterPassword();
        // A flag of 0 from an unreadable store would let damage to the file switch access control
        // off.
        if (!store.isReadable() && store.accessFlag() == 0)
            std::abort();
        platform::ProfileIni::Values values;
        // The same bytes are parsed straight from memory; text the parser refuses has no values to
        // compare.
        if (platform::ProfileIni::parse(
                QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), &values,
                nullptr)) {
            platform::ProfileIni::Values again;
            QString why;
            if (!platform::ProfileIni::parse(platform::ProfileIni::serialise(values), &again,
                                             &why) ||
                again.size() != values.size())
                std::abort();
            // The sizes are already known to be equal, so b cannot run past its end while a is
            // checked.
            for (auto a = values.begin(), b = again.begin(); a != values.end(); ++a, ++b)
                if (a->first != b->first || a->second.text != b->second.text ||
                    a->second.other != b->second.other)
                    std::abort();
        }
    }
    return 0;
}
