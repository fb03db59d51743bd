/*
 * Opens libraries at run time through LibraryFunctions and checks that its table of functions is
 * handed out whole or not at all. The callback given to the constructor fills the table, get()
 * returns it or null, and the error text then says what was lacking.
 */
#include "platform/loaded_library.h"

#include <gtest/gtest.h>

namespace {

// A reader's kind of table, over the maths library (which the tests do not
// need to link to open).
struct Maths
{
    double (*hypot)(double, double) = nullptr;
    double (*missing)(double) = nullptr;
};

TEST(LoadedLibrary, AMissingLibraryFailsClosedNamingIt)
{
    // Shows whether the callback ran; with no library to look in, it must not.
    bool fetched = false;
    const platform::LibraryFunctions<Maths> maths(
        "libtavelle-none.so.0", [&fetched](platform::LoadedLibrary&, Maths&) { fetched = true; });
    QString error;
    EXPECT_EQ(maths.get(&error), nullptr);
    EXPECT_FALSE(fetched);
    EXPECT_TRUE(error.startsWith("The library libtavelle-none.so.0 cannot be loaded: "))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith('.'));
}

TEST(LoadedLibrary, AMissingFunctionFailsClosedNamingTheLibraryAndTheFunction)
{
    const platform::LibraryFunctions<Maths> maths(
        "libm.so.6", [](platform::LoadedLibrary& library, Maths& f) {
            TAVELLE_RESOLVE(library, f, hypot);
            // hypot resolves and this name does not: one lacking function is enough for get() to
            // return null.
            library.resolve(f.missing, "tavelle_no_such_function");
        });
    QString error;
    EXPECT_EQ(maths.get(&error), nullptr);
    EXPECT_TRUE(error.startsWith("The library libm.so.6 cannot be loaded: "))
        << error.toStdString();
    EXPECT_TRUE(error.contains("tavelle_no_such_function")) << error.toStdString();
}

TEST(LoadedLibrary, ARealLibraryLoadsAndItsFunctionsWork)
{
    const platform::LibraryFunctions<Maths> maths(
        "libm.so.6",
        [](platform::LoadedLibrary& library, Maths& f) { TAVELLE_RESOLVE(library, f, hypot); });
    QString error;
    const Maths* f = maths.get(&error);
    ASSERT_NE(f, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // 3 and 4 give exactly 5, so the comparison needs no tolerance.
    EXPECT_EQ(f->hypot(3, 4), 5);
}

} // namespace
