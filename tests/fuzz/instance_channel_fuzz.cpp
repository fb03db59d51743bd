// What a later start of the program sends to the first: any bytes, cut into
// reads anywhere, give requests of bounded size, and a long line drops the peer.
#include "app/single_instance.h"

#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where the reads are cut, as a socket may deliver them.
    const size_t step = size_t(data[0]) * 61 + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray pending;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(step)) {
        pending.append(bytes.mid(at, qsizetype(step)));
        for (;;) {
            const qsizetype before = pending.size();
            const CInstanceChannel::Request r = CInstanceChannel::TakeRequest(pending);
            if (r.kind == CInstanceChannel::Request::TooLong)
                return 0;
            if (r.kind == CInstanceChannel::Request::None) {
                if (pending.size() != before)
                    std::abort();
                break;
            }
            // Each request takes one whole line off the front, and a path is absolute.
            if (pending.size() >= before || (r.kind == CInstanceChannel::Request::Open &&
                                             (r.path.isEmpty() || !QDir::isAbsolutePath(r.path))))
                std::abort();
        }
    }
    return 0;
}
