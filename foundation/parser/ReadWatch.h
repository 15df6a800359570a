#pragma once

#include <cstdint>
#include <functional>

// How far the files read on one thread have got, block by block, for a
// window that shows a long load and lets the user stop it.
//
// While a ReadWatch lives, every Cache that reads a file on the thread that
// made it tells the watch, before each block it reads, the position of that
// block and the size of the file (the parser reads blocks of 64 KiB, so a
// watch costs nothing a reader could measure). When the report answers
// false the watch is stopped: from then on every file read under it ends
// where the reading stands, as if the rest were not there, so that whatever
// reads it fails soon. Readers that know about watches (DirectedGraph::load)
// then fail without a diagnostic: the one who stopped the watch tells the
// user. Memory texts (Cache::setString) are not watched.
//
// The watch reaches every reader on its thread, also readers inside plug-ins
// (they share this library), without any argument passing through them.
//
// Watches nest: the one made last is told, and the one before it again once
// that has gone. A watch must go in the reverse order of its making.
//
// Thread safety: a watch belongs to the thread that made it; its reports
// come on that thread.
class ReadWatch {
public:
    // done: the position of the block about to be read; total: the file's
    // size. Answer false to stop the reading.
    using Report = std::function<bool(std::int64_t done, std::int64_t total)>;

    // Becomes the thread's watch.
    explicit ReadWatch(Report report);
    // The watch before it becomes the thread's watch again.
    ~ReadWatch();
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    // Whether a report answered false.
    bool stopped() const { return m_stopped; }

    // The thread's watch, or null.
    static ReadWatch* current();
    // Whether the thread has a watch and it is stopped.
    static bool stopRequested();

    // For Cache: a block at position done of a file of total characters is
    // about to be read; false when the reading is to stop (the report is not
    // asked again once it answered false).
    bool beforeBlock(std::int64_t done, std::int64_t total);

private:
    Report m_report;
    ReadWatch* m_outer;
    bool m_stopped = false;
};
