#include "app/preferences.h"

#include <array>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

// Every member of CPreferences is stored through the preference table: a
// member added to a struct without a row would silently never be saved.
//
// The members are reached without naming them, by decomposing each struct
// into as many references as it has data members. The counts below are the
// only thing this test states: a member added to a struct stops this file
// from compiling ("decomposes into N elements") until its count is raised,
// and the test then fails until the table has a row for the new member.

namespace {

template <typename T> struct PreferenceStruct
{
    static constexpr int members = 0; // not a struct of the preferences
    static constexpr const char* name = "";
};
#define PREFERENCE_STRUCT(T, n)                                                                    \
    template <> struct PreferenceStruct<T>                                                         \
    {                                                                                              \
        static constexpr int members = n;                                                          \
        static constexpr const char* name = #T;                                                    \
    };
PREFERENCE_STRUCT(CPreferences, 13)
PREFERENCE_STRUCT(CPreferences::General, 11)
PREFERENCE_STRUCT(CPreferences::Line, 4)
PREFERENCE_STRUCT(CPreferences::Box, 6)
PREFERENCE_STRUCT(CPreferences::Ellipse, 4)
PREFERENCE_STRUCT(CPreferences::Text, 9)
PREFERENCE_STRUCT(CPreferences::Barcode, 9)
PREFERENCE_STRUCT(CPreferences::Bullet, 5)
PREFERENCE_STRUCT(CPreferences::Price, 8)
PREFERENCE_STRUCT(CPreferences::Image, 1)
PREFERENCE_STRUCT(CPreferences::Symbol, 4)
PREFERENCE_STRUCT(CPreferences::Spell, 5)
PREFERENCE_STRUCT(CPreferences::SettingsSection, 1)
#undef PREFERENCE_STRUCT

// Calls f on each data member of s, in declaration order.
template <int N, typename S, typename F> void forEachMember(S& s, F&& f)
{
    static_assert(N >= 1 && N <= 13, "extend forEachMember for a struct of this size");
    // clang-format off
    if constexpr (N == 1) { auto& [a] = s; f(a); }
    else if constexpr (N == 2) { auto& [a, b] = s; f(a); f(b); }
    else if constexpr (N == 3) { auto& [a, b, c] = s; f(a); f(b); f(c); }
    else if constexpr (N == 4) { auto& [a, b, c, d] = s; f(a); f(b); f(c); f(d); }
    else if constexpr (N == 5) { auto& [a, b, c, d, e] = s; f(a); f(b); f(c); f(d); f(e); }
    else if constexpr (N == 6) {
        auto& [a, b, c, d, e, g] = s; f(a); f(b); f(c); f(d); f(e); f(g);
    } else if constexpr (N == 7) {
        auto& [a, b, c, d, e, g, h] = s; f(a); f(b); f(c); f(d); f(e); f(g); f(h);
    } else if constexpr (N == 8) {
        auto& [a, b, c, d, e, g, h, i] = s; f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i);
    } else if constexpr (N == 9) {
        auto& [a, b, c, d, e, g, h, i, j] = s;
        f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i); f(j);
    } else if constexpr (N == 10) {
        auto& [a, b, c, d, e, g, h, i, j, k] = s;
        f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i); f(j); f(k);
    } else if constexpr (N == 11) {
        auto& [a, b, c, d, e, g, h, i, j, k, l] = s;
        f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i); f(j); f(k); f(l);
    } else if constexpr (N == 12) {
        auto& [a, b, c, d, e, g, h, i, j, k, l, m] = s;
        f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i); f(j); f(k); f(l); f(m);
    } else if constexpr (N == 13) {
        auto& [a, b, c, d, e, g, h, i, j, k, l, m, n] = s;
        f(a); f(b); f(c); f(d); f(e); f(g); f(h); f(i); f(j); f(k); f(l); f(m); f(n);
    }
    // clang-format on
}

template <typename T> struct IsArray : std::false_type
{
};
template <typename T, std::size_t N> struct IsArray<std::array<T, N>> : std::true_type
{
};

// A stored value: what one row fills (a font is one row over its own section).
template <typename T>
constexpr bool kStoredValue =
    std::is_arithmetic_v<T> || std::is_same_v<T, QString> || std::is_same_v<T, LOGFONT>;

// The address of every stored value in m, with where it is for the messages.
template <typename T>
void collectValues(T& m, const std::string& where, std::map<const void*, std::string>& out)
{
    if constexpr (kStoredValue<T>) {
        out.emplace(&m, where);
    } else if constexpr (IsArray<T>::value) {
        for (std::size_t i = 0; i < m.size(); ++i)
            collectValues(m[i], where + '[' + std::to_string(i) + ']', out);
    } else {
        using Shape = PreferenceStruct<T>;
        static_assert(Shape::members > 0, "a new struct in CPreferences: give it its count above");
        int index = 0;
        forEachMember<Shape::members>(m, [&](auto& member) {
            collectValues(member, std::string(Shape::name) + " member " + std::to_string(++index),
                          out);
        });
    }
}

} // namespace

TEST(PreferenceTable, EveryMemberHasExactlyOneRow)
{
    CPreferences p;
    std::map<const void*, std::string> values;
    collectValues(p, "CPreferences", values);
    // Kept by the application object, not by the table.
    const void* shadow = &p.GeneralPreferences.Shadow;
    ASSERT_EQ(values.count(shadow), 1u);

    std::map<const void*, std::string> rows;
    for (const PreferenceField& f : PreferenceFields()) {
        const std::string name = std::string(f.section) + '/' + f.value;
        const void* member = f.member(p);
        const auto [at, added] = rows.emplace(member, name);
        EXPECT_TRUE(added) << name << " fills the same member as " << at->second;
        EXPECT_TRUE(values.count(member)) << name << " fills no member of CPreferences";
    }
    for (const auto& [member, where] : values) {
        if (member == shadow)
            EXPECT_EQ(rows.count(member), 0u) << "\"Shadow\" is not kept by the table";
        else
            EXPECT_EQ(rows.count(member), 1u) << where << " has no row in the preference table";
    }
}
