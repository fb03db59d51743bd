#pragma once

namespace platform {

// Keeps blocks of up to 32 MiB in the heap and up to 64 MiB of freed memory at its top for
// reuse. Qt's PDF writer reads every stream it compresses (each page's content, each font)
// through two fresh 10 MB buffers; with the C library's defaults such blocks are mapped or
// the heap grown for them and handed back to the system as soon as they are freed, so every
// page of a PDF, and every one-page job, paid for mapping and zeroing 20 MB anew. Call it once,
// first thing in a program's main.
void KeepLargeBlocksForReuse();

} // namespace platform
