#pragma once

#include <QString>
#include <QtGlobal>

// What the spell-checking host hands its control, named after the profile
// section's values; the designer copies them from the user's preferences at
// start-up and whenever those change. The dictionary is a hunspell
// dictionary's base path (its .aff and .dic files).
struct SpellCheckPreferences
{
    qint16 SpellOptions = 243;
    QString Dictionary = QStringLiteral("/usr/share/hunspell/en_US");
    qint16 Performance = 0;
    qint16 SearchLimit = 1500;
    qint16 DisplayLimit = 10;
};

inline SpellCheckPreferences theSpellPreferences;
