#pragma once

#include "platform/messages.h"
#include "platform/profile.h"

#include <QFile>

#include <gtest/gtest.h>

// The administration program's string table over the label programs' one,
// and a fresh administration store for every test.
class AdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool loaded =
            platform::StringTable::load(QStringLiteral(TAVELLE_RESOURCES "/strings/gatrix.txt"));
        ASSERT_TRUE(loaded);
        storePath = platform::Profile::adminFile();
        QFile::remove(storePath);
    }

    QByteArray storeBytes() const
    {
        QFile f(storePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString storePath;
};
