// A library that leaves a file behind the moment it is loaded: its
// constructor writes the file named by TAVELLE_MARKER_FILE. The hostile-file
// tests name it where a label could make a program load a library.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void markLoaded()
{
    const char* path = std::getenv("TAVELLE_MARKER_FILE");
    if (!path || !*path)
        return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
    }
}

} // namespace
