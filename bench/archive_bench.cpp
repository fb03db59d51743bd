// Writing and reading an archive of 100,000 small object records and 10,000
// strings, in memory and through a file.
#include "platform/archive.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

using platform::Archive;
using platform::Serializable;

namespace {

// With kStrings this makes the 110,000 items that the read benchmarks expect back.
constexpr int kRecords = 100000;
constexpr int kStrings = 10000;

// A small record: a position, a size and a colour (24 bytes).
struct BenchRecord : Serializable
{
    QPoint position;
    qint32 width = 0, height = 0;
    quint32 colour = 0;
    // The one function serves storing and loading, so the order of the fields here is the layout
    // in the archive.
    void Serialize(Archive& ar) override { ar.io(position).io(width).io(height).io(colour); }
    // The same name that content() registers; change both together.
    QByteArray className() const override { return QByteArrayLiteral("CBenchRecord"); }
};

// Owns the records; write() only borrows pointers to them.
struct Content
{
    std::vector<std::unique_ptr<BenchRecord>> records;
    QStringList strings;
};

// Built once, on the first call, and shared by all the benchmarks. The record class is registered
// here too, so this must run before anything is read; the read benchmarks get that through
// archiveBytes().
const Content& content()
{
    static const Content c = [] {
        platform::registerClass<BenchRecord>("CBenchRecord", "");
        Content c;
        for (int i = 0; i < kRecords; ++i) {
            auto r = std::make_unique<BenchRecord>();
            r->position = QPoint(i, -i);
            r->width = i % 1000;
            r->height = 50;
            // Unsigned arithmetic wraps modulo 2^32, and the odd multiplier gives each record a
            // different colour: 2 gives 1013904226.
            r->colour = quint32(i) * 2654435761u;
            c.records.push_back(std::move(r));
        }
        // Nine in ten fit the code page; the rest take the Unicode form.
        for (int i = 0; i < kStrings; ++i)
            c.strings.append(i % 10 ? QStringLiteral("Article %1 \u00e9").arg(i)
                                    : QStringLiteral("\u5546\u54c1 %1").arg(i));
        return c;
    }();
    return c;
}

// Stores the records first and then the strings, the order in which read() takes them back.
void write(QIODevice* device)
{
    const Content& c = content();
    Archive ar(device, Archive::Store);
    std::vector<const Serializable*> list;
    list.reserve(c.records.size());
    for (const auto& r : c.records)
        list.push_back(r.get());
    platform::WriteObjectList(ar, list);
    // The shared content is const, while the call also serves loading and fills its argument in
    // read(), so it gets a copy.
    QStringList strings = c.strings;
    platform::SerializeStringArray(ar, strings);
    ar.Flush();
}

size_t read(QIODevice* device)
{
    Archive ar(device, Archive::Load);
    const auto records = platform::ReadObjectList<BenchRecord>(ar, "");
    QStringList strings;
    platform::SerializeStringArray(ar, strings);
    // Returning the total lets the caller check the count; the values themselves are not compared.
    return records.size() + size_t(strings.size());
}

QByteArray archiveBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return bytes;
}

void WriteMemory(benchmark::State& state)
{
    // Builds the content before the loop, so that its cost stays out of the first iteration.
    content();
    qint64 size = 0;
    for (auto _ : state) {
        // A new array each time, so the growth of the buffer is part of what is timed.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        write(&buffer);
        size = bytes.size();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["bytes"] = double(size);
}
BENCHMARK(WriteMemory)->Unit(benchmark::kMillisecond);

void ReadMemory(benchmark::State& state)
{
    // Writing the archive once up front also builds the content; only reading is timed.
    QByteArray bytes = archiveBytes();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (read(&buffer) != size_t(kRecords + kStrings))
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(ReadMemory)->Unit(benchmark::kMillisecond);

void WriteFile(benchmark::State& state)
{
    content();
    QTemporaryFile file;
    file.open();
    for (auto _ : state) {
        // Each iteration starts with an empty file at position 0, so the size taken after the loop
        // is that of one archive.
        file.resize(0);
        file.seek(0);
        write(&file);
        // Hands QFile's buffered bytes to the system within the timed part.
        file.flush();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(WriteFile)->Unit(benchmark::kMillisecond);

void ReadFile(benchmark::State& state)
{
    QTemporaryFile file;
    file.open();
    file.write(archiveBytes());
    // The loop opens the file again by name and would not see bytes still held in this object's
    // buffer.
    file.flush();
    for (auto _ : state) {
        // A new QFile per iteration starts at the beginning with nothing buffered, and the time
        // includes opening it. The temporary file must outlive the loop, as its destructor removes
        // it.
        QFile in(file.fileName());
        in.open(QIODevice::ReadOnly);
        if (read(&in) != size_t(kRecords + kStrings))
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);

} // namespace
