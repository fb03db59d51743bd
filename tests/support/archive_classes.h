#pragma once

// Stand-ins for element and variable classes in archive tests and the archive
// fuzzer. Their records are those tests/fixtures/gen_archive_fixtures.py writes:
//   CLine  (CElement)  POINT from, POINT to, int32 thickness
//   CBox   (CElement)  RECT bounds, DWORD colour
//   CLabel (CElement)  string text
//   CDot   (CElement)  nothing
//   CTable (CElement)  object list of CElement
//   CLink  (CElement)  one CElement object, new or shared with an earlier record
//   CIncNumber (CVariable)  string name, string prompt, int32 index,
//                           string start value, int32 amount
// They are registered under those names only while registerStandIns()'s
// result lives, so a program that links the real classes keeps them.
#include "platform/archive.h"

#include <memory>
#include <vector>

namespace archive_classes {

using platform::Archive;
using platform::Rect;
using platform::Serializable;

struct TLine : Serializable
{
    QPoint from, to;
    qint32 thickness = 0;
    TLine() = default;
    TLine(QPoint f, QPoint t, qint32 w) : from(f), to(t), thickness(w) {}
    void Serialize(Archive& ar) override { ar.io(from).io(to).io(thickness); }
    QByteArray className() const override { return "CLine"; }
};

struct TBox : Serializable
{
    Rect bounds;
    quint32 colour = 0;
    TBox() = default;
    TBox(Rect r, quint32 c) : bounds(r), colour(c) {}
    void Serialize(Archive& ar) override { ar.io(bounds).io(colour); }
    QByteArray className() const override { return "CBox"; }
};

struct TLabel : Serializable
{
    QString text;
    TLabel() = default;
    explicit TLabel(QString t) : text(std::move(t)) {}
    void Serialize(Archive& ar) override { ar.io(text); }
    QByteArray className() const override { return "CLabel"; }
};

struct TDot : Serializable
{
    void Serialize(Archive&) override {}
    QByteArray className() const override { return "CDot"; }
};

// Holds other elements, as a table holds its cells.
struct TTable : Serializable
{
    std::vector<std::unique_ptr<Serializable>> cells;
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring()) {
            std::vector<const Serializable*> list;
            for (const auto& c : cells)
                list.push_back(c.get());
            platform::WriteObjectList(ar, list);
        } else {
            cells = platform::ReadObjectList<Serializable>(ar, "CElement");
        }
    }
    QByteArray className() const override { return "CTable"; }
};

// Points at an element that may be stored elsewhere in the archive.
struct TLink : Serializable
{
    Serializable* target = nullptr;
    std::unique_ptr<Serializable> owned;
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar.WriteObject(target);
        else
            target = ar.ReadSharedObject("CElement", &owned);
    }
    QByteArray className() const override { return "CLink"; }
};

struct TIncNumber : Serializable
{
    QString name, prompt, start;
    qint32 index = 0, amount = 1;
    void Serialize(Archive& ar) override { ar.io(name).io(prompt).io(index).io(start).io(amount); }
    QByteArray className() const override { return "CIncNumber"; }
};

using Registrations = std::vector<std::unique_ptr<platform::ScopedClassRegistration>>;

// Registers the stand-ins; destroying the result (last first) restores what
// the names meant before.
inline Registrations registerStandIns()
{
    using platform::scopedClass;
    Registrations r;
    r.push_back(std::make_unique<platform::ScopedClassRegistration>("CElement", "", nullptr));
    r.push_back(std::make_unique<platform::ScopedClassRegistration>("CVariable", "", nullptr));
    r.push_back(scopedClass<TLine>("CLine", "CElement"));
    r.push_back(scopedClass<TBox>("CBox", "CElement"));
    r.push_back(scopedClass<TLabel>("CLabel", "CElement"));
    r.push_back(scopedClass<TDot>("CDot", "CElement"));
    r.push_back(scopedClass<TTable>("CTable", "CElement"));
    r.push_back(scopedClass<TLink>("CLink", "CElement"));
    r.push_back(scopedClass<TIncNumber>("CIncNumber", "CVariable"));
    return r;
}

// Undoes registrations in reverse order.
inline void unregister(Registrations& r)
{
    while (!r.empty())
        r.pop_back();
}

} // namespace archive_classes
