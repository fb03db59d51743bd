#pragma once

#include "model/element.h"
#include "model/element_kinds.h"
#include "platform/archive.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class LabelWindow;
class QBrush;
class QPainter;
class QPen;
struct tagBARCODESTYLE;

// The elements of a label in drawing order (the head drawn first, the tail
// on top), with every operation that walks them. theElementList is the open
// label; short-lived lists serve as hit lists, selections and clipboard
// lists.
//
// A list either owns its elements (the label, a clipboard list) or only
// refers to elements owned elsewhere (hit lists, selections). An owning list
// also keeps the cells of its tables: they stand in the list beside their
// table, join and leave with it, and belong to the table, so the list never
// deletes, draws or stores them itself.
class CElementList : public platform::Serializable
{
public:
    enum Ownership
    {
        OwnsElements,
        RefersToElements
    };
    explicit CElementList(Ownership ownership = OwnsElements);
    ~CElementList() override;
    CElementList(const CElementList&) = delete;
    CElementList& operator=(const CElementList&) = delete;

    bool ownsElements() const { return m_ownership == OwnsElements; }

    // --- Plain list access ---
    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CElement* GetAt(int index) const { return m_items.at(size_t(index)); }
    // Index of the element, -1 when it is not in the list.
    int IndexOf(const CElement* element) const;
    std::vector<CElement*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<CElement*>::const_iterator end() const { return m_items.end(); }

    // --- Creation and membership ---
    // Creates an element of a registered class, appends it and names it; NULL
    // for an unknown name.
    CElement* CreateElement(const QByteArray& className);
    // Inserts at the head (behind all others) or the tail; an owning list
    // takes the element over. FALSE when the element cannot be added (after
    // "Insufficient memory"; silently when an owning list already holds it);
    // the caller keeps it then.
    bool AddHead(CElement* element);
    bool AddTail(CElement* element);
    // Appends an element an owning list takes over; on failure the element
    // is deleted and NULL returned.
    CElement* Append(std::unique_ptr<CElement> element);
    // Replaces the element at a valid index; the element replaced leaves the
    // list (with a table's cells) and is handed back to the caller.
    std::unique_ptr<CElement> SetElementAt(int index, CElement* element);
    // Takes the element out without deleting it (a table's cells leave with
    // it); an owning list hands it over to the caller, who must delete it.
    bool RemoveElement(CElement* element);
    // RemoveElement handing the element over as a unique_ptr; empty when it
    // is not in the list or the list does not own it.
    std::unique_ptr<CElement> Detach(CElement* element);
    // Takes it out (with a table's cells) and deletes it.
    bool DeleteElement(CElement* element);
    // Empties the list; an owning list deletes every element that is not a
    // table cell (the tables delete their cells).
    void DeleteAll();
    // Empties an owning list, handing its elements over to the caller in
    // list order: each table with its cells, which are not listed of their
    // own. Detach of every element in turn, in time linear in the count.
    std::vector<std::unique_ptr<CElement>> TakeAll();
    // Appends every element of another owning list, in its order, and leaves
    // that list empty: TakeAll followed by Append of each. An empty list takes
    // the other's contents over whole.
    void AppendAll(CElementList& from);
    bool Contains(const CElement* element) const;
    // The first element with that name, compared without regard to case.
    CElement* FindElement(const QString& name) const;
    CElement* FindById(quint64 id) const;
    // The name check of the element pages: trims name (handing the trimmed
    // text back); a letter, then letters, digits and underscores, unique in
    // the list unless it is the element's own name. Otherwise "Invalid or
    // non-unique element name" and FALSE.
    bool IsValidElementName(const CElement* element, QString& name) const;
    // The smallest n >= 1 for which no element but self is named type + n (in
    // any letter case): the numbering of new elements' names.
    quint64 FirstFreeNumber(const QString& type, const CElement* self) const;

    // --- Storage and drawing ---
    QByteArray className() const override { return QByteArrayLiteral("CElementList"); }
    // Storing: the count of elements that are not table cells, then each as
    // an object. Loading: a count, then that many elements, each read against
    // the CElement base and appended.
    void Serialize(platform::Archive& ar) override;
    int CountProgressSteps() const;
    // Draws every element but table cells in list order; on paper, elements
    // marked Do Not Print are skipped. This is the one drawing path: the
    // design view, the printer, PDF output and every preview (the print view,
    // the print station) draw labels through it and CElement::Draw, the
    // previews placing each label where CPrinter::GetLabelPosition says; no
    // preview has a renderer of its own.
    // On screen with a clip, an owning list asks only the elements whose
    // bounds meet it (through its repaint index), in the same order.
    void DrawAll(QPainter& dc, const platform::Rect& clip) const;
    // Off: drawing asks every element, as the index stands for (comparisons).
    void UseRepaintIndex(bool on);
    void RecalcAllBounds(LabelWindow* window);
    // The elements block of the template export: every element in list
    // order, table cells included as elements of their own.
    void WriteTemplate(TemplateWriter& out) const;

    // --- Hit testing and queries ---
    // The element with the smallest bounds containing the point (table cells
    // included), the earlier on a tie; NULL when none.
    CElement* ElementAtPoint(int x, int y) const;
    // The element with the smallest bounds area, the earlier on a tie.
    CElement* FindSmallest() const;
    bool HasDataSource(int code) const;
    bool HasVariableData() const;
    bool HasKeyboardData() const;
    // Some database-sourced element (naming that field, without regard to
    // case, when a field is given).
    bool HasDatabaseField(const QString& field = QString()) const;
    // Names of the elements whose data source is not Fixed, in list order:
    // the Another Element choices of the element pages.
    QStringList GetDataElementNames() const;
    // The index in names of the entry equal to name, else of the first one
    // beginning with it (both without regard to case), else 0; -1 for an
    // empty list. An exact match wins, so that Qty is not shown as Qty2.
    static int FindNameEntry(const QStringList& names, const QString& name);
    bool IsPriceFormatUsed(const QString& formatName) const;
    // True when some text element uses a numeric format other than None.
    bool UsesNumericFormat() const;

    // --- Changes to all elements ---
    // Turns the label a quarter turn for the printer's orientation, as one
    // undo group; every element is left unselected.
    void RotateLabel(LabelWindow* window);
    // Scales every element to a stock whose label is newWidth x newHeight.
    void ScaleToStock(LabelWindow* window, int newWidth, int newHeight);
    void OnPrinterChanged(LabelWindow* window);
    void RebuildBarcodesWithStyle(const tagBARCODESTYLE* style);
    void RefreshPriceFormat(LabelWindow* window, const QString& formatName);
    // Every database-sourced element becomes keyboard-sourced.
    void UnlinkDatabaseElements();
    // Unlinks every database element whose field the link lacks; FALSE when
    // any was.
    bool CheckDatabaseFields();
    void BeginDataEntry();
    void EndDataEntry();
    // FALSE at the first element whose data fails its rules.
    bool ValidateAllData();
    void OnLabelPrinted();

private:
    bool insertAt(size_t index, CElement* element);
    void reserve(size_t count);
    // Takes every element out (a table's cells leave with it) and hands the
    // former contents back.
    std::vector<CElement*> takeAllOut();
    void removeAt(size_t index);
    void addCellsOf(CElement* element);
    void removeCellsOf(CElement* element);

    Ownership m_ownership;
    std::vector<CElement*> m_items;
    // How many of the elements are tables, whose cells stand in the list too.
    int m_tables = 0;
    // The same elements as m_items, for membership tests in constant time.
    QSet<const CElement*> m_members;
    // Which elements meet a repaint rectangle; an owning list's only.
    bool m_useRepaintIndex = true;
    mutable RepaintIndex m_repaint;

    // Names are public members anyone may change, so the index of the numbers
    // in use is brought up to date before each question: m_counted[i] is the
    // name of m_items[i] as last counted (a shared copy, so any change to the
    // element's name shows as other data), m_numbers the count of names per
    // case-folded prefix and trailing number, m_names the count of elements
    // per case-folded name.
    static QString foldedName(QStringView name);
    void countName(const QString& name, int delta) const;
    void refreshNameIndex() const;
    // The numbers in use after one prefix: low numbers in a table, numbers far
    // beyond how many names carry the prefix in a map, so that a few names
    // with large numbers cost no more than any other names.
    struct NumberCounts
    {
        std::vector<int> dense;
        QHash<quint64, int> sparse;
        int names = 0;
        int count(quint64 n) const;
    };
    mutable std::vector<QString> m_counted;
    mutable QHash<QString, NumberCounts> m_numbers;
    mutable QHash<QString, int> m_names;
};

// The open label's elements.
extern CElementList theElementList;

// --- The element factory ---

// Element classes by run-time class name: how to create one and how to copy
// one. The archive registry is filled at the same time.
class ElementFactory
{
public:
    using Create = std::function<std::unique_ptr<CElement>()>;
    using Copy = std::function<std::unique_ptr<CElement>(const CElement&)>;
    // create empty: the class is read from files but not created by name
    // (backgrounds, samples). A second registration replaces the first.
    static void add(const QByteArray& name, Create create, Copy copy);
    static bool remove(const QByteArray& name);
    // The entry of name; false when there is none.
    static bool find(const QByteArray& name, Create* create, Copy* copy);
    static bool creatable(const QByteArray& name);
    static std::unique_ptr<CElement> create(const QByteArray& name);
    // A copy of source made as class name; NULL when source is not of that
    // class or the class is unknown.
    static std::unique_ptr<CElement> copy(const QByteArray& name, const CElement& source);
};

template <class T> ElementFactory::Create elementCreator()
{
    return [] { return std::unique_ptr<CElement>(new T); };
}

// Copies source as T when it is a T (or derives from it).
template <class T> ElementFactory::Copy elementCopier()
{
    return [](const CElement& source) -> std::unique_ptr<CElement> {
        const T* t = dynamic_cast<const T*>(&source);
        if (!t)
            return nullptr;
        return std::unique_ptr<CElement>(new T(*t));
    };
}

// Registers T as element class name derived from base (at start-up, from the
// library's registration function):
//   registerElementClass<CLine>("CLine");
template <class T>
bool registerElementClass(const char* name, const char* base = "CElement", bool creatable = true)
{
    platform::registerClass<T>(name, base);
    ElementFactory::add(name, creatable ? elementCreator<T>() : ElementFactory::Create(),
                        elementCopier<T>());
    return true;
}

// Registers T under its row of the element-kind table (element_kinds.h):
// the row's archive base, creatable when the designer creates it.
template <class T> bool registerElementKind(const char* name)
{
    const element_kinds::Kind* kind = element_kinds::OfClass(name);
    Q_ASSERT(kind);
    return registerElementClass<T>(name, kind ? kind->archiveBase : "CElement",
                                   kind ? kind->designerCreates : true);
}

// Registers an element class for its lifetime, then restores what was
// registered under that name before. Tests stand in for real classes with it.
class ScopedElementClass
{
public:
    ScopedElementClass(const QByteArray& name, const QByteArray& base,
                       ElementFactory::Create create, ElementFactory::Copy copy,
                       platform::ClassRegistry::Factory archiveFactory);
    ~ScopedElementClass();
    ScopedElementClass(const ScopedElementClass&) = delete;
    ScopedElementClass& operator=(const ScopedElementClass&) = delete;

private:
    QByteArray m_name;
    platform::ScopedClassRegistration m_archive;
    bool m_hadPrevious = false;
    ElementFactory::Create m_previousCreate;
    ElementFactory::Copy m_previousCopy;
};

template <class T>
std::unique_ptr<ScopedElementClass> scopedElementClass(const char* name,
                                                       const char* base = "CElement")
{
    return std::make_unique<ScopedElementClass>(
        name, base, elementCreator<T>(), elementCopier<T>(),
        [] { return std::unique_ptr<platform::Serializable>(new T); });
}

// The 41 class names the design view, paste and tables create elements by:
// the rows of the element-kind table.
const QList<QByteArray>& ElementClassNames();
// The class of a barcode of a symbology; empty for codes without a class (1
// and 13) and unknown codes.
QByteArray SymbologyClassName(int symbology);
// The class CloneElement copies an element as: the first row of its type in
// the element-kind table, and for barcodes the row of its symbology; empty
// when there is none.
QByteArray CloneClassName(const CElement& element);
// A copy of the element by its type code (see CloneClassName), not added to
// any list; NULL (after "Insufficient memory" when memory ran out) when no
// copy can be made.
std::unique_ptr<CElement> CloneElement(const CElement& element);

// Allocation that reports its own failure ("Insufficient memory"); NULL for
// n = 0. AllocInts refuses counts of 2^30 and more.
std::unique_ptr<quint8[]> AllocBytes(size_t n);
std::unique_ptr<qint32[]> AllocInts(size_t n);
// An inside-frame pen of width (0.1 mm) and colour, and a solid brush. When
// the values cannot make one (a negative width, an invalid colour): "Unable
// to allocate resource" and FALSE.
bool CreateCheckedPen(QPen& pen, int width, COLORREF colour);
bool CreateCheckedBrush(QBrush& brush, COLORREF colour);
// A four-cornered area filled and outlined in colour, as a coloured
// background under a turned text; nothing but the message of
// CreateCheckedBrush when the colour makes no brush.
void FillCorners(QPainter& dc, const std::array<QPoint, 4>& corners, COLORREF colour);
