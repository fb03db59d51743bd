/*
 * Keeps two replaceable callbacks for the whole process and passes a missing file's path to one of
 * them.
 */
#include "model/file_search.h"

namespace {

MissingFileHandler& handler()
{
    static MissingFileHandler h;
    return h;
}

MissingFileHandler& dialog()
{
    static MissingFileHandler d;
    return d;
}

} // namespace

QString LocateMissingFile(const QString& path)
{
    if (handler())
        return handler()(path);
    if (dialog())
        return dialog()(path);
    return {};
}

// Hands back the handler it replaces, so a caller can restore it later.
MissingFileHandler setMissingFileHandler(MissingFileHandler h)
{
    MissingFileHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void SetMissingFileDialog(MissingFileHandler d)
{
    dialog() = std::move(d);
}
