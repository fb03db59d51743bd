#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The language help of the script page: groups of sub-groups of items, each
// with the syntax Insert puts into the script and a description. Placeholders
// are written between « and ».
namespace script_help {

struct Item
{
    QString text;
    QString syntax;
    QString description;
};

struct SubGroup
{
    QString name;
    std::vector<Item> items;
};

struct Group
{
    QString name;
    std::vector<SubGroup> subGroups;
};

// "Operators", "Functions", "Expressions"; then "Variables" when variables
// is not empty: its sub-groups "integer", "floating point" and "string" list
// the names followed by nothing, "#" and "$", and an item's syntax and
// description are its own text.
std::vector<Group> Groups(const QStringList& variables = {});

// The line under the lists: the syntax, "  :  ", the description; the item's
// own text for the Variables group.
QString DescriptionLine(const Item& item);

// The selection from start to end snapped to placeholders, so that a click
// inside «string» selects the whole placeholder.
std::pair<int, int> SnapSelection(const QString& text, int start, int end);

} // namespace script_help
