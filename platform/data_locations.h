#pragma once

#include <QString>

namespace platform {

// Where the programs find their files. The factory folder holds read-only
// files installed with the suite (stock list, branding, splash, help); the user
// folder holds what the programs write, shared by the two label programs.
class DataLocations
{
public:
    // The installed data folder, or the source tree's resources/ when the
    // program runs from a build. TAVELLE_DATA_DIR overrides both.
    static QString factoryFolder();
    // $XDG_DATA_HOME/Brennock/<folder>/, created on first use.
    static QString userFolder(const QString& folder = QStringLiteral("Tavelle"));
    // $XDG_DATA_HOME/Brennock/, created on first use.
    static QString brennockFolder();

    static QString factoryFile(const QString& name);
    static QString userFile(const QString& name, const QString& folder = QStringLiteral("Tavelle"));
};

} // namespace platform
