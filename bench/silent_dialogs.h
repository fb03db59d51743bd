#pragma once

// Database errors on the console: the benchmarks show no dialogs.
#include "database/database_dialogs.h"

#include <cstdio>

class SilentDialogs : public DatabaseDialogs
{
public:
    int ShowComError(const QString& description) override
    {
        std::fprintf(stderr, "database: %s\n", qPrintable(description));
        return 1;
    }
};
