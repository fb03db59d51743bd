/*
 * Implements the element list of a label, the factory that makes and copies elements by class
 * name, and a few helpers for cloning, storing, allocating and painting. An owning list deletes
 * its elements, except table cells, which their table deletes; a referring list only points at
 * them. m_items and m_counted run in parallel, and m_members, the name counts, the table count and
 * the repaint index must change with them, so changes of membership go through insertAt, removeAt,
 * SetElementAt, takeAllOut or AppendAll. Names are counted late: refreshNameIndex brings the index
 * up to date before a name question is answered. Creation goes from the factory through Append to
 * MakeUniqueName, which needs the element's list.
 */
#include "model/element_list.h"
#include "model/element_record.h"

#include "model/database_service.h"
#include "model/element_hooks.h"
#include "model/element_kinds.h"
#include "model/globals.h"
#include "model/label_window.h"
#include "model/paper_service.h"
#include "model/preference_service.h"
#include "model/printer_service.h"
#include "model/template_writer.h"
#include "model/undo_service.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/no_memory.h"
#include "platform/wait_cursor.h"

#include <QBrush>
#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <new>

CElementList theElementList;

namespace {

// Widened before multiplying: a rectangle of 100000 by 100000 has an area of 10000000000, which a
// 32-bit product could not hold.
qint64 areaOf(const platform::Rect& r)
{
    return qint64(r.width()) * qint64(r.height());
}

// Either function may be empty; creatable, create and copy test for that before they rely on one.
struct FactoryEntry
{
    ElementFactory::Create create;
    ElementFactory::Copy copy;
};

// A local static is built at the first call, so a registration that runs during static
// initialisation already finds a constructed table.
QHash<QByteArray, FactoryEntry>& factory()
{
    static QHash<QByteArray, FactoryEntry> entries;
    return entries;
}

// Accepts letters of any script, not just A to Z.
bool isNameLetter(QChar c)
{
    return c.isLetter();
}

} // namespace

// --- Membership ---

CElementList::CElementList(Ownership ownership) : m_ownership(ownership) {}

CElementList::~CElementList()
{
    DeleteAll();
}

// Gives the first position, which matters in a referring list that holds an element twice.
int CElementList::IndexOf(const CElement* element) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), element);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

bool CElementList::insertAt(size_t index, CElement* element)
{
    // An owning list holds each element once, or it would delete it twice.
    if (!element || (ownsElements() && Contains(element)))
        return false;
    // The steps are undone in reverse when inserting the pointer throws, so m_items and m_counted
    // keep the same length and the same order.
    return platform::tryRun([&] {
        // In a referring list the element may be a member already. Only a membership made by this
        // call may be taken back on failure.
        const bool fresh = !m_members.contains(element);
        m_members.insert(element);
        try {
            // Counted as having no name until the next question to the index.
            m_counted.insert(m_counted.begin() + std::ptrdiff_t(index), QString());
            try {
                m_items.insert(m_items.begin() + std::ptrdiff_t(index), element);
            } catch (...) {
                m_counted.erase(m_counted.begin() + std::ptrdiff_t(index));
                throw;
            }
            if (ownsElements())
                m_repaint.added(m_items, index);
        } catch (...) {
            if (fresh)
                m_members.remove(element);
            throw;
        }
    });
}

// The index must be below the element count. The name subtracted is the one recorded in m_counted,
// not the element's present Name: an element counted as "Box1" and since renamed "Logo" must give
// back "Box1", or that name would look taken from then on.
void CElementList::removeAt(size_t index)
{
    CElement* e = m_items[index];
    if (ownsElements())
        m_repaint.removed(e);
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    countName(m_counted[index], -1);
    m_counted.erase(m_counted.begin() + std::ptrdiff_t(index));
    // A referring list may hold an element twice: it stays a member while a copy is left.
    if (ownsElements() || std::find(m_items.begin(), m_items.end(), e) == m_items.end())
        m_members.remove(e);
}

// Only the label's lists keep table cells beside their table.
void CElementList::addCellsOf(CElement* element)
{
    if (!ownsElements())
        return;
    if (auto* table = dynamic_cast<TableElementServices*>(element)) {
        // The table calls back into this list to add its cells. The count lets takeAllOut and
        // AppendAll skip their table passes when it is zero.
        ++m_tables;
        table->AddChildrenToList(*this);
    }
}

// Positions found before this call may be stale after it, because cells can stand anywhere in the
// list. Callers look up the index again.
void CElementList::removeCellsOf(CElement* element)
{
    if (!ownsElements())
        return;
    if (auto* table = dynamic_cast<TableElementServices*>(element)) {
        --m_tables;
        table->RemoveChildrenFromList(*this);
    }
}

bool CElementList::AddHead(CElement* element)
{
    if (!insertAt(0, element))
        return false;
    // The cells follow only once the table itself is in; a refused table brings none with it.
    addCellsOf(element);
    return true;
}

bool CElementList::AddTail(CElement* element)
{
    if (!insertAt(m_items.size(), element))
        return false;
    addCellsOf(element);
    return true;
}

// Ownership passes to the list only on success. On failure the parameter still holds the element
// and destroys it on return, so the caller must not use a raw pointer it kept.
CElement* CElementList::Append(std::unique_ptr<CElement> element)
{
    Q_ASSERT(ownsElements());
    if (!element || !ownsElements() || !AddTail(element.get()))
        return nullptr;
    return element.release();
}

// Puts an element in the place of another and hands the old one to the caller. Null is also the
// normal result for a referring list, and for a cell, which its table still owns.
std::unique_ptr<CElement> CElementList::SetElementAt(int index, CElement* element)
{
    Q_ASSERT(index >= 0 && index < GetCount() && element);
    if (index < 0 || index >= GetCount() || !element)
        return nullptr;
    CElement* old = m_items[size_t(index)];
    // The cells of a table leave first; they may stand before it.
    removeCellsOf(old);
    // With a table at index 3 and one of its cells at index 1, the table stands at index 2 once
    // the cell has left, so the given index no longer serves.
    const int at = IndexOf(old);
    if (at < 0)
        return nullptr;
    if (ownsElements())
        m_repaint.removed(old);
    m_items[size_t(at)] = element;
    if (ownsElements())
        m_repaint.added(m_items, size_t(at));
    // The old name goes out of the counts and the slot becomes empty, so the next refreshNameIndex
    // sees a difference and counts the new element's name.
    countName(m_counted[size_t(at)], -1);
    m_counted[size_t(at)] = QString();
    // Tested after the slot was overwritten, so that only other copies of the old element keep it
    // a member.
    if (ownsElements() || std::find(m_items.begin(), m_items.end(), old) == m_items.end())
        m_members.remove(old);
    m_members.insert(element);
    addCellsOf(element);
    return std::unique_ptr<CElement>(ownsElements() && !old->IsChild ? old : nullptr);
}

bool CElementList::RemoveElement(CElement* element)
{
    if (IndexOf(element) < 0)
        return false;
    removeCellsOf(element);
    // Looked up a second time because taking out the cells may have moved the element.
    const int at = IndexOf(element);
    if (at >= 0)
        removeAt(size_t(at));
    return true;
}

// In a referring list the element is still removed, but the result is null because there is no
// ownership to hand over.
std::unique_ptr<CElement> CElementList::Detach(CElement* element)
{
    if (!RemoveElement(element) || !ownsElements())
        return nullptr;
    return std::unique_ptr<CElement>(element);
}

// A table's cells leave the list before the table is deleted, so no pointer to a cell that dies
// with it stays behind. A cell itself is only taken out, since its table deletes it.
bool CElementList::DeleteElement(CElement* element)
{
    if (!RemoveElement(element))
        return false;
    if (ownsElements() && !element->IsChild)
        delete element;
    return true;
}

// Empties the list and every index over it and returns what it held, deleting nothing. DeleteAll
// and TakeAll decide what becomes of the elements.
std::vector<CElement*> CElementList::takeAllOut()
{
    m_repaint.clear();
    // The tables take their cells out first; then the rest leaves at once.
    if (m_tables > 0) {
        // Walks a copy because removing cells changes m_items. The membership test passes over
        // cells that have already left with their table, such as a table inside a cell.
        const std::vector<CElement*> before = m_items;
        // Only cells leave with their tables: every other element is still here.
        for (CElement* e : before)
            if (!e->IsChild || Contains(e))
                removeCellsOf(e);
    }
    std::vector<CElement*> items;
    items.swap(m_items);
    m_members.clear();
    m_counted.clear();
    m_counted.shrink_to_fit();
    m_numbers.clear();
    m_names.clear();
    m_tables = 0;
    return items;
}

void CElementList::DeleteAll()
{
    // Every element that is not a table cell is deleted (the tables delete
    // their cells).
    const std::vector<CElement*> items = takeAllOut();
    // The list is already empty when the first destructor runs, so an element that asks the list
    // during its own deletion finds no half-deleted neighbours.
    if (ownsElements())
        for (CElement* e : items)
            if (!e->IsChild)
                delete e;
}

// Cells are not in the result; they travel with their tables. A referring list is emptied too, but
// returns nothing.
std::vector<std::unique_ptr<CElement>> CElementList::TakeAll()
{
    std::vector<std::unique_ptr<CElement>> taken;
    const std::vector<CElement*> items = takeAllOut();
    if (!ownsElements())
        return taken;
    taken.reserve(items.size());
    for (CElement* e : items)
        if (!e->IsChild)
            taken.emplace_back(e);
    return taken;
}

// Makes room in the containers that grow with each element; the number of elements does not
// change.
void CElementList::reserve(size_t count)
{
    m_items.reserve(count);
    m_counted.reserve(count);
    m_members.reserve(qsizetype(count));
}

// Moves all elements of another owning list to the end of this one and leaves that list empty.
// Appending a list to itself, or using a referring list on either side, does nothing.
void CElementList::AppendAll(CElementList& from)
{
    Q_ASSERT(ownsElements() && from.ownsElements());
    if (&from == this || !ownsElements() || !from.ownsElements())
        return;
    // TakeAll strips the cells from the tables' old list, and Append has each table add them again
    // to this one.
    if (!m_items.empty()) {
        for (std::unique_ptr<CElement>& e : from.TakeAll())
            Append(std::move(e));
        return;
    }
    // The same order, cells and name counts as appending one by one would
    // give; the repaint indexes start over.
    m_repaint.clear();
    from.m_repaint.clear();
    // This list is empty here, so swapping moves the whole state across without touching the
    // elements one by one.
    m_items.swap(from.m_items);
    m_members.swap(from.m_members);
    m_counted.swap(from.m_counted);
    m_numbers.swap(from.m_numbers);
    m_names.swap(from.m_names);
    std::swap(m_tables, from.m_tables);
    // The loop after this test runs over m_items while calling the tables, so it depends on
    // AddChildrenToList adding only cells the list lacks. An insertion at that point would
    // invalidate the loop.
    if (m_tables == 0)
        return;
    // Every table, a table in a cell too, now belongs to this list; its cells
    // are here already.
    for (CElement* e : m_items)
        if (auto* table = dynamic_cast<TableElementServices*>(e))
            table->AddChildrenToList(*this);
}

// Looks up the pointer value without reading the element, so the question may be asked about an
// element that has since been deleted.
bool CElementList::Contains(const CElement* element) const
{
    return m_members.contains(element);
}

// An empty name passes by the index, which does not count empty names, and finds the first element
// without a name.
CElement* CElementList::FindElement(const QString& name) const
{
    // A name no element carries is answered by the index; otherwise the
    // first of the elements that carry it is found in list order.
    if (!name.isEmpty()) {
        refreshNameIndex();
        if (!m_names.contains(foldedName(name)))
            return nullptr;
    }
    for (CElement* e : m_items)
        if (e->Name.size() == name.size() && e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

CElement* CElementList::FindById(quint64 id) const
{
    for (CElement* e : m_items)
        if (e->Id() == id)
            return e;
    return nullptr;
}

// Trims the caller's string in place, whatever the result: " box_1 " comes back as "box_1". A
// refused name also brings up a message, so this is no silent test.
bool CElementList::IsValidElementName(const CElement* element, QString& name) const
{
    name = name.trimmed();
    bool valid = !name.isEmpty() && isNameLetter(name.at(0));
    for (int i = 1; valid && i < name.size(); ++i) {
        const QChar c = name.at(i);
        valid = isNameLetter(c) || c.isDigit() || c == QLatin1Char('_');
    }
    if (valid) {
        // The element may keep its own name or change only its case, for example "box1" to "Box1",
        // though the index knows that name.
        const bool own = element && element->Name.compare(name, Qt::CaseInsensitive) == 0;
        valid = own || !FindElement(name);
    }
    if (!valid)
        platform::ShowMessage(msg::kInvalidElementName, platform::MB_OK);
    return valid;
}

namespace {

// Names numbered beyond this do not take part in the index.
constexpr quint64 kMaxIndexedNumber = 1u << 20;

// Splits "Box12" into "Box" and 12: a non-empty prefix and a number of at
// most ten digits written without a leading zero.
bool splitNumberedName(QStringView name, QStringView* prefix, quint64* number)
{
    // Counts back over ASCII digits only. "Box12" stops at i = 3, leaving two digits.
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1).unicode() >= u'0' && name.at(i - 1).unicode() <= u'9')
        --i;
    // "12" has no prefix and "Box" no number. "Box012" is refused because generated numbers have
    // no leading zero, so it cannot clash with "Box12".
    const qsizetype digits = name.size() - i;
    if (i == 0 || digits == 0 || digits > 10 || name.at(i) == QLatin1Char('0'))
        return false;
    // Ten digits reach 9999999999, which needs the 64-bit type.
    quint64 n = 0;
    for (qsizetype k = i; k < name.size(); ++k)
        n = n * 10 + (name.at(k).unicode() - u'0');
    *prefix = name.left(i);
    *number = n;
    return true;
}

} // namespace

QString CElementList::foldedName(QStringView name)
{
    // Folded code point by code point, as QString::compare folds when it
    // compares without regard to case.
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Letters outside the basic plane take two units. The pair is joined, folded as one code
        // point and split again, as folding the halves singly would leave them unchanged.
        char32_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), name.at(++i).unicode());
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar(QChar::highSurrogate(c)));
            folded.append(QChar(QChar::lowSurrogate(c)));
        } else {
            folded.append(QChar(char16_t(c)));
        }
    }
    return folded;
}

// Adds or takes away one name in two indexes: m_names counts whole names for FindElement, and
// m_numbers counts the numbers used with each prefix for FirstFreeNumber. Each removal must pass
// the same text that was added.
void CElementList::countName(const QString& name, int delta) const
{
    if (!name.isEmpty()) {
        const QString key = foldedName(name);
        auto it = m_names.find(key);
        if (it == m_names.end())
            it = m_names.insert(key, 0);
        *it += delta;
        // Entries at zero are erased, so the mere presence of a key means that the name is in use.
        // Taking away a name without an entry gives 0 - 1 = -1 and leaves nothing behind.
        if (*it <= 0)
            m_names.erase(it);
    }
    QStringView prefix;
    quint64 n = 0;
    // Such names still count in m_names; they only stay out of the numbering.
    if (!splitNumberedName(name, &prefix, &n) || n > kMaxIndexedNumber)
        return;
    const QString key = prefix.toString().toCaseFolded();
    NumberCounts& counts = m_numbers[key];
    if (delta > 0) {
        counts.names += delta;
        // The array grows only in proportion to the number of names. With "Box50" as the first
        // name the limit is 2 * 1 + 64 = 66, so the array gets 51 places; "Box500" as the second
        // meets a limit of 68 and goes to the sparse part instead of claiming 501 places.
        if (n < counts.dense.size()) {
            counts.dense[size_t(n)] += delta;
        } else if (n <= 2 * quint64(counts.names) + 64) {
            counts.dense.resize(size_t(n) + 1, 0);
            counts.dense[size_t(n)] += delta;
        } else {
            counts.sparse[n] += delta;
        }
        return;
    }
    // A name leaves the part it was counted in.
    counts.names += delta;
    // The array may have grown past a number that was counted as sparse earlier, so one number can
    // have counts in both parts. Taking from the sparse part first keeps the sum right.
    const auto sparse = counts.sparse.find(n);
    if (sparse != counts.sparse.end()) {
        *sparse += delta;
        if (*sparse <= 0)
            counts.sparse.erase(sparse);
    } else if (n < counts.dense.size()) {
        counts.dense[size_t(n)] += delta;
    }
    // Comes last because counts refers into m_numbers and is gone after the removal.
    if (counts.names <= 0)
        m_numbers.remove(key);
}

int CElementList::NumberCounts::count(quint64 n) const
{
    const int low = n < dense.size() ? dense[size_t(n)] : 0;
    // Adds both parts, since a number may be counted in each; the lookup is skipped while nothing
    // is sparse.
    return sparse.isEmpty() ? low : low + sparse.value(n, 0);
}

// Name is a plain field that changes without telling the list, so each name question first
// compares every element with the name last counted for it.
void CElementList::refreshNameIndex() const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QString& now = m_items[i]->Name;
        QString& counted = m_counted[i];
        // Compares the buffers' addresses, not their text. After the assignment below both strings
        // share one buffer, and the share held in m_counted forces a later edit of Name into a new
        // one. Equal text in a different buffer is merely counted out and in again.
        if (now.constData() == counted.constData() && now.size() == counted.size())
            continue;
        countName(counted, -1);
        countName(now, 1);
        counted = now;
    }
}

// Returns the smallest number from 1 up whose name is not taken by another element. With Box1,
// Box2 and Box4 in the list the answer is 3, but 2 when self is Box2.
quint64 CElementList::FirstFreeNumber(const QString& type, const CElement* self) const
{
    quint64 n = 1;
    // A type "A1" with number 2 gives "A12", which the index files under "A" and 12, so types
    // ending in a digit cannot use it. The size limit makes sure that a free number turns up
    // before the numbers the index leaves out.
    const bool indexed =
        !type.isEmpty() && !type.back().isDigit() && m_items.size() < kMaxIndexedNumber;
    if (indexed) {
        refreshNameIndex();
        const auto it = m_numbers.constFind(type.toCaseFolded());
        if (it == m_numbers.constEnd())
            return n;
        // The element's own name does not count against it.
        quint64 own = 0;
        // If self is not in the list or bears another prefix, own stays or becomes 0, which the
        // search from 1 does not meet. Without the membership test, a count that self never added
        // would be subtracted.
        QStringView ownPrefix;
        if (self && Contains(self) && splitNumberedName(self->Name, &ownPrefix, &own) &&
            ownPrefix.compare(type, Qt::CaseInsensitive) != 0)
            own = 0;
        const NumberCounts& counts = *it;
        while (counts.count(n) - (n == own ? 1 : 0) > 0)
            ++n;
        return n;
    }
    // A type whose name ends in a digit: ask every name in turn.
    for (;; ++n) {
        const QString candidate = type + QString::number(n);
        const bool taken = std::any_of(m_items.begin(), m_items.end(), [&](const CElement* e) {
            return e != self && e->Name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            return n;
    }
}

CElement* CElementList::CreateElement(const QByteArray& className)
{
    const platform::WaitCursor wait;
    Q_ASSERT(ownsElements());
    // Asks first, so an unknown class or one without a create function is turned down before the
    // factory runs.
    if (!ownsElements() || !ElementFactory::creatable(className))
        return nullptr;
    std::unique_ptr<CElement> element;
    if (!platform::tryRun([&] { element = ElementFactory::create(className); }))
        return nullptr;
    CElement* e = Append(std::move(element));
    if (!e)
        return nullptr;
    // Done after Append because the name is made unique against this list. The returned pointer
    // stays owned by the list.
    e->MakeUniqueName(*this);
    return e;
}

// --- Storage and drawing ---

void CElementList::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // The count precedes the objects and must match them, so the elements without cells are
        // gathered first: five elements of which two are cells store a count of 3. On loading,
        // Append lets each table add its cells again.
        std::vector<const CElement*> stored;
        for (const CElement* e : m_items)
            if (!e->IsChild)
                stored.push_back(e);
        ar.WriteCount(stored.size());
        for (const CElement* e : stored)
            ar.WriteObject(e);
        return;
    }
    // Elements read from a file belong to the list that reads them.
    if (!ownsElements())
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "elements loaded into a list that does not own them");
    // Every object takes at least its two-byte tag.
    const quint64 count = ar.ReadCount(2);
    // Room for the count the file gives, up to a bound a damaged count cannot pass.
    reserve(m_items.size() + size_t(std::min<quint64>(count, 1u << 20)));
    for (quint64 i = 0; i < count; ++i)
        Append(ar.ReadObjectAs<CElement>("CElement"));
}

// Cells are counted along with their tables.
int CElementList::CountProgressSteps() const
{
    int steps = 0;
    for (const CElement* e : m_items)
        steps += e->GetProgressSteps();
    return steps;
}

// The repaint index serves only the screen, and NotPrinted only the printer, so an element barred
// from printing still shows in the designer. Cells are skipped on both paths.
void CElementList::DrawAll(QPainter& dc, const platform::Rect& clip) const
{
    const bool printing = IsPrinterDC(dc);
    if (!printing && ownsElements() && m_useRepaintIndex) {
        std::vector<CElement*> met;
        // When the index cannot answer, the full walk below draws instead.
        if (m_repaint.query(m_items, clip, met)) {
            for (CElement* e : met)
                if (!e->IsChild)
                    e->Draw(dc, clip);
            return;
        }
    }
    for (CElement* e : m_items) {
        if (e->IsChild || (printing && e->NotPrinted))
            continue;
        e->Draw(dc, clip);
    }
}

// Switching off also drops what the index has gathered, and DrawAll then visits every element.
void CElementList::UseRepaintIndex(bool on)
{
    m_useRepaintIndex = on;
    if (!on)
        m_repaint.clear();
}

void CElementList::WriteTemplate(TemplateWriter& out) const
{
    out << "<elements>\n\n";
    // Unlike Serialize, this passes cells on as well as their tables.
    for (const CElement* e : m_items)
        e->WriteTemplate(out);
    out << "</elements>\n\n";
}

void CElementList::RecalcAllBounds(LabelWindow* window)
{
    for (CElement* e : m_items)
        e->UpdateBounds(window);
}

// --- Hit testing and queries ---

CElement* CElementList::ElementAtPoint(int x, int y) const
{
    CElement* best = nullptr;
    for (CElement* e : m_items) {
        if (!e->Bounds.contains(QPoint(x, y)))
            continue;
        // The smallest element under the point wins, so one lying on a large box can be picked,
        // and a cell can win over its table. The strict comparison keeps the earlier element when
        // areas are equal.
        if (!best || areaOf(e->Bounds) < areaOf(best->Bounds))
            best = e;
    }
    return best;
}

// Null for an empty list; among equal areas the first in list order.
CElement* CElementList::FindSmallest() const
{
    CElement* best = nullptr;
    for (CElement* e : m_items)
        if (!best || areaOf(e->Bounds) < areaOf(best->Bounds))
            best = e;
    return best;
}

bool CElementList::HasDataSource(int code) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [code](const CElement* e) { return e->DataSource == code; });
}

bool CElementList::HasVariableData() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const CElement* e) { return e->DataSource != SourceFixed; });
}

bool CElementList::HasKeyboardData() const
{
    return HasDataSource(SourceKeyboard);
}

// An empty field name asks whether any element takes its data from the database.
bool CElementList::HasDatabaseField(const QString& field) const
{
    for (const CElement* e : m_items) {
        if (e->DataSource != SourceDatabase)
            continue;
        if (field.isEmpty() || e->SourceName.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList CElementList::GetDataElementNames() const
{
    QStringList names;
    for (const CElement* e : m_items)
        if (e->DataSource != SourceFixed)
            names << e->Name;
    return names;
}

// Looks for a whole match, then for the first entry that begins with the name, and falls back to
// 0. For "box1" in {"Box10", "Box1"} the first pass gives 1, though "Box10" also begins that way.
// Only an empty list gives -1, so 0 does not prove a match.
int CElementList::FindNameEntry(const QStringList& names, const QString& name)
{
    if (names.isEmpty())
        return -1;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).startsWith(name, Qt::CaseInsensitive))
            return i;
    return 0;
}

bool CElementList::IsPriceFormatUsed(const QString& formatName) const
{
    for (const CElement* e : m_items) {
        if (e->GetType() != TypePrice)
            continue;
        const auto* price = dynamic_cast<const PriceElementServices*>(e);
        if (price && price->PriceFormatName() == formatName)
            return true;
    }
    return false;
}

bool CElementList::UsesNumericFormat() const
{
    for (const CElement* e : m_items) {
        // Found by hook, not by type, so classes derived from the text element count too; 0 means
        // no format.
        const auto* text = dynamic_cast<const TextElementServices*>(e);
        if (text && text->NumericFormat() != 0)
            return true;
    }
    return false;
}

// --- Changes to all elements ---

void CElementList::RotateLabel(LabelWindow* window)
{
    if (m_items.empty())
        return;
    PreferenceService& prefs = services::preferences();
    UndoService& undo = services::undo();
    const PaperService& paper = services::paper();
    // The turn is set through the shared rotation preference, so the user's step is kept here and
    // put back at the end.
    const double savedStep = prefs.RotationAngle();
    const bool landscape = services::printer().Orientation() == 2;
    // The angles are in radians: three quarter turns for landscape, one quarter turn otherwise.
    prefs.SetRotationAngle(landscape ? 4.71238898038 : 1.570796326795);
    // The group marks enclose the records of all elements, so the start here needs its matching
    // end after the loop.
    undo.Record(UndoGroupStart, nullptr);
    // Works on a copy, so the loop does not depend on the list staying unchanged during the calls.
    const std::vector<CElement*> elements = m_items;
    for (CElement* e : elements) {
        if (e->IsChild)
            continue;
        e->SetSelection(window, 2);
        const platform::Rect a = e->Bounds;
        // Recorded before Rotate and the move, while the element still has its old state.
        undo.Record(UndoModified, e);
        e->Rotate(window);
        const platform::Rect b = e->Bounds;
        int dx, dy;
        // Rotate turns the element where it is; the offsets then carry it to its place on the
        // turned label. In the second case, with label width 400, a.left 50, a.bottom 60 and
        // b.left 40, dx is 400 - 60 - 40 = 300. The left edge lands at 340, as far from the right
        // edge as the bottom was from the top origin's opposite side, and the top lands at 50.
        if (landscape) {
            dx = a.top - b.left;
            dy = paper.LabelHeight() - b.bottom - a.left;
        } else {
            dx = paper.LabelWidth() - a.bottom - b.left;
            dy = a.left - b.top;
        }
        e->BeginMove(window);
        e->TrackMove(window, dx, dy);
        e->EndMove(window);
        e->SetSelection(window, 0);
    }
    undo.Record(UndoGroupEnd, nullptr);
    prefs.SetRotationAngle(savedStep);
}

void CElementList::ScaleToStock(LabelWindow* window, int newWidth, int newHeight)
{
    for (CElement* e : m_items)
        e->ScaleToStock(window, newWidth, newHeight);
}

void CElementList::OnPrinterChanged(LabelWindow* window)
{
    for (CElement* e : m_items)
        e->OnPrinterChanged(window);
}

void CElementList::RebuildBarcodesWithStyle(const tagBARCODESTYLE* style)
{
    for (CElement* e : m_items) {
        if (e->GetType() != TypeBarcode)
            continue;
        auto* barcode = dynamic_cast<BarcodeElementServices*>(e);
        // Compares addresses, so barcodes using this very record are rebuilt, not those with an
        // equal one. A null style picks the barcodes that have none.
        if (barcode && barcode->Style() == style)
            barcode->RebuildAndRedraw(theLabelWnd);
    }
}

void CElementList::RefreshPriceFormat(LabelWindow* window, const QString& formatName)
{
    for (CElement* e : m_items) {
        if (e->GetType() != TypePrice)
            continue;
        auto* price = dynamic_cast<PriceElementServices*>(e);
        // The format name must match exactly, including case.
        if (price && price->PriceFormatName() == formatName)
            price->RecalcLayout(window);
    }
}

void CElementList::UnlinkDatabaseElements()
{
    for (CElement* e : m_items)
        if (e->DataSource == SourceDatabase)
            e->OnDatabaseUnlinked();
}

// Does not stop at the first missing column: each element whose column is gone gets unlinked, and
// the result tells whether there was one.
bool CElementList::CheckDatabaseFields()
{
    bool allFound = true;
    for (CElement* e : m_items) {
        if (e->DataSource == SourceDatabase && !services::database().HasColumn(e->SourceName)) {
            e->OnDatabaseUnlinked();
            allFound = false;
        }
    }
    return allFound;
}

void CElementList::BeginDataEntry()
{
    for (CElement* e : m_items)
        e->BeginDataEntry();
}

void CElementList::EndDataEntry()
{
    for (CElement* e : m_items)
        e->EndDataEntry();
}

bool CElementList::ValidateAllData()
{
    // Stops at the first element that refuses, so the ones after it are not asked.
    for (CElement* e : m_items)
        if (!e->ValidateData())
            return false;
    return true;
}

void CElementList::OnLabelPrinted()
{
    for (CElement* e : m_items)
        e->OnLabelPrinted();
}

// --- The element factory ---

void ElementFactory::add(const QByteArray& name, Create create, Copy copy)
{
    // Replaces an entry of the same name, which ScopedElementClass uses to override a class for a
    // time.
    factory().insert(name, FactoryEntry{std::move(create), std::move(copy)});
}

bool ElementFactory::remove(const QByteArray& name)
{
    return factory().remove(name) > 0;
}

// Either output may be null when the caller does not need it; both stay untouched when the name is
// unknown.
bool ElementFactory::find(const QByteArray& name, Create* create, Copy* copy)
{
    const auto it = factory().constFind(name);
    if (it == factory().constEnd())
        return false;
    if (create)
        *create = it->create;
    if (copy)
        *copy = it->copy;
    return true;
}

ScopedElementClass::ScopedElementClass(const QByteArray& name, const QByteArray& base,
                                       ElementFactory::Create create, ElementFactory::Copy copy,
                                       platform::ClassRegistry::Factory archiveFactory)
    : m_name(name), m_archive(name, base, std::move(archiveFactory))
{
    // The earlier entry must be read before add overwrites it, or the destructor could not restore
    // it.
    m_hadPrevious = ElementFactory::find(name, &m_previousCreate, &m_previousCopy);
    ElementFactory::add(name, std::move(create), std::move(copy));
}

// Puts back what the constructor found. Overlapping scopes for one name must end in reverse order,
// or an outer entry returns too early.
ScopedElementClass::~ScopedElementClass()
{
    if (m_hadPrevious)
        ElementFactory::add(m_name, std::move(m_previousCreate), std::move(m_previousCopy));
    else
        ElementFactory::remove(m_name);
}

bool ElementFactory::creatable(const QByteArray& name)
{
    const auto it = factory().constFind(name);
    return it != factory().constEnd() && bool(it->create);
}

// Null for an unknown name and for a class registered without a create function.
std::unique_ptr<CElement> ElementFactory::create(const QByteArray& name)
{
    const auto it = factory().constFind(name);
    if (it == factory().constEnd() || !it->create)
        return nullptr;
    return it->create();
}

std::unique_ptr<CElement> ElementFactory::copy(const QByteArray& name, const CElement& source)
{
    const auto it = factory().constFind(name);
    if (it == factory().constEnd() || !it->copy)
        return nullptr;
    return it->copy(source);
}

const QList<QByteArray>& ElementClassNames()
{
    // Built from the kinds table on the first call and shared afterwards.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const element_kinds::Kind& k : element_kinds::All())
            list.append(QByteArray(k.className));
        return list;
    }();
    return names;
}

QByteArray SymbologyClassName(int symbology)
{
    const element_kinds::Kind* k = element_kinds::OfSymbology(symbology);
    return k ? QByteArray(k->className) : QByteArray();
}

// The class comes from what the element reports, not from its run-time type. Barcodes must go by
// symbology, because OfType would give the CCode39 row for all of them.
QByteArray CloneClassName(const CElement& element)
{
    if (element.GetType() == TypeBarcode) {
        if (const auto* barcode = dynamic_cast<const BarcodeElementServices*>(&element))
            return SymbologyClassName(barcode->SymbologyId());
        return {};
    }
    const element_kinds::Kind* k = element_kinds::OfType(element.GetType());
    return k ? QByteArray(k->className) : QByteArray();
}

std::unique_ptr<CElement> CloneElement(const CElement& element)
{
    const platform::WaitCursor wait;
    const QByteArray name = CloneClassName(element);
    if (name.isEmpty())
        return nullptr;
    std::unique_ptr<CElement> copy;
    // If copying throws inside tryRun, the pointer is still null, so the result needs no separate
    // check.
    platform::tryRun([&] { copy = ElementFactory::copy(name, element); });
    return copy;
}

QByteArray StoredRecord(CElement& element, int fileVersion)
{
    // The version is a global, so it is switched only while the element is stored and then set
    // back for other users.
    const int saved = theFileVersion;
    theFileVersion = fileVersion;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        element.Serialize(ar);
        ar.Flush();
    }
    theFileVersion = saved;
    return bytes;
}

// The memory is zeroed by the empty parentheses. Null without a message means that no bytes were
// asked for; null after a message means that memory ran out.
std::unique_ptr<quint8[]> AllocBytes(size_t n)
{
    if (n == 0)
        return nullptr;
    quint8* p = new (std::nothrow) quint8[n]();
    if (!p)
        platform::ReportNoMemory();
    return std::unique_ptr<quint8[]>(p);
}

std::unique_ptr<qint32[]> AllocInts(size_t n)
{
    if (n == 0)
        return nullptr;
    // Counts from 2^30 up, which is 4 GiB at four bytes each, are treated as memory running out
    // without an attempt.
    qint32* p = n < (size_t(1) << 30) ? new (std::nothrow) qint32[n]() : nullptr;
    if (!p)
        platform::ReportNoMemory();
    return std::unique_ptr<qint32[]>(p);
}

namespace {

// CLR_INVALID and its relatives carry 0xFF in the top byte; palette forms
// (0x01, 0x02) use the low three bytes.
bool validColour(COLORREF c)
{
    return (c >> 24) != 0xFF;
}

QColor qColourOf(COLORREF c)
{
    // The lowest byte is red, so 0x000000FF gives pure red. The top byte is dropped and the colour
    // is opaque.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// On failure the user gets a message and the caller's pen stays as it was. Width 0 is accepted; Qt
// draws it one pixel wide at any scale.
bool CreateCheckedPen(QPen& pen, int width, COLORREF colour)
{
    if (width < 0 || !validColour(colour)) {
        platform::ShowMessage(msg::kNoResource, platform::MB_OK);
        return false;
    }
    pen = QPen(QBrush(qColourOf(colour)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return true;
}

bool CreateCheckedBrush(QBrush& brush, COLORREF colour)
{
    if (!validColour(colour)) {
        platform::ShowMessage(msg::kNoResource, platform::MB_OK);
        return false;
    }
    brush = QBrush(qColourOf(colour), Qt::SolidPattern);
    return true;
}

// The corners must run round the outline in order, as the polygon joins them as given and closes
// itself. A colour that is refused draws nothing.
void FillCorners(QPainter& dc, const std::array<QPoint, 4>& corners, COLORREF colour)
{
    QBrush brush;
    if (!CreateCheckedBrush(brush, colour))
        return;
    dc.save();
    // The outline has the fill's colour, so no edge of another colour shows. Saving and restoring
    // keeps the caller's pen and brush.
    dc.setPen(QPen(qColourOf(colour), 0));
    dc.setBrush(brush);
    dc.drawPolygon(QPolygon({corners[0], corners[1], corners[2], corners[3]}));
    dc.restore();
}
