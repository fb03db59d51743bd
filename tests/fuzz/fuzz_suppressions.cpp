// Linked into every fuzz target.

// fontconfig loses a few bytes of its configuration once per process when
// the font database is first populated, whichever target reaches it first;
// nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
