#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "foundation/String.h"

// The base of every sink for diagnostic lines. Values written with << collect
// in a line; writing the newline character on its own ('\n' as a char) hands
// the finished line to the virtual flush(). A newline inside a written text is
// kept as an ordinary character and ends nothing.
//
// Thread safety: any thread may write. Each thread assembles its own line, so
// lines written at the same time by two threads never mix. At the newline the
// thread's line is moved into `buffer` and flush() runs while the stream's
// lock is held; flush() therefore sees one whole line and must leave `buffer`
// empty and must not write to its own stream. Lock order: render lock, then a stream's lock, then whatever lock
// flush() takes (the console's queue).
class MessageStream {
public:
    constexpr MessageStream() = default;
    virtual ~MessageStream() = default;
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    MessageStream& operator<<(char c);
    MessageStream& operator<<(const char* s);
    MessageStream& operator<<(short n);
    MessageStream& operator<<(int n);
    MessageStream& operator<<(long n);
    MessageStream& operator<<(float f);
    MessageStream& operator<<(double d);
    MessageStream& operator<<(const String& s);

    // Delivers `buffer`, the finished line without its newline. The base
    // version drops it. Overrides must leave `buffer` empty.
    virtual void flush();

protected:
    String buffer;

private:
    void append(const String& s);
    String& lineOfThisThread();

    struct PendingLine {
        std::thread::id thread;
        String text;
    };
    std::mutex m_lock;
    std::vector<PendingLine> m_lines;
};

// The stream every subsystem writes its diagnostics to. Never null: until the
// application installs its console it writes finished lines to standard error.
extern MessageStream* consoleStream;

namespace zx {
// The standard-error stream consoleStream starts with (and goes back to when
// the console closes).
MessageStream* standardErrorStream();
}
