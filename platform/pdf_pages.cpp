/*
 * Splits a PDF into self-contained one-page files by copying object bytes and rewriting just the
 * references in them. Reader::split reads the cross-reference table, goes from the trailer through
 * the catalog to the page tree, and calls writePage for each kid, which gathers the objects that
 * page reaches, renumbers them and writes a new file. Objects are parsed on demand and cached by
 * number, so those shared between pages are parsed once. Parsed records hold offsets into the
 * input, which must outlive the Reader. A failure at any page fails the whole split.
 */
#include "platform/pdf_pages.h"

#include <QCoreApplication>
#include <QHash>

#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>

namespace platform {

namespace {

// parseValue calls itself for each level of array or dictionary, so this bounds the stack a file
// can use. The outermost value has depth 0; depth 65 is refused.
constexpr int MaxNesting = 64;
// Inheritable page attributes that a page may take from the root of the page tree.
constexpr const char* InheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    // strchr also finds the terminating zero of its string, so a zero byte, which counts as white
    // space here, has to be excluded first.
    return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr;
}

bool isRegular(char c)
{
    return !isWhite(c) && !isDelimiter(c);
}

// A non-negative integer that fits an int (the table's offsets have ten digits), else -1.
int unsignedValue(QByteArrayView token)
{
    if (token.isEmpty() || token.size() > 10)
        return -1;
    // Ten digits always fit a qint64, so the sum cannot overflow before the range check:
    // "0000000017" gives 17, "9999999999" gives -1.
    qint64 value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= std::numeric_limits<int>::max() ? int(value) : -1;
}

bool isNumber(QByteArrayView token)
{
    qsizetype i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    // At least one digit is required: "-.5" and "4." are numbers, "+" and "." are not.
    bool digits = false;
    bool point = false;
    for (; i < token.size(); ++i) {
        if (token[i] >= '0' && token[i] <= '9')
            digits = true;
        else if (token[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// A reference such as "12 0 R" with the byte range it fills in the input, so that copyRewritten
// can cut out exactly that text.
struct Ref
{
    qsizetype start;
    qsizetype end;
    int num;
    int gen;
};

struct Entry
{
    // Includes the leading slash, as in "/Length".
    QByteArray key;
    qsizetype start; // the value's bytes
    qsizetype end;
};

// One indirect object as read: where its value lies, the references in it, the entries of its
// dictionary when it is one, and its stream's data when it has one.
struct Object
{
    qsizetype start = 0;
    qsizetype end = 0;
    // References from all nesting levels, in ascending byte order because parseValue reads left to
    // right; copyRewritten depends on that order.
    std::vector<Ref> refs;
    // Keys of the outermost dictionary only; those of nested dictionaries are not listed.
    std::vector<Entry> entries;
    bool isDict = false;
    bool hasStream = false;
    qsizetype dataStart = 0;
    qsizetype dataLength = 0;

    const Entry* entry(QByteArrayView key) const
    {
        for (const Entry& e : entries)
            if (e.key == key)
                return &e;
        return nullptr;
    }
};

struct XrefEntry
{
    qsizetype offset;
    int gen;
};

class Reader
{
public:
    explicit Reader(const QByteArray& pdf) : m_d(pdf.constData()), m_n(pdf.size()) {}

    QByteArray detail() const { return m_detail; }

    // Returns false so that callers can write return fail(...). The first reason is kept: when a
    // nested value fails inside the trailer, its own message survives the later "bad trailer".
    bool fail(const char* what)
    {
        if (m_detail.isEmpty())
            m_detail = what;
        return false;
    }

    void skipSpace(qsizetype& p) const
    {
        while (p < m_n) {
            if (isWhite(m_d[p])) {
                ++p;
            } else if (m_d[p] == '%') {
                // A comment runs to the end of its line and counts as white space. Strings are
                // scanned separately in parseValue, so a '%' inside them does not come here.
                while (p < m_n && m_d[p] != '\n' && m_d[p] != '\r')
                    ++p;
            } else {
                break;
            }
        }
    }

    // At a delimiter or at the end of the data the token is empty and p does not move;
    // unsignedValue turns such a token into -1.
    QByteArrayView regularToken(qsizetype& p) const
    {
        const qsizetype start = p;
        while (p < m_n && isRegular(m_d[p]))
            ++p;
        return QByteArrayView(m_d + start, p - start);
    }

    QByteArrayView bytes(qsizetype start, qsizetype end) const
    {
        return QByteArrayView(m_d + start, end - start);
    }

    // Reads one value at p. The entries of a dictionary are kept when `top`.
    bool parseValue(qsizetype& p, int depth, Object& out, bool top)
    {
        if (depth > MaxNesting)
            return fail("nested too deeply");
        skipSpace(p);
        if (p >= m_n)
            return fail("value cut off");
        const char c = m_d[p];
        if (c == '<' && p + 1 < m_n && m_d[p + 1] == '<') {
            if (top)
                out.isDict = true;
            p += 2;
            for (;;) {
                skipSpace(p);
                if (p + 1 < m_n && m_d[p] == '>' && m_d[p + 1] == '>') {
                    p += 2;
                    return true;
                }
                if (p >= m_n || m_d[p] != '/')
                    return fail("dictionary key is not a name");
                const qsizetype keyStart = p++;
                regularToken(p);
                const QByteArray key(m_d + keyStart, p - keyStart);
                skipSpace(p);
                const qsizetype valueStart = p;
                // The same out is passed down with top false: nested references are still
                // collected, nested keys are not.
                if (!parseValue(p, depth + 1, out, false))
                    return false;
                if (top)
                    out.entries.push_back({key, valueStart, p});
            }
        }
        if (c == '<') {
            for (++p; p < m_n && m_d[p] != '>'; ++p)
                if (!isWhite(m_d[p]) && !std::isxdigit(static_cast<unsigned char>(m_d[p])))
                    return fail("bad hex string");
            if (p >= m_n)
                return fail("hex string cut off");
            ++p;
            return true;
        }
        if (c == '(') {
            int level = 1;
            for (++p; p < m_n; ++p) {
                // Steps over the escaped character, so "\(" and "\)" do not change the nesting
                // level.
                if (m_d[p] == '\\') {
                    ++p;
                } else if (m_d[p] == '(') {
                    ++level;
                } else if (m_d[p] == ')' && --level == 0) {
                    ++p;
                    return true;
                }
            }
            return fail("string cut off");
        }
        if (c == '[') {
            for (++p;;) {
                skipSpace(p);
                if (p >= m_n)
                    return fail("array cut off");
                if (m_d[p] == ']') {
                    ++p;
                    return true;
                }
                if (!parseValue(p, depth + 1, out, false))
                    return false;
            }
        }
        if (c == '/') {
            ++p;
            regularToken(p);
            return true;
        }
        if (!isRegular(c))
            return fail("unexpected delimiter");
        const qsizetype start = p;
        const QByteArrayView token = regularToken(p);
        const int num = unsignedValue(token);
        if (num >= 0) {
            // Looks ahead on a copy of the position. In "12 0 R" the third token is R and p jumps
            // past it; in "0 0 612 792" the third token is 612, so p stays behind the first 0 and
            // the other numbers are read as values of their own.
            qsizetype q = p;
            skipSpace(q);
            const int gen = unsignedValue(regularToken(q));
            if (gen >= 0) {
                skipSpace(q);
                if (regularToken(q) == "R") {
                    out.refs.push_back({start, q, num, gen});
                    p = q;
                }
            }
            return true;
        }
        if (isNumber(token) || token == "true" || token == "false" || token == "null")
            return true;
        return fail("unknown keyword");
    }

    bool readXref()
    {
        // The last occurrence counts, since the keyword stands at the end of a PDF and its letters
        // may also turn up earlier.
        const qsizetype at = QByteArrayView(m_d, m_n).lastIndexOf(QByteArrayView("startxref"));
        if (at < 0)
            return fail("no startxref");
        qsizetype p = at + 9;
        skipSpace(p);
        const int offset = unsignedValue(regularToken(p));
        if (offset < 0 || offset >= m_n)
            return fail("bad startxref");
        p = offset;
        if (regularToken(p) != "xref")
            return fail("no cross-reference table");
        for (;;) {
            skipSpace(p);
            const qsizetype before = p;
            const QByteArrayView word = regularToken(p);
            if (word == "trailer")
                break;
            const int first = unsignedValue(word);
            skipSpace(p);
            const int count = unsignedValue(regularToken(p));
            // The count is held against the file size, so a 1800-byte file may claim at most 100
            // entries and a false count cannot keep the loop running. The sum is made in qint64
            // because two large ints would overflow.
            if (p == before || first < 0 || count < 0 || count > m_n / 18 ||
                qint64(first) + count > 10'000'000)
                return fail("bad cross-reference section");
            for (int i = 0; i < count; ++i) {
                skipSpace(p);
                const int objOffset = unsignedValue(regularToken(p));
                skipSpace(p);
                const int gen = unsignedValue(regularToken(p));
                skipSpace(p);
                const QByteArrayView kind = regularToken(p);
                if (objOffset < 0 || gen < 0 || (kind != "n" && kind != "f"))
                    return fail("bad cross-reference entry");
                // Free entries are checked but not stored, so a reference to one later fails as a
                // missing object.
                if (kind == "n") {
                    if (objOffset >= m_n)
                        return fail("object offset past the end");
                    m_xref.insert(first + i, {objOffset, gen});
                }
            }
        }
        Object trailer;
        if (!parseValue(p, 0, trailer, true) || !trailer.isDict)
            return fail("bad trailer");
        // /Prev points to an older table that is not read here, so objects could be missed. With
        // /Encrypt the copied bytes would stay encrypted, while the new trailer has no such entry.
        if (trailer.entry("/Prev") || trailer.entry("/Encrypt"))
            return fail("updated or encrypted file");
        const Entry* root = trailer.entry("/Root");
        m_root = root ? singleRef(trailer, *root) : std::nullopt;
        if (!m_root)
            return fail("no catalog");
        return true;
    }

    // The reference that makes up the whole of an entry's value.
    std::optional<Ref> singleRef(const Object& object, const Entry& entry) const
    {
        // The ranges must match exactly: "/Pages 2 0 R" qualifies, while the reference inside "[3
        // 0 R]" does not fill the value and gives no result.
        for (const Ref& ref : object.refs)
            if (ref.start == entry.start && ref.end == entry.end)
                return ref;
        return std::nullopt;
    }

    // The object `ref` names, read once.
    const Object* object(const Ref& ref, int depth = 0)
    {
        const auto known = m_objects.find(ref.num);
        if (known != m_objects.end())
            return &known->second;
        const auto it = m_xref.constFind(ref.num);
        if (it == m_xref.constEnd() || it->gen != ref.gen) {
            fail("missing object");
            return nullptr;
        }
        // The object asked for has depth 0 and the one holding its stream length depth 1. Should
        // that one need a further length object, depth 2 ends the chain.
        if (depth > 1) {
            fail("stream length refers on");
            return nullptr;
        }
        Object obj;
        qsizetype p = it->offset;
        // The object must begin with its own number and generation at the listed offset; otherwise
        // the table does not fit the file and whatever lies there would be taken for the object.
        if (unsignedValue(regularToken(p)) != ref.num) {
            fail("object not at its offset");
            return nullptr;
        }
        skipSpace(p);
        if (unsignedValue(regularToken(p)) != ref.gen) {
            fail("object not at its offset");
            return nullptr;
        }
        skipSpace(p);
        if (regularToken(p) != "obj") {
            fail("object not at its offset");
            return nullptr;
        }
        skipSpace(p);
        obj.start = p;
        if (!parseValue(p, 0, obj, true))
            return nullptr;
        obj.end = p;
        skipSpace(p);
        QByteArrayView word = regularToken(p);
        if (word == "stream") {
            if (!obj.isDict) {
                fail("stream without a dictionary");
                return nullptr;
            }
            // The keyword is followed by LF or CR LF. A lone CR fails the next test, because it
            // would leave unclear where the data begins.
            if (p < m_n && m_d[p] == '\r')
                ++p;
            if (p >= m_n || m_d[p] != '\n') {
                fail("bad stream start");
                return nullptr;
            }
            obj.dataStart = ++p;
            obj.hasStream = true;
            const Entry* length = obj.entry("/Length");
            if (!length) {
                fail("stream without a length");
                return nullptr;
            }
            int n = -1;
            if (const auto lengthRef = singleRef(obj, *length)) {
                // The object enters the cache only at the end, so a length that refers to its own
                // stream would start reading the same object again.
                if (lengthRef->num == ref.num) {
                    fail("stream length refers to itself");
                    return nullptr;
                }
                const Object* lengthObject = object(*lengthRef, depth + 1);
                if (!lengthObject)
                    return nullptr;
                // The length object has to be a bare integer; unsignedValue below refuses other
                // content.
                if (lengthObject->hasStream || !lengthObject->refs.empty()) {
                    fail("bad stream length");
                    return nullptr;
                }
                n = unsignedValue(bytes(lengthObject->start, lengthObject->end));
            } else {
                n = unsignedValue(bytes(length->start, length->end));
            }
            // Compared with the bytes that are left instead of adding n to the start, so the data
            // range stays inside the input.
            if (n < 0 || n > m_n - obj.dataStart) {
                fail("bad stream length");
                return nullptr;
            }
            obj.dataLength = n;
            p = obj.dataStart + n;
            // Only white space may lie between the data and endstream. skipSpace would also pass
            // over a '%' and the rest of its line, hiding a length that is too short.
            while (p < m_n && isWhite(m_d[p]))
                ++p;
            if (regularToken(p) != "endstream") {
                fail("stream not ended where its length says");
                return nullptr;
            }
            skipSpace(p);
            word = regularToken(p);
        }
        if (word != "endobj") {
            fail("object not ended");
            return nullptr;
        }
        // Cached only once everything up to endobj has been checked, so a broken object is never
        // handed out.
        return &m_objects.emplace(ref.num, std::move(obj)).first->second;
    }

    bool split(std::vector<QByteArray>& parts)
    {
        if (!readXref())
            return false;
        const Object* catalog = object(*m_root);
        if (!catalog)
            return false;
        const Entry* pagesEntry = catalog->entry("/Pages");
        const std::optional<Ref> pagesRef =
            pagesEntry ? singleRef(*catalog, *pagesEntry) : std::nullopt;
        if (!pagesRef)
            return fail("catalog without pages");
        // Has to be set before the first writePage, whose reach test compares against it.
        m_pagesNum = pagesRef->num;
        const Object* pages = object(*pagesRef);
        if (!pages)
            return false;
        const Entry* kids = pages->entry("/Kids");
        const Entry* type = pages->entry("/Type");
        if (!kids || !type || bytes(type->start, type->end) != "/Pages")
            return fail("bad page tree");
        // The kids are references and nothing else.
        std::vector<Ref> kidRefs;
        // p walks through the array in step with the references, allowing just white space and
        // comments between them. "[3 0 R 5 0 R]" ends with p on the bracket; in "[3 0 R null]" p
        // stops at null and the final test fails. A list given as a reference fails at once, as it
        // does not begin with '['.
        qsizetype p = kids->start;
        if (p >= kids->end || m_d[p] != '[')
            return fail("bad page list");
        ++p;
        for (const Ref& ref : pages->refs) {
            // The references of the whole dictionary are listed, so those of other keys are passed
            // over.
            if (ref.start < kids->start || ref.end > kids->end)
                continue;
            skipSpace(p);
            if (p != ref.start)
                return fail("bad page list");
            p = ref.end;
            kidRefs.push_back(ref);
        }
        skipSpace(p);
        if (p + 1 != kids->end || kidRefs.empty())
            return fail("bad page list");
        for (const Ref& kid : kidRefs) {
            QByteArray part = writePage(kid, *pages);
            // A written page begins with the file header, so an empty result can only mean
            // failure.
            if (part.isEmpty())
                return false;
            parts.push_back(std::move(part));
        }
        return true;
    }

private:
    QByteArray writePage(const Ref& pageRef, const Object& pages)
    {
        const Object* page = object(pageRef);
        if (!page)
            return {};
        const Entry* type = page->entry("/Type");
        // A kid of type /Pages would be a further level of the tree, whose inherited attributes
        // are not followed here, so it is refused.
        if (!page->isDict || !type || bytes(type->start, type->end) != "/Page" || page->hasStream) {
            fail("page tree is not flat");
            return {};
        }
        const Entry* parent = page->entry("/Parent");
        // What the page takes from the tree's root.
        std::vector<const Entry*> inherited;
        // An attribute the page sets itself wins over the root's; only the missing ones are taken
        // along.
        for (const char* key : InheritedKeys)
            if (!page->entry(key))
                if (const Entry* e = pages.entry(key))
                    inherited.push_back(e);

        // The objects the page needs, numbered from 3 (1 is the catalog, 2 the page tree).
        std::unordered_map<int, int> numbers;
        // The object at index i gets number i + 3 and is written in that place, so the numbers and
        // the offsets recorded below agree.
        std::vector<Ref> order;
        std::deque<Ref> queue;
        const auto reach = [&](const Ref& ref) {
            // The old catalog and page tree are replaced by new objects 1 and 2. Following a
            // reference to them would draw the other pages in through /Kids.
            if (ref.num == m_pagesNum || ref.num == m_root->num)
                return fail("page refers back to the page tree");
            if (numbers.emplace(ref.num, int(order.size()) + 3).second) {
                order.push_back(ref);
                queue.push_back(ref);
            }
            return true;
        };
        // The page goes first and so becomes object 3, which the fixed "/Kids [3 0 R]" below
        // relies on.
        if (!reach(pageRef))
            return {};
        // The inherited values are copied into object 2, so what they refer to needs numbers as
        // well; copyRewritten looks each one up with at(), which throws for an unknown number.
        for (const Entry* e : inherited)
            for (const Ref& ref : pages.refs)
                if (ref.start >= e->start && ref.end <= e->end && !reach(ref))
                    return {};
        // Breadth-first walk over the references. An object is queued only when it first gets a
        // number, so cycles between objects come to an end.
        while (!queue.empty()) {
            const Ref ref = queue.front();
            queue.pop_front();
            const Object* obj = object(ref);
            if (!obj)
                return {};
            for (const Ref& inner : obj->refs) {
                // The page's own /Parent is left out because copyRewritten replaces it. The
                // /Parent of another page reached from here is not, so a link to that page object
                // makes the split fail.
                if (ref.num == pageRef.num && parent && inner.start >= parent->start &&
                    inner.end <= parent->end)
                    continue;
                if (!reach(inner))
                    return {};
            }
        }

        QByteArray out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // offsets[i] is the position of object i + 1; objects are appended in number order, so the
        // table can be written without sorting.
        std::vector<qsizetype> offsets;
        offsets.push_back(out.size());
        out.append("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        offsets.push_back(out.size());
        out.append("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1");
        // Inherited attributes go on the new root, from which the page inherits them just as
        // before.
        for (const Entry* e : inherited) {
            out.append(' ');
            out.append(e->key);
            out.append(' ');
            copyRewritten(pages, e->start, e->end, nullptr, numbers, out);
        }
        out.append(" >>\nendobj\n");
        for (const Ref& ref : order) {
            // Cannot throw: each reference in order went through the queue, where object() put it
            // into the cache.
            const Object& obj = m_objects.at(ref.num);
            offsets.push_back(out.size());
            out.append(QByteArray::number(numbers.at(ref.num)) + " 0 obj\n");
            copyRewritten(obj, obj.start, obj.end, ref.num == pageRef.num ? parent : nullptr,
                          numbers, out);
            if (obj.hasStream) {
                // The data is copied byte for byte, so /Length still holds. If it is a reference,
                // it is renumbered like the others and its object is among those written. The line
                // break before endstream is not part of the data.
                out.append("\nstream\n");
                out.append(m_d + obj.dataStart, obj.dataLength);
                out.append("\nendstream");
            }
            out.append("\nendobj\n");
        }
        const qsizetype xref = out.size();
        // One more than the number of objects, for the free entry 0. A page that reaches three
        // other objects gives 2 + 4 offsets, so the count is 7 for the numbers 0 to 6.
        out.append("xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n");
        out.append("0000000000 65535 f \n");
        // Each entry must be exactly 20 bytes, which is why the offset is padded to ten digits and
        // a space stands before the line break.
        for (qsizetype offset : offsets)
            out.append(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
        out.append("trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) +
                   " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        return out;
    }

    // The bytes of obj from start to end with its references renumbered; `parent`, when
    // given, has its value replaced by the new page tree.
    void copyRewritten(const Object& obj, qsizetype start, qsizetype end, const Entry* parent,
                       const std::unordered_map<int, int>& numbers, QByteArray& out) const
    {
        // cursor marks the end of what has been copied. With object 7 renumbered to 4, "/Parent 9
        // 0 R /Contents 7 0 R" becomes "/Parent 2 0 R /Contents 4 0 R": text between references is
        // copied, each reference is written anew.
        qsizetype cursor = start;
        bool parentDone = parent == nullptr;
        for (const Ref& ref : obj.refs) {
            // Matters for inherited entries, where a single value out of the page tree's
            // dictionary is copied.
            if (ref.start < start || ref.end > end)
                continue;
            // The first reference at or behind the parent's value triggers the replacement, so it
            // lands in its place in the byte order.
            if (!parentDone && ref.start >= parent->start) {
                out.append(m_d + cursor, parent->start - cursor);
                out.append("2 0 R");
                cursor = parent->end;
                parentDone = true;
            }
            if (ref.start < cursor)
                continue; // inside the replaced parent
            out.append(m_d + cursor, ref.start - cursor);
            out.append(QByteArray::number(numbers.at(ref.num)) + " 0 R");
            cursor = ref.end;
        }
        // No reference lay at or behind the parent's value, for example with "/Parent null" as the
        // last entry, so it is replaced here.
        if (!parentDone) {
            out.append(m_d + cursor, parent->start - cursor);
            out.append("2 0 R");
            cursor = parent->end;
        }
        out.append(m_d + cursor, end - cursor);
    }

    // Points into the caller's byte array, which is neither copied nor kept alive.
    const char* m_d;
    qsizetype m_n;
    QByteArray m_detail;
    QHash<int, XrefEntry> m_xref;
    std::optional<Ref> m_root;
    // Object numbers read from the file are never negative, so -1 matches none until split() sets
    // it.
    int m_pagesNum = -1;
    // Must be a container whose elements stay put on insertion: writePage holds pointers to the
    // page and the page tree while object() adds more. An unordered_map guarantees that, a QHash
    // does not.
    std::unordered_map<int, Object> m_objects;
};

} // namespace

std::vector<QByteArray> splitPdfPages(const QByteArray& pdf, QString* error)
{
    Reader reader(pdf);
    std::vector<QByteArray> parts;
    // Pages finished before the failure are dropped with parts: the caller gets all pages or an
    // empty vector.
    if (!reader.split(parts)) {
        if (error)
            *error = QCoreApplication::translate("platform::PdfPages",
                                                 "The PDF cannot be split into pages: %1.")
                         .arg(QString::fromLatin1(reader.detail()));
        return {};
    }
    return parts;
}

} // namespace platform
