/*
 * Opens a shared library and looks up functions in it, keeping only the first failure's text,
 * which doubles as the sign that something is missing.
 */
#include "platform/loaded_library.h"

#include <QCoreApplication>

#include <dlfcn.h>

namespace platform {

namespace {

QString failure(const QString& soname)
{
    // Reading dlerror() also clears it, so it is called once and the result kept.
    const char* why = ::dlerror();
    return QCoreApplication::translate("LoadedLibrary", "The library %1 cannot be loaded: %2.")
        .arg(soname, why ? QString::fromLocal8Bit(why) : QString());
}

} // namespace

LoadedLibrary::LoadedLibrary(const char* soname) : m_soname(QString::fromLatin1(soname))
{
    m_handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = failure(m_soname);
}

void* LoadedLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    ::dlerror();
    void* found = ::dlsym(m_handle, name);
    if (!found && m_error.isEmpty())
        m_error = failure(m_soname);
    return found;
}

} // namespace platform
