#pragma once

#include <QString>

namespace platform {

// A shared library used through a few of its functions, opened when first
// needed rather than by the loader at start, so that a program that never
// uses it does not pay for it and its dependencies. Opened by its soname with
// RTLD_NOW | RTLD_LOCAL and kept open for the program's life.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char* soname);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Whether the library and every function fetched so far were found.
    bool isLoaded() const { return m_error.isEmpty(); }
    // Why not: "The library <soname> cannot be loaded: <reason>."
    const QString& errorString() const { return m_error; }

    // The function `name` into `function`; null when missing, and the first
    // one missing is the error.
    template <typename Function> void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name);

    QString m_soname;
    void* m_handle = nullptr;
    QString m_error;
};

// A table of a library's functions, fetched once: keep it as a function's
// static, which makes the first use thread-safe. Fails closed: get() gives
// null, and the reason, when the library or any one of them is missing.
template <typename Functions> class LibraryFunctions
{
public:
    template <typename Fetch> LibraryFunctions(const char* soname, Fetch fetch) : m_library(soname)
    {
        if (m_library.isLoaded())
            fetch(m_library, m_functions);
    }

    const Functions* get(QString* error) const
    {
        if (m_library.isLoaded())
            return &m_functions;
        if (error)
            *error = m_library.errorString();
        return nullptr;
    }

private:
    LoadedLibrary m_library;
    Functions m_functions{};
};

} // namespace platform

// Fetches the function `name` into the member of the same name, typed by the
// library's own declaration (decltype(&::name)).
#define TAVELLE_RESOLVE(library, functions, name) (library).resolve((functions).name, #name)
