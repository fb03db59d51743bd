/*
 * Orders two folder entries by stages: file-system membership, then folder or file, then the
 * column chosen by sortMode. The group stages and the drive comparison return at once, so the
 * reversal at the end reaches only the column's own result.
 */
#include "database/shell_item.h"

namespace {

int sign(qint64 v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The characters before a drive colon, or empty when the name has none.
QString driveOf(const QString& name)
{
    // The search starts at the second character, so "C:" gives "C" while a leading colon makes no
    // drive.
    const int colon = name.indexOf(QLatin1Char(':'), 1);
    return colon > 0 ? name.left(colon) : QString();
}

} // namespace

int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode)
{
    const bool descending = (sortMode & kShellSortDescending) != 0;
    // The reversal needs both bits: mode 12 (4 + 8) puts files before folders, whereas mode 8
    // alone is ascending and keeps the usual groups.
    const int group = descending && (sortMode & kShellSortReverseGroups) ? -1 : 1;
    if (a.fileSystem != b.fileSystem)
        return a.fileSystem ? -group : group;
    if (a.folder != b.folder)
        return a.folder ? -group : group;
    int r = 0;
    switch (sortMode & 3) {
    case ShellSortName: {
        const QString da = driveOf(a.displayName);
        const QString db = driveOf(b.displayName);
        if (!da.isEmpty() || !db.isEmpty()) {
            // Drives keep their letter order and stay first in both directions.
            if (da.isEmpty())
                return 1;
            if (db.isEmpty())
                return -1;
            return sign(da.compare(db, Qt::CaseInsensitive));
        }
        r = sign(a.displayName.compare(b.displayName, Qt::CaseInsensitive));
        break;
    }
    case ShellSortSize:
        r = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        break;
    case ShellSortType:
        r = sign(a.typeName.compare(b.typeName, Qt::CaseInsensitive));
        break;
    case ShellSortModified:
        // Ascending shows the newest first.
        r = a.modified < b.modified ? 1 : b.modified < a.modified ? -1 : 0;
        break;
    }
    return descending ? -r : r;
}
