/*
 * Reads and writes a little-endian binary stream of numbers, strings and object graphs over a
 * QIODevice, through one buffer. An object met again is stored as a running index instead of a
 * second copy, so loading must hand out indices in exactly the order storing did: a new class
 * first, then the object, then whatever its fields contain. A mutex-guarded table shared by the
 * whole process turns class names in the stream into objects. Errors are thrown as ArchiveError,
 * and lengths and counts are checked before memory is set aside for them.
 */
#include "archive.h"

#include "codepage.h"

#include <QHash>
#include <QtEndian>

#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Object tags.
constexpr quint16 kNullTag = 0;
// Cannot be mistaken for a short class tag: that would need index 0x7FFF, which is written in the
// long form.
constexpr quint16 kNewClassTag = 0xFFFF;
// Joined with a class's running index: 0x8005 means a new object of the class at index 5, while a
// plain 5 refers back to the object at index 5.
constexpr quint16 kClassTag = 0x8000;
// Announces a 32-bit tag. Index 0x7FFE is the last one written in 16 bits.
constexpr quint16 kBigObjectTag = 0x7FFF;
// The class flag of the 32-bit form, with the index in the bits below it.
constexpr quint32 kBigClassTag = 0x80000000u;
// Highest running index an archive hands out.
constexpr quint32 kMaxMapCount = 0x3FFFFFFE;
// Longest class name the format allows.
constexpr int kMaxClassName = 63;
// Largest count or length accepted.
constexpr quint64 kMaxCount = 0x7FFFFFFF;
// Read and write buffer size, and the step in which a device of unknown size
// is read, so a damaged length allocates no more than the data that arrives.
constexpr qint64 kChunk = 64 * 1024;
// Items reserved ahead of reading, whatever the count says.
constexpr quint64 kReserveCap = 4096;

struct ClassInfo
{
    QByteArray base;
    ClassRegistry::Factory factory;
    quint16 schema = 1;
};

struct Registry
{
    std::mutex mutex;
    QHash<QByteArray, ClassInfo> classes;

    // Takes no lock, because std::mutex cannot be locked twice by one thread: the caller must
    // already hold the mutex.
    bool isKindOf(const QByteArray& name, const QByteArray& base) const
    {
        // An empty base accepts any name, even one that is not registered.
        if (base.isEmpty())
            return true;
        QByteArray current = name;
        // Bounded by the number of classes, so a cycle of bases cannot loop.
        for (qsizetype steps = 0; steps <= classes.size(); ++steps) {
            if (current == base)
                return true;
            const auto it = classes.constFind(current);
            if (it == classes.cend() || it->base.isEmpty())
                return false;
            current = it->base;
        }
        return false;
    }
};

Registry& registry()
{
    // Built on first use, so registrations made while other source files initialise their statics
    // find it ready.
    static Registry r;
    return r;
}

template <class T> void storeLE(T v, char* out)
{
    qToLittleEndian<T>(v, out);
}

template <class T> T loadLE(const char* in)
{
    return qFromLittleEndian<T>(in);
}

} // namespace

// --- ClassRegistry ---------------------------------------------------------

void ClassRegistry::add(const QByteArray& name, const QByteArray& base, Factory factory,
                        quint16 schema)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its earlier entry.
    r.classes.insert(name, ClassInfo{base, std::move(factory), schema});
}

bool ClassRegistry::known(const QByteArray& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.contains(name);
}

bool ClassRegistry::isKindOf(const QByteArray& name, const QByteArray& base)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.isKindOf(name, base);
}

// Gives 0 for an unknown name. Object reading and writing both take 0 to mean unregistered, so a
// class needs a nonzero schema to be archived.
quint16 ClassRegistry::schema(const QByteArray& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.constFind(name);
    return it == r.classes.cend() ? 0 : it->schema;
}

std::unique_ptr<Serializable> ClassRegistry::create(const QByteArray& name)
{
    // The factory is copied out under the lock and runs after the lock is released, so it may use
    // the registry itself without a deadlock.
    const Factory f = factory(name);
    return f ? f() : nullptr;
}

QByteArray ClassRegistry::base(const QByteArray& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.constFind(name);
    return it == r.classes.cend() ? QByteArray() : it->base;
}

ClassRegistry::Factory ClassRegistry::factory(const QByteArray& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.constFind(name);
    return it == r.classes.cend() ? Factory() : it->factory;
}

bool ClassRegistry::remove(const QByteArray& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.remove(name);
}

// Remembers the entry it replaces, and the destructor puts that entry back. Overlapping
// registrations of one name must therefore end in reverse order, or an older entry comes back over
// a newer one. Lookup and insertion share one lock, so no other thread can change the entry in
// between.
ScopedClassRegistration::ScopedClassRegistration(const QByteArray& name, const QByteArray& base,
                                                 ClassRegistry::Factory factory, quint16 schema)
    : m_name(name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.constFind(name);
    if (it != r.classes.cend()) {
        m_hadPrevious = true;
        m_previousBase = it->base;
        m_previousFactory = it->factory;
        m_previousSchema = it->schema;
    }
    r.classes.insert(name, ClassInfo{base, std::move(factory), schema});
}

ScopedClassRegistration::~ScopedClassRegistration()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (m_hadPrevious)
        r.classes.insert(m_name,
                         ClassInfo{m_previousBase, std::move(m_previousFactory), m_previousSchema});
    else
        r.classes.remove(m_name);
}

// --- Archive state ---------------------------------------------------------

struct Archive::State
{
    // Loading: bytes read ahead from the device, and the position in them.
    // Storing: bytes not yet written to the device.
    QByteArray buffer;
    // The next unread byte; used only when loading.
    qsizetype pos = 0;
    bool sequential = false;
    // Loading a random-access device: its size when the archive opened.
    qint64 deviceEnd = 0;
    // Set by any error: no further objects are read (earlier ones may be gone).
    bool failed = false;
    // Exceptions already in flight when the archive was made. The destructor compares against this
    // rather than zero, so an archive used in cleanup code during unwinding still writes its data,
    // while one abandoned by a later exception does not.
    int uncaughtAtStart = 0;

    // Loading: the running index. Entry 0 is the null object.
    struct LoadedClass
    {
        QByteArray name;
        ClassRegistry::Factory factory;
        QByteArray checkedBase; // the last base this class was found to derive from
    };
    // One slot per running index, for classes and objects alike. A slot is never removed, since
    // that would shift the indices after it; an object that is gone becomes Dead instead.
    struct Entry
    {
        enum Kind : quint8
        {
            Null,
            Class,
            Object,
            Dead
        };
        Kind kind;
        quint32 classIndex; // into classes
        // Not owned. Whoever received the object must keep it alive while later references to it
        // may still be read.
        Serializable* object;
    };
    std::vector<LoadedClass> classes;
    std::vector<Entry> loaded{Entry{Entry::Null, 0, nullptr}};

    // Storing: indices of what was written.
    QHash<const Serializable*, quint32> storedObjects;
    QHash<QByteArray, quint32> storedClasses;
    // Starts at 1 because index 0 is the null object. When loading it stays equal to the size of
    // `loaded`.
    quint32 mapCount = 1;

    // Remembers the last base that matched, so a long run of objects read against the same base
    // asks the locked registry only once per class.
    bool derives(quint32 classIndex, const QByteArray& base)
    {
        LoadedClass& c = classes[classIndex];
        if (!c.checkedBase.isNull() && c.checkedBase == base)
            return true;
        if (!ClassRegistry::isKindOf(c.name, base))
            return false;
        // A null checkedBase means that nothing has been checked yet, so a null base is remembered
        // as an empty but non-null one.
        c.checkedBase = base.isNull() ? QByteArray("") : base;
        return true;
    }
};

Archive::Archive(QIODevice* device, Mode mode)
    : m_device(device), m_mode(mode), m_state(std::make_unique<State>())
{
    m_state->uncaughtAtStart = std::uncaught_exceptions();
    if (!device)
        fail(mode == Load ? ArchiveError::EndOfFile : ArchiveError::WriteFailed, "no device");
    if (mode == Load && !device->isReadable())
        fail(ArchiveError::EndOfFile, "device not open for reading");
    if (mode == Store && !device->isWritable())
        fail(ArchiveError::WriteFailed, "device not open for writing");
    m_state->sequential = device->isSequential();
    // Kept as the limit for bytesLeft() and refill(). A sequential device has no such size, and
    // lengths read from it are checked only against fixed limits.
    if (mode == Load && !m_state->sequential)
        m_state->deviceEnd = device->size();
}

Archive::~Archive()
{
    if (!m_device)
        return;
    if (m_mode == Store) {
        // After an exception the buffered tail belongs to an incomplete archive and is dropped,
        // though full chunks may already have reached the device. Callers that must know whether
        // the last write worked have to call Flush() before destruction.
        if (std::uncaught_exceptions() == m_state->uncaughtAtStart) {
            try {
                flushBuffer();
            } catch (const ArchiveError&) {
                // Nothing can be reported from here; callers that care call Flush().
            }
        }
    } else if (!m_state->sequential) {
        // Give back what was read ahead, so the device stands after the archive.
        const qint64 unread = m_state->buffer.size() - m_state->pos;
        // For example, a 100-byte archive at the start of a 1000-byte file is read ahead to
        // position 1000 with 900 bytes unread, so the device goes back to 100.
        if (unread > 0 && m_device->isOpen())
            m_device->seek(m_device->pos() - unread);
    }
}

void Archive::fail(ArchiveError::Cause cause, const char* what)
{
    m_state->failed = true;
    throw ArchiveError(cause, what);
}

// Gives -1 when the amount cannot be known, which callers must treat as no limit rather than as
// nothing left. Otherwise it adds the unread buffer to what the device still holds.
qint64 Archive::bytesLeft() const
{
    if (m_mode != Load || m_state->sequential)
        return -1;
    return (m_state->buffer.size() - m_state->pos) +
           std::max<qint64>(0, m_state->deviceEnd - m_device->pos());
}

bool Archive::atEnd() const
{
    if (m_mode != Load)
        return false;
    if (m_state->pos < m_state->buffer.size())
        return false;
    return m_device->atEnd();
}

// --- Raw input and output --------------------------------------------------

void Archive::put(const void* data, qint64 n)
{
    if (m_mode != Store)
        fail(ArchiveError::BadData, "writing to a loading archive");
    m_state->buffer.append(static_cast<const char*>(data), n);
    // The block is appended whole before this test, so one large block can take the buffer well
    // past kChunk.
    if (m_state->buffer.size() >= kChunk)
        flushBuffer();
}

void Archive::flushBuffer()
{
    QByteArray& b = m_state->buffer;
    if (b.isEmpty())
        return;
    const qint64 size = b.size();
    const qint64 written = m_device->write(b);
    // Emptied before the result is checked, so that after a failed write the destructor does not
    // send the same bytes a second time.
    b.resize(0);
    if (written != size)
        fail(ArchiveError::WriteFailed, "the device refused the data");
}

void Archive::Flush()
{
    if (m_mode != Store)
        return;
    flushBuffer();
}

// Replaces the buffer, so it may be called only once every byte in it is used. An empty buffer
// afterwards means the end of the data or a read error, and get() reports both as the end of the
// archive.
void Archive::refill()
{
    QByteArray& b = m_state->buffer;
    // A small file needs no full-sized buffer.
    qint64 want = kChunk;
    // At least one byte is requested even at the recorded end, so that the device itself reports
    // that there is no more.
    if (!m_state->sequential)
        want = std::clamp<qint64>(m_state->deviceEnd - m_device->pos(), 1, kChunk);
    b.resize(want);
    qint64 got = m_device->read(b.data(), want);
    // A pipe or socket may have nothing to give just yet, so it gets one wait of up to ten seconds
    // before this counts as the end.
    if (got == 0 && m_state->sequential && m_device->waitForReadyRead(10000))
        got = m_device->read(b.data(), want);
    b.resize(std::max<qint64>(got, 0));
    m_state->pos = 0;
}

void Archive::get(void* data, qint64 n)
{
    State& s = *m_state;
    if (m_mode != Load)
        fail(ArchiveError::BadData, "reading from a storing archive");
    // The usual case, with everything already buffered. Otherwise the loop below joins the pieces:
    // a 4-byte number with one byte left in the buffer takes that byte, refills, and takes the
    // other three.
    if (s.pos + n <= s.buffer.size()) {
        std::memcpy(data, s.buffer.constData() + s.pos, size_t(n));
        s.pos += n;
        return;
    }
    char* out = static_cast<char*>(data);
    while (n > 0) {
        if (s.pos >= s.buffer.size()) {
            refill();
            if (s.buffer.isEmpty())
                fail(ArchiveError::EndOfFile, "unexpected end of the archive");
        }
        const qint64 take = std::min<qint64>(n, s.buffer.size() - s.pos);
        std::memcpy(out, s.buffer.constData() + s.pos, size_t(take));
        s.pos += take;
        out += take;
        n -= take;
    }
}

void Archive::writeBytes(const QByteArray& bytes)
{
    put(bytes.constData(), bytes.size());
}

QByteArray Archive::readBytes(qint64 n)
{
    if (m_mode != Load)
        fail(ArchiveError::BadData, "reading from a storing archive");
    // The ceiling allows the largest accepted count of 8-byte items and applies even when the
    // device's size is unknown.
    if (n < 0 || quint64(n) > kMaxCount * 8)
        fail(ArchiveError::BadCount, "a length beyond the archive");
    // Checked before anything is allocated, so a damaged length in a small file fails here instead
    // of asking for gigabytes.
    const qint64 left = bytesLeft();
    if (left >= 0 && n > left)
        fail(ArchiveError::BadCount, "a length larger than the bytes left");
    QByteArray out;
    if (left >= 0) {
        out.resize(n);
        get(out.data(), n);
        return out;
    }
    // Unknown size: grow only as the data actually arrives.
    while (out.size() < n) {
        const qint64 step = std::min<qint64>(kChunk, n - out.size());
        const qsizetype at = out.size();
        out.resize(at + step);
        get(out.data() + at, step);
    }
    return out;
}

// --- Primitives ------------------------------------------------------------

#define TAVELLE_ARCHIVE_INTEGER(T)                                                                 \
    Archive& Archive::operator<<(T v)                                                              \
    {                                                                                              \
        char b[sizeof(T)];                                                                         \
        storeLE<T>(v, b);                                                                          \
        put(b, sizeof(T));                                                                         \
        return *this;                                                                              \
    }                                                                                              \
    Archive& Archive::operator>>(T& v)                                                             \
    {                                                                                              \
        char b[sizeof(T)];                                                                         \
        get(b, sizeof(T));                                                                         \
        v = loadLE<T>(b);                                                                          \
        return *this;                                                                              \
    }

// The operators are made for fixed-width types only, so the stream has the same layout on every
// platform.
TAVELLE_ARCHIVE_INTEGER(quint8)
TAVELLE_ARCHIVE_INTEGER(qint8)
TAVELLE_ARCHIVE_INTEGER(quint16)
TAVELLE_ARCHIVE_INTEGER(qint16)
TAVELLE_ARCHIVE_INTEGER(quint32)
TAVELLE_ARCHIVE_INTEGER(qint32)
TAVELLE_ARCHIVE_INTEGER(quint64)
TAVELLE_ARCHIVE_INTEGER(qint64)
#undef TAVELLE_ARCHIVE_INTEGER

Archive& Archive::operator<<(float v)
{
    // The bits travel as an integer of the same width, which gives floating-point values the same
    // byte order as the numbers above and keeps them exact.
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return *this << bits;
}

Archive& Archive::operator>>(float& v)
{
    quint32 bits;
    *this >> bits;
    std::memcpy(&v, &bits, 4);
    return *this;
}

Archive& Archive::operator<<(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return *this << bits;
}

Archive& Archive::operator>>(double& v)
{
    quint64 bits;
    *this >> bits;
    std::memcpy(&v, &bits, 8);
    return *this;
}

Archive& Archive::operator<<(const QPoint& p)
{
    return *this << qint32(p.x()) << qint32(p.y());
}

Archive& Archive::operator>>(QPoint& p)
{
    qint32 x, y;
    *this >> x >> y;
    p = QPoint(x, y);
    return *this;
}

Archive& Archive::operator<<(const Rect& r)
{
    return *this << r.left << r.top << r.right << r.bottom;
}

Archive& Archive::operator>>(Rect& r)
{
    return *this >> r.left >> r.top >> r.right >> r.bottom;
}

Archive& Archive::operator<<(const QString& s)
{
    WriteString(s);
    return *this;
}

Archive& Archive::operator>>(QString& s)
{
    s = ReadString();
    return *this;
}

// --- Counts and strings ----------------------------------------------------

void Archive::WriteCount(quint64 count)
{
    // 0xFFFF is the escape to the wider form, so 65534 is the largest count that fits in two
    // bytes. 70000 (0x11170) becomes FF FF 70 11 01 00.
    if (count < 0xFFFF) {
        *this << quint16(count);
        return;
    }
    *this << quint16(0xFFFF);
    if (count < 0xFFFFFFFF) {
        *this << quint32(count);
        return;
    }
    *this << quint32(0xFFFFFFFF) << count;
}

// `minItemBytes` is the least room one item can take in the stream. The larger the value a caller
// can truthfully give, the earlier a damaged count is caught.
quint64 Archive::ReadCount(qint64 minItemBytes)
{
    quint16 w;
    *this >> w;
    quint64 n = w;
    if (w == 0xFFFF) {
        quint32 d;
        *this >> d;
        n = d;
        if (d == 0xFFFFFFFF)
            *this >> n;
    }
    if (n > kMaxCount)
        fail(ArchiveError::BadCount, "a count beyond the archive");
    const quint64 itemBytes = quint64(std::max<qint64>(minItemBytes, 1));
    const qint64 left = bytesLeft();
    // Dividing avoids the overflow that multiplying the count could cause. With 10 bytes left and
    // 4-byte items, a count of 2 passes and 3 is refused.
    if (left >= 0 && n > quint64(left) / itemBytes)
        fail(ArchiveError::BadCount, "a count larger than the bytes left");
    return n;
}

void Archive::writeLength(quint64 n)
{
    // The 16-bit form stops below 0xFFFE because that value after 0xFF marks a Unicode string. A
    // length of 300 becomes FF 2C 01, and 65534 already needs the 32-bit form, FF FF FF FE FF 00
    // 00.
    if (n < 0xFF) {
        *this << quint8(n);
    } else if (n < 0xFFFE) {
        *this << quint8(0xFF) << quint16(n);
    } else if (n < 0xFFFFFFFF) {
        *this << quint8(0xFF) << quint16(0xFFFF) << quint32(n);
    } else {
        *this << quint8(0xFF) << quint16(0xFFFF) << quint32(0xFFFFFFFF) << n;
    }
}

void Archive::WriteString(const QString& s)
{
    // Text that the code page can hold is stored in it, with the length counted in encoded bytes,
    // which need not equal the number of characters.
    if (CodePage::fits(s)) {
        const QByteArray bytes = CodePage::encode(s);
        writeLength(quint64(bytes.size()));
        put(bytes.constData(), bytes.size());
        return;
    }
    // The Unicode form: a marker, then the length in UTF-16 units.
    *this << quint8(0xFF) << quint16(0xFFFE);
    // A single U+03A9 that does not fit the code page becomes FF FE FF, 01, A9 03. A character
    // outside the basic plane counts as two units.
    writeLength(quint64(s.size()));
    QByteArray units(s.size() * 2, Qt::Uninitialized);
    char* out = units.data();
    for (QChar c : s) {
        storeLE<quint16>(c.unicode(), out);
        out += 2;
    }
    put(units.constData(), units.size());
}

// Undoes both forms of WriteString(). The first byte is either the length itself or 0xFF, and in
// the second case the next 16 bits tell a longer length from the Unicode marker.
QString Archive::ReadString()
{
    bool wide = false;
    quint64 length;
    quint8 b;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        quint16 w;
        *this >> w;
        // Set when the single byte after the marker already gave the length. Otherwise `w` holds
        // the 16-bit length or the escape to 32 bits, just as in the narrow form.
        bool done = false;
        if (w == 0xFFFE) {
            // Unicode marker: the length starts again.
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
                done = true;
            } else {
                *this >> w;
            }
        }
        if (!done) {
            if (w < 0xFFFF) {
                length = w;
            } else {
                quint32 d;
                *this >> d;
                length = d;
                if (d == 0xFFFFFFFF)
                    *this >> length;
            }
        }
    }
    // Must come before the cast and the doubling below, which this limit keeps from overflowing.
    if (length > kMaxCount)
        fail(ArchiveError::BadCount, "a string length beyond the archive");
    if (!wide)
        return CodePage::decode(readBytes(qint64(length)));
    const QByteArray bytes = readBytes(qint64(length) * 2);
    QString s(qsizetype(length), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < qsizetype(length); ++i)
        out[i] = QChar(loadLE<quint16>(bytes.constData() + 2 * i));
    return s;
}

// --- Objects ---------------------------------------------------------------

namespace {

// Counts one level of object nesting for as long as it lives.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    // Runs during unwinding too, so a failed nested object leaves the depth as it was.
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

// Called once for each new class and each new object in both modes. A call left out on one side
// would make every later reference point to the wrong entry.
quint32 Archive::nextIndex()
{
    if (m_state->mapCount >= kMaxMapCount)
        fail(ArchiveError::BadCount, "too many objects in one archive");
    return m_state->mapCount++;
}

// Objects are recognised by address, so each one written must stay alive until the archive is
// finished. A new object placed at a freed address would be stored as a reference to the old one.
void Archive::WriteObject(const Serializable* object)
{
    State& s = *m_state;
    if (!object) {
        *this << kNullTag;
        return;
    }
    const auto known = s.storedObjects.constFind(object);
    if (known != s.storedObjects.cend()) {
        const quint32 index = *known;
        if (index < kBigObjectTag)
            *this << quint16(index);
        else
            *this << kBigObjectTag << index;
        return;
    }

    const QByteArray name = object->className();
    const auto cls = s.storedClasses.constFind(name);
    if (cls != s.storedClasses.cend()) {
        const quint32 index = *cls;
        if (index < kBigObjectTag)
            *this << quint16(kClassTag | index);
        else
            *this << kBigObjectTag << quint32(kBigClassTag | index);
    } else {
        // Looked up only when a class first appears; later objects of that class use its index and
        // do not repeat the name or schema.
        const quint16 schema = ClassRegistry::schema(name);
        if (schema == 0)
            fail(ArchiveError::UnknownClass, "writing an object of an unregistered class");
        if (name.isEmpty() || name.size() > kMaxClassName)
            fail(ArchiveError::BadData, "a class name of a bad length");
        *this << kNewClassTag << schema << quint16(name.size());
        put(name.constData(), name.size());
        // With an empty archive, the first object's class takes index 1 and the object 2. A second
        // object of that class is written with tag 0x8001 and takes index 3.
        s.storedClasses.insert(name, nextIndex());
    }
    // Done before the fields are written, so an object that leads back to itself is stored as a
    // reference instead of recursing without end.
    s.storedObjects.insert(object, nextIndex());

    if (m_depth >= kMaxDepth)
        fail(ArchiveError::TooDeep, "objects nested too deeply");
    DepthGuard depth(m_depth);
    // Serialize() is one non-const method for both directions, hence the cast.
    const_cast<Serializable*>(object)->Serialize(*this);
}

// Has three outcomes: a new object is returned and belongs to the caller; an earlier object comes
// back through `reference` with a null result; a null object gives a null result and leaves
// `reference` untouched. Passing no `reference` turns a back reference into an error.
std::unique_ptr<Serializable> Archive::readObjectImpl(const QByteArray& base, bool allowNull,
                                                      Serializable** reference)
{
    State& s = *m_state;
    if (m_mode != Load)
        fail(ArchiveError::BadData, "reading from a storing archive");
    // An error may have destroyed objects that `loaded` listed, so later references could no
    // longer be trusted to mean what the stream says.
    if (s.failed)
        fail(ArchiveError::BadReference, "reading on after an archive error");

    quint16 w;
    *this >> w;
    quint32 tag;
    // Both sizes end up in the 32-bit layout: the short class tag 0x8001 becomes 0x80000001, and a
    // short object reference keeps its value.
    if (w == kBigObjectTag)
        *this >> tag;
    else
        tag = (quint32(w & kClassTag) << 16) | (w & ~kClassTag);

    if (!(tag & kBigClassTag)) {
        // The null object or a reference to an object read before.
        if (tag == 0) {
            if (!allowNull)
                fail(ArchiveError::BadReference, "a null object where one is required");
            return nullptr;
        }
        if (!reference)
            fail(ArchiveError::BadReference,
                 "a reference to an earlier object where a new one is required");
        if (tag >= s.loaded.size())
            fail(ArchiveError::BadReference, "a reference to an unknown index");
        const State::Entry& e = s.loaded[tag];
        // Refuses class entries and dead objects. An object counts from the moment it is created,
        // so a nested object can refer back to a parent whose fields are only partly read.
        if (e.kind != State::Entry::Object)
            fail(ArchiveError::BadReference, "a reference that names no object");
        if (!s.derives(e.classIndex, base))
            fail(ArchiveError::WrongBase, "a reference to an object of an unexpected class");
        *reference = e.object;
        return nullptr;
    }

    quint32 classIndex;
    if (w == kNewClassTag) {
        quint16 schema, length;
        *this >> schema >> length;
        if (length == 0 || length > kMaxClassName)
            fail(ArchiveError::UnknownClass, "a class name of a bad length");
        const QByteArray name = readBytes(length);
        const quint16 registered = ClassRegistry::schema(name);
        if (registered == 0)
            fail(ArchiveError::UnknownClass, "an unknown class");
        // The schema must match exactly; older and newer ones are both refused.
        if (schema != registered)
            fail(ArchiveError::BadSchema, "a class schema this program does not read");
        ClassRegistry::Factory factory = ClassRegistry::factory(name);
        if (!factory)
            fail(ArchiveError::UnknownClass, "a class that cannot be created");
        // A position in `classes`, not the running index. If the stream holds a class, two objects
        // and then another class, that second class has running index 4 but position 1.
        classIndex = quint32(s.classes.size());
        s.classes.push_back(State::LoadedClass{name, std::move(factory), QByteArray()});
        // The result is not needed, but the call applies the limit and keeps the counter in step
        // with `loaded`.
        nextIndex();
        s.loaded.push_back(State::Entry{State::Entry::Class, classIndex, nullptr});
    } else {
        const quint32 index = tag & ~kBigClassTag;
        if (index == 0 || index >= s.loaded.size() || s.loaded[index].kind != State::Entry::Class)
            fail(ArchiveError::BadReference, "a class tag that names no class");
        classIndex = s.loaded[index].classIndex;
    }

    // Checked before the factory runs, so an object of an unexpected class is not even
    // constructed.
    if (!s.derives(classIndex, base))
        fail(ArchiveError::WrongBase, "an object of an unexpected class");
    if (m_depth >= kMaxDepth)
        fail(ArchiveError::TooDeep, "objects nested too deeply");

    std::unique_ptr<Serializable> object = s.classes[classIndex].factory();
    if (!object)
        fail(ArchiveError::UnknownClass, "a class that cannot be created");
    // The object takes its index before its own fields are read, so objects
    // nested in it number after it.
    nextIndex();
    // Kept as an index because nested objects add to `loaded`, which may move its entries in
    // memory.
    const size_t slot = s.loaded.size();
    s.loaded.push_back(State::Entry{State::Entry::Object, classIndex, object.get()});
    try {
        DepthGuard depth(m_depth);
        object->Serialize(*this);
    } catch (...) {
        // Unwinding destroys the object, so its entry must not keep the pointer. The flag is set
        // here as well because Serialize() may throw something that did not come from fail().
        s.loaded[slot].kind = State::Entry::Dead;
        s.loaded[slot].object = nullptr;
        s.failed = true;
        throw;
    }
    return object;
}

// For objects with a single owner: a reference to an earlier object is an error here.
std::unique_ptr<Serializable> Archive::ReadObject(const QByteArray& base, bool allowNull)
{
    return readObjectImpl(base, allowNull, nullptr);
}

// `owned` is filled only for a new object. For null or an earlier object it is left alone, and the
// returned pointer then gives the caller no ownership.
Serializable* Archive::ReadSharedObject(const QByteArray& base,
                                        std::unique_ptr<Serializable>* owned)
{
    Serializable* earlier = nullptr;
    std::unique_ptr<Serializable> object = readObjectImpl(base, true, &earlier);
    if (!object)
        return earlier;
    if (!owned) {
        // The new object dies when the exception below leaves this function, so its entry is
        // cleared first.
        forgetObject(object.get());
        fail(ArchiveError::BadData, "a new object with no owner");
    }
    *owned = std::move(object);
    return owned->get();
}

// For an object about to be destroyed although the archive still lists it. It also marks the
// archive as failed, so no object can be read afterwards.
void Archive::forgetObject(const Serializable* object)
{
    State& s = *m_state;
    s.failed = true;
    // Searched from the newest entry, since the object is likely to have been read recently.
    for (auto it = s.loaded.rbegin(); it != s.loaded.rend(); ++it) {
        if (it->kind == State::Entry::Object && it->object == object) {
            it->kind = State::Entry::Dead;
            it->object = nullptr;
            return;
        }
    }
}

// --- Collections -----------------------------------------------------------

void SerializeStringArray(Archive& ar, QStringList& list)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint64(list.size()));
        for (const QString& s : std::as_const(list))
            ar.WriteString(s);
        return;
    }
    // Even an empty string takes one length byte, hence the 1.
    const quint64 n = ar.ReadCount(1);
    // Filled aside, so the caller's list stays unchanged if a string cannot be read.
    QStringList out;
    out.reserve(qsizetype(std::min(n, kReserveCap)));
    for (quint64 i = 0; i < n; ++i)
        out.append(ar.ReadString());
    list = std::move(out);
}

namespace {

// Stores the count and then the items as one block, which avoids a buffer check for each number.
template <class T> void serializeNumbers(Archive& ar, QVector<T>& list)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint64(list.size()));
        QByteArray bytes(list.size() * qsizetype(sizeof(T)), Qt::Uninitialized);
        char* out = bytes.data();
        for (T v : std::as_const(list)) {
            storeLE<T>(v, out);
            out += sizeof(T);
        }
        ar.writeBytes(bytes);
        return;
    }
    const quint64 n = ar.ReadCount(sizeof(T));
    // The product cannot overflow, because ReadCount() has already limited n to 0x7FFFFFFF.
    const QByteArray bytes = ar.readBytes(qint64(n * sizeof(T)));
    QVector<T> out;
    out.resize(qsizetype(n));
    for (qsizetype i = 0; i < qsizetype(n); ++i)
        out[i] = loadLE<T>(bytes.constData() + i * qsizetype(sizeof(T)));
    list = std::move(out);
}

} // namespace

void SerializeDWordArray(Archive& ar, QVector<quint32>& list)
{
    serializeNumbers(ar, list);
}
void SerializeIntArray(Archive& ar, QVector<qint32>& list)
{
    serializeNumbers(ar, list);
}
void SerializeWordArray(Archive& ar, QVector<quint16>& list)
{
    serializeNumbers(ar, list);
}

void SerializeStringMap(Archive& ar, QMap<QString, QString>& map)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ar << it.key() << it.value();
        return;
    }
    // Each pair takes at least its two length bytes.
    const quint64 n = ar.ReadCount(2);
    for (quint64 i = 0; i < n; ++i) {
        QString key, value;
        ar >> key >> value;
        // Pairs are added to what the map already holds, and a repeated key keeps its last value.
        // If reading fails midway, the pairs read so far stay in the map.
        map.insert(key, value);
    }
}

// Null entries are allowed and become null tags, and an object listed twice is written once and
// then referred to.
void WriteObjectList(Archive& ar, const std::vector<const Serializable*>& list)
{
    ar.WriteCount(quint64(list.size()));
    for (const Serializable* object : list)
        ar.WriteObject(object);
}

} // namespace platform
