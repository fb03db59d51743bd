#pragma once

// The database layer's error dialog, recorded instead of shown.
#include "database/database_dialogs.h"

#include <QString>
#include <QStringList>

namespace testing_support {

// Each data-access error's text goes to `errors` and is answered with OK; the
// other dialogs keep their headless defaults unless a suite overrides them.
class RecordingDatabaseDialogs : public DatabaseDialogs
{
public:
    QStringList errors;
    int ShowComError(const QString& description) override
    {
        errors << description;
        return 1;
    }
};

} // namespace testing_support
