#pragma once

#include <QString>

namespace platform {

// Paths inside label files keep their Windows form: backslashes, drive letters
// and UNC names, and relative paths made from the label file taken as a folder,
// so that "..\pics\a.bmp" lies in the label's own folder and "..\..\a.bmp"
// in its parent (".\" also stands for the label's folder).
// This adapter turns such a path into a native one, finding each component
// regardless of letter case, and builds the stored form when writing.
class StoredPath
{
public:
    struct Resolved
    {
        QString path; // the native path found, or the best native guess
        bool found = false;
    };

    // labelFolder is the native folder of the label file (with or without a
    // trailing separator). A drive-letter or UNC path cannot be mapped and is
    // reported as not found, for the missing-file search.
    static Resolved resolve(const QString& stored, const QString& labelFolder);

    // The existing file or folder whose path equals nativePath but for the
    // letter case of its components; empty when there is none.
    static QString findIgnoringCase(const QString& nativePath);

    // The form to store: relative to the label ("..\pics\a.bmp" for a file in
    // the label folder's pics, "..\..\a.bmp" for one in its parent) when
    // relative is set, else the path as held.
    static QString toStored(const QString& nativePath, const QString& labelFolder, bool relative);

    static bool isDrivePath(const QString& stored);
    static bool isUncPath(const QString& stored);
};

} // namespace platform
