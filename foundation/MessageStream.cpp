/*
 * Implements the streams' line assembly: each thread's unfinished line is a PendingLine found by
 * thread id, every operator<< but the newline appends formatted text to it under m_lock, and the
 * newline char moves that line into buffer, drops the thread's entry and calls the virtual flush()
 * while still locked. The standard-error stream prints each line and is what consoleStream starts
 * as.
 */
#include "foundation/MessageStream.h"

#include <cstdio>

namespace {

class StandardErrorStream : public MessageStream {
public:
    constexpr StandardErrorStream() = default;
    void flush() override
    {
        // The line arrives without its newline, so the format adds one.
        std::fprintf(stderr, "%s\n", buffer.cstr());
        std::fflush(stderr);
        buffer = String();
    }
};

// Constant-initialised, so that it is usable from any static constructor.
constinit StandardErrorStream stderrStream;

}  // namespace

MessageStream* consoleStream = &stderrStream;

namespace zx {
MessageStream* standardErrorStream()
{
    return &stderrStream;
}
}

String& MessageStream::lineOfThisThread()
{
    std::thread::id me = std::this_thread::get_id();
    // Linear search: m_lines holds one entry per thread with an unfinished line, so it stays
    // short.
    for (PendingLine& l : m_lines)
        if (l.thread == me)
            return l.text;
    m_lines.push_back(PendingLine{me, String()});
    return m_lines.back().text;
}

void MessageStream::append(const String& s)
{
    // Returning early keeps a thread that wrote only empty texts from getting an entry.
    if (s.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    lineOfThisThread() += s;
}

MessageStream& MessageStream::operator<<(char c)
{
    if (c != '\n') {
        append(String(c));
        return *this;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    std::thread::id me = std::this_thread::get_id();
    String line;
    // A thread with no pending line leaves line empty, so a lone newline still flushes an empty
    // line.
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (it->thread == me) {
            line = static_cast<String&&>(it->text);
            m_lines.erase(it);
            break;
        }
    buffer = static_cast<String&&>(line);
    flush();
    // Cleared again in case an override left text behind.
    buffer = String();
    return *this;
}

MessageStream& MessageStream::operator<<(const char* s)
{
    append(String(s));
    return *this;
}

MessageStream& MessageStream::operator<<(short n)
{
    append(zx::formatInt(n));
    return *this;
}

MessageStream& MessageStream::operator<<(int n)
{
    append(zx::formatInt(n));
    return *this;
}

MessageStream& MessageStream::operator<<(long n)
{
    append(zx::formatInt(n));
    return *this;
}

MessageStream& MessageStream::operator<<(float f)
{
    append(zx::formatFixed(static_cast<double>(f)));
    return *this;
}

MessageStream& MessageStream::operator<<(double d)
{
    append(zx::formatFixed(d));
    return *this;
}

MessageStream& MessageStream::operator<<(const String& s)
{
    append(s);
    return *this;
}

void MessageStream::flush()
{
    buffer = String();
}
