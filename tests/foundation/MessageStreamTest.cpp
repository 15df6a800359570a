/*
 * Checks where MessageStream ends a line: a lone '\n' character flushes, while a newline inside a
 * string does not. It also checks that the base flush drops the text, that consoleStream is the
 * standard-error stream, and that lines written by several threads at once arrive whole. Recorder
 * overrides flush() to keep each finished line.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "foundation/MessageStream.h"

namespace {

class Recorder : public MessageStream {
public:
    void flush() override
    {
        // Copies the pending text as one finished line, so the tests can see exactly where the
        // stream ended each line.
        lines.push_back(buffer);
        // Each recorded line is expected to start from an empty buffer, and this reset gives it
        // one.
        buffer = String();
    }
    std::vector<String> lines;
};

}  // namespace

TEST(MessageStream, NewlineCharacterEndsTheLine)
{
    Recorder r;
    // Doubles print with six decimals, so 2.5 becomes "2.500000", and only the final '\n' ends the
    // line.
    r << "A" << 5 << " " << 2.5 << '\n';
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], String("A5 2.500000"));

    // The newlines inside these strings stay in the buffer, so both texts join into one line that
    // ends only at the lone '\n' below.
    r << "no end\n";
    r << String("yet\n");
    EXPECT_EQ(r.lines.size(), 1u);
    r << '\n';
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1], String("no end\nyet\n"));

    // The null const char* adds nothing and the float prints like a double, giving "-2 3
    // 0.500000".
    r << static_cast<short>(-2) << ' ' << 3L << ' ' << 0.5f << static_cast<const char*>(nullptr) << '\n';
    EXPECT_EQ(r.lines[2], String("-2 3 0.500000"));
    // A '\n' on an empty buffer still flushes, which records an empty line.
    r << '\n';
    EXPECT_EQ(r.lines[3].length(), 0);
}

TEST(MessageStream, BaseFlushDropsTheLine)
{
    MessageStream s;
    s << "dropped" << '\n';
    Recorder r;
    r << "next" << '\n';
    EXPECT_EQ(r.lines[0], String("next"));
}

TEST(MessageStream, ConsoleStreamIsNeverNull)
{
    ASSERT_NE(consoleStream, nullptr);
    EXPECT_EQ(consoleStream, zx::standardErrorStream());
    testing::internal::CaptureStderr();
    *consoleStream << "to stderr " << 1 << '\n';
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 1\n");
}

TEST(MessageStream, LinesOfTwoThreadsNeverMix)
{
    Recorder r;
    const int perThread = 2000;
    // Three writers (two threads and this one) share one Recorder. Each line takes five << calls,
    // so lines that interleaved between calls would show up as malformed.
    auto writer = [&r](const char* tag) {
        for (int i = 0; i < perThread; i++)
            r << tag << "-" << i << "-" << tag << '\n';
    };
    std::thread a(writer, "a"), b(writer, "b");
    writer("m");
    a.join();
    b.join();
    ASSERT_EQ(r.lines.size(), 3u * perThread);
    int next[3] = {0, 0, 0};
    // next[k] counts the lines seen so far for tag k, so the third "b" line must read exactly
    // "b-2-b".
    for (const String& l : r.lines) {
        char tag = l.charAt(0);
        int k = tag == 'a' ? 0 : tag == 'b' ? 1 : 2;
        String expect = String(tag) + String("-") + String(next[k]) + String("-") + String(tag);
        ASSERT_EQ(l, expect);
        next[k]++;
    }
}
