#pragma once

#include "platform/geometry.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

// The one error of archive reading and writing. The document turns it into
// "Unexpected file format" and a clean state.
class ArchiveError : public std::runtime_error
{
public:
    enum Cause
    {
        EndOfFile,    // a read past the end of the data
        BadCount,     // a count or length larger than the bytes left
        UnknownClass, // a class name not registered
        BadSchema,    // a schema other than the class's
        WrongBase,    // a class outside the base the caller expects
        BadReference, // a reference to an unknown index, to an object where a new one is
                      // required, or a class index where an object is expected
        TooDeep,      // nesting beyond the limit
        WriteFailed,  // the device refused the bytes
        BadData,      // a value a caller found invalid
    };
    ArchiveError(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

class Archive;

// Base of every class written into archives as an object.
class Serializable
{
public:
    virtual ~Serializable() = default;
    // Writes or reads the object's fields, by ar.IsStoring().
    virtual void Serialize(Archive& ar) = 0;
    // The run-time class name written into archives ("CLine"). Returning
    // QByteArrayLiteral("CLine") spares an allocation per object written.
    virtual QByteArray className() const = 0;
};

// Run-time classes by name: schema, base class and factory. Classes register
// themselves once; archives create objects through it.
class ClassRegistry
{
public:
    using Factory = std::function<std::unique_ptr<Serializable>()>;
    // Registers name as derived from base (empty for a root class). A factory
    // may be empty for an abstract base. A second registration of a name
    // replaces the first (the later one wins); ScopedClassRegistration
    // undoes such a replacement again.
    static void add(const QByteArray& name, const QByteArray& base, Factory factory,
                    quint16 schema = 1);
    static bool known(const QByteArray& name);
    // True when name is base or derives from it, through any number of steps.
    // Every class derives from the empty base.
    static bool isKindOf(const QByteArray& name, const QByteArray& base);
    // The registered schema; 0 for an unknown class.
    static quint16 schema(const QByteArray& name);
    // A new object of the class; nullptr for an unknown or abstract class.
    static std::unique_ptr<Serializable> create(const QByteArray& name);
    // The base class name (empty for a root or unknown class).
    static QByteArray base(const QByteArray& name);
    // The factory (empty for an unknown or abstract class).
    static Factory factory(const QByteArray& name);
    // Forgets the class; false when it was not registered.
    static bool remove(const QByteArray& name);
};

// Registers a class for the lifetime of this object, then restores what was
// registered under that name before (another class, or nothing). Tests use it
// to stand in for a real class without disturbing the rest of the program.
class ScopedClassRegistration
{
public:
    ScopedClassRegistration(const QByteArray& name, const QByteArray& base,
                            ClassRegistry::Factory factory, quint16 schema = 1);
    ~ScopedClassRegistration();
    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    QByteArray m_name;
    bool m_hadPrevious = false;
    QByteArray m_previousBase;
    ClassRegistry::Factory m_previousFactory;
    quint16 m_previousSchema = 1;
};

// A ScopedClassRegistration of T, which must be default-constructible.
template <class T>
std::unique_ptr<ScopedClassRegistration> scopedClass(const char* name, const char* base,
                                                     quint16 schema = 1)
{
    return std::make_unique<ScopedClassRegistration>(
        name, base, [] { return std::unique_ptr<Serializable>(new T); }, schema);
}

// Registers T (default-constructible, derived from Serializable) in a registration function:
//   platform::registerClass<CLine>("CLine", "CElement");
template <class T> bool registerClass(const char* name, const char* base, quint16 schema = 1)
{
    ClassRegistry::add(
        name, base, [] { return std::unique_ptr<Serializable>(new T); }, schema);
    return true;
}

// A binary archive over a device, byte-compatible with the label programs'
// files: little-endian primitives, counted strings in the legacy code page or
// UTF-16, and objects tagged with class names and back-references. Reading is
// hardened: every count and length is checked against the bytes left before
// anything is allocated, objects must belong to the base class the caller
// expects, nesting is bounded; every violation throws ArchiveError.
//
// The archive buffers: while it is in use nothing else may read or write the
// device. A loading archive leaves a random-access device positioned just
// after the last byte it consumed; a storing archive writes its buffer out in
// Flush() (and, unless an exception is unwinding, when it is destroyed).
// Objects read from an archive must outlive it when a later record may refer
// back to them (ReadSharedObject); after an error escaped an object's
// Serialize, the archive reads no further objects.
class Archive
{
public:
    enum Mode
    {
        Load,
        Store
    };
    static constexpr int kMaxDepth = 32;

    Archive(QIODevice* device, Mode mode);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return m_mode == Load; }
    bool IsStoring() const { return m_mode == Store; }
    QIODevice* device() const { return m_device; }
    // Bytes not yet read (loading), against the device's size when the
    // archive opened; -1 when unknown (a sequential device, or storing).
    qint64 bytesLeft() const;
    // True when a loading archive has consumed every byte of its device.
    bool atEnd() const;

    // Primitives, little-endian, no padding.
    Archive& operator<<(quint8 v);
    Archive& operator<<(qint8 v);
    Archive& operator<<(quint16 v);
    Archive& operator<<(qint16 v);
    Archive& operator<<(quint32 v);
    Archive& operator<<(qint32 v);
    Archive& operator<<(quint64 v);
    Archive& operator<<(qint64 v);
    Archive& operator<<(float v);
    Archive& operator<<(double v);
    Archive& operator<<(const QPoint& p);  // POINT: two int32
    Archive& operator<<(const Rect& r);    // RECT: four int32
    Archive& operator<<(const QString& s); // counted string
    Archive& operator>>(quint8& v);
    Archive& operator>>(qint8& v);
    Archive& operator>>(quint16& v);
    Archive& operator>>(qint16& v);
    Archive& operator>>(quint32& v);
    Archive& operator>>(qint32& v);
    Archive& operator>>(quint64& v);
    Archive& operator>>(qint64& v);
    Archive& operator>>(float& v);
    Archive& operator>>(double& v);
    Archive& operator>>(QPoint& p);
    Archive& operator>>(Rect& r);
    Archive& operator>>(QString& s);

    // Writes or reads v by the archive's direction.
    template <class T> Archive& io(T& v)
    {
        return IsStoring() ? (*this << static_cast<const T&>(v)) : (*this >> v);
    }

    // Raw blocks.
    void writeBytes(const QByteArray& bytes);
    // Reads exactly n bytes; n larger than the bytes left is BadCount.
    QByteArray readBytes(qint64 n);

    // Element counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD (0xFFFFFFFF
    // and a QWORD accepted when reading). ReadCount checks that count items of
    // at least minItemBytes each (at least one byte) fit in the bytes left;
    // any count above 0x7FFFFFFF is refused.
    void WriteCount(quint64 count);
    quint64 ReadCount(qint64 minItemBytes = 1);

    // Strings: the 8-bit form when the text fits the legacy code page, else
    // the Unicode form; both are read.
    void WriteString(const QString& s);
    QString ReadString();

    // Objects. A null pointer is written as the null tag.
    void WriteObject(const Serializable* object);
    // Reads a new object whose class is base or derives from it. A null tag
    // gives nullptr when allowNull, else BadReference; a reference to an
    // object read before is BadReference (the same object twice would be
    // owned twice).
    std::unique_ptr<Serializable> ReadObject(const QByteArray& base, bool allowNull = false);
    template <class T>
    std::unique_ptr<T> ReadObjectAs(const QByteArray& base, bool allowNull = false)
    {
        std::unique_ptr<Serializable> o = ReadObject(base, allowNull);
        if (!o)
            return nullptr;
        T* t = dynamic_cast<T*>(o.get());
        if (!t) {
            forgetObject(o.get());
            throw ArchiveError(ArchiveError::WrongBase, "object of an unexpected class");
        }
        o.release();
        return std::unique_ptr<T>(t);
    }
    // For the few places where one object is legitimately stored twice: a new
    // object is returned in owned (and as the result); a reference to an
    // object read before returns that object with owned left empty; a null
    // tag returns nullptr.
    Serializable* ReadSharedObject(const QByteArray& base, std::unique_ptr<Serializable>* owned);
    // Drops an object read from this archive from its table of earlier
    // objects (it is about to be destroyed): a later reference to it is
    // BadReference. Also stops the archive reading further objects.
    void forgetObject(const Serializable* object);

    // Flushes buffered output to the device; throws WriteFailed on failure.
    void Flush();

private:
    void put(const void* data, qint64 n);
    void get(void* data, qint64 n);
    void refill();
    void flushBuffer();
    void writeLength(quint64 n);
    quint32 nextIndex();
    std::unique_ptr<Serializable> readObjectImpl(const QByteArray& base, bool allowNull,
                                                 Serializable** reference);
    [[noreturn]] void fail(ArchiveError::Cause cause, const char* what);

    QIODevice* m_device;
    Mode m_mode;
    int m_depth = 0;
    struct State;
    std::unique_ptr<State> m_state;
};

// Collections in their archive layouts: a count, then the items. Loading an
// array replaces its content (only when the whole array was read); loading a
// map adds each pair as it is read, a later key replacing an earlier one, so
// pairs read before an error stay (the stores rely on that).
void SerializeStringArray(Archive& ar, QStringList& list);         // CStringArray
void SerializeDWordArray(Archive& ar, QVector<quint32>& list);     // CDWordArray
void SerializeIntArray(Archive& ar, QVector<qint32>& list);        // array of int
void SerializeWordArray(Archive& ar, QVector<quint16>& list);      // CWordArray
void SerializeStringMap(Archive& ar, QMap<QString, QString>& map); // CMapStringToString

// Object lists (CObList): a count, then each object.
void WriteObjectList(Archive& ar, const std::vector<const Serializable*>& list);
template <class T>
std::vector<std::unique_ptr<T>> ReadObjectList(Archive& ar, const QByteArray& base)
{
    // Every object takes at least its two-byte tag.
    const quint64 n = ar.ReadCount(2);
    std::vector<std::unique_ptr<T>> out;
    // The count was checked against the bytes left only when that is known.
    out.reserve(size_t(std::min<quint64>(n, 4096)));
    for (quint64 i = 0; i < n; ++i)
        out.push_back(ar.ReadObjectAs<T>(base));
    return out;
}

} // namespace platform
