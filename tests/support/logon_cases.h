#pragma once

// The log-on's password table, for every program that checks a password
// against the administration store: passwords compare ignoring letter case;
// a store written before hashing or before passwords were folded keeps its
// password.
#include "platform/admin_store.h"

#include <QString>

namespace testing_support {

// How the password is stored.
enum class StoredPassword
{
    Hash,    // as the programs hash a password now
    OldHash, // a literal hash of the text exactly as typed, from a store of before
    Plain,   // plain text, from a store written before hashing
};

struct LogonCase
{
    StoredPassword kind;
    const char* password; // what was set (for OldHash, the text its hash holds)
    const char* typed;
    bool accepted;
};

// Hashes written before passwords were folded (Argon2id, the programs' cost).
inline QString oldPasswordHash(const QString& password)
{
    if (password == QLatin1String("Boss1"))
        return QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$qyoVs0ckk5L64KbXUFLYWg$"
                              "Od0WQrxjeCeKsrhdwIX92g4RqeB6JZYauzjW/lJwtmU");
    if (password == QLatin1String("boss1"))
        return QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$e6kBLaD2a4szZ+YXaAARAw$"
                              "65wnz6S6ms3Qum8zPce7l1cMsWNMwgYC1BM1FvwFBhs");
    return QString();
}

// The stored form of a case's password.
inline QString storedPassword(const LogonCase& c)
{
    const QString password = QString::fromUtf8(c.password);
    switch (c.kind) {
    case StoredPassword::Hash:
        return platform::AdminStore::hashPassword(password);
    case StoredPassword::OldHash:
        return oldPasswordHash(password);
    case StoredPassword::Plain:
        return password;
    }
    return QString();
}

inline const LogonCase kLogonCases[] = {
    {StoredPassword::Hash, "Boss1", "Boss1", true},
    {StoredPassword::Hash, "Boss1", "boss1", true},
    {StoredPassword::Hash, "Boss1", "BOSS1", true},
    {StoredPassword::Hash, "Boss1", "Boss2", false},
    {StoredPassword::Hash, "Boss1", "", false},
    {StoredPassword::Hash, "Grüße", "GRÜßE", true},
    {StoredPassword::Hash, "", "", true},
    // A hash of before: the text as it was typed, or folded.
    {StoredPassword::OldHash, "Boss1", "Boss1", true},
    {StoredPassword::OldHash, "Boss1", "Boss2", false},
    {StoredPassword::OldHash, "boss1", "BOSS1", true},
    {StoredPassword::OldHash, "boss1", "Boss1", true},
    // Plain text of before: compared ignoring letter case.
    {StoredPassword::Plain, "Tulip", "Tulip", true},
    {StoredPassword::Plain, "Tulip", "TULIP", true},
    {StoredPassword::Plain, "Tulip", "Tulips", false},
};

inline const char* storedName(StoredPassword kind)
{
    switch (kind) {
    case StoredPassword::Hash:
        return "hash";
    case StoredPassword::OldHash:
        return "old hash";
    case StoredPassword::Plain:
        return "plain";
    }
    return "";
}

} // namespace testing_support
