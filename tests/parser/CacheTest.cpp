/*
 * Exercises Cache, which reads a file or an in-memory string by position through a block of a
 * fixed size. getChar returns the next character and advances; at the end it returns 0 without
 * moving. setPos may jump anywhere, including outside the current block, before 0 or past the end.
 * getLineNumber counts the line feeds before the position, and copy clips a range to the source.
 * setString puts the cache in memory mode, which covers an open file until clearString. open
 * refuses anything that is not a regular file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/parser/Cache.h"
#include "tests/parser/CacheText.h"
#include "tests/parser/TempFile.h"
#include "tests/support/Watchdog.h"

namespace {

// Deterministic letters in which neighbours differ, so a wrongly filled block shows up. For
// example, i = 0, 1 and 2 give 'a', 'h' and 'o'. The i / 26 term shifts each run of 26, so the
// text never repeats with period 26.
std::string pattern(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

}  // namespace

TEST(Cache, EndOfFileGivesZeroWithoutMoving)
{
    TempFile file("xyz");
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    EXPECT_EQ(c.getChar(), 'x');
    EXPECT_EQ(c.getChar(), 'y');
    EXPECT_EQ(c.getChar(), 'z');
    // Reads at the end keep returning 0 and leave the position at 3.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(c.getChar(), 0);
        EXPECT_EQ(c.getPos(), 3);
    }
    EXPECT_TRUE(c.eof());
    // Moving back from the end makes characters readable again.
    c.setPos(1);
    EXPECT_EQ(c.getChar(), 'y');
    c.close();
}

TEST(Cache, EmptySourcesEndAtOnce)
{
    TempFile file("");
    Cache c(16);
    ASSERT_TRUE(c.open(file.path()));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.getChar(), 0);
    EXPECT_EQ(c.getPos(), 0);
    c.close();

    ASSERT_TRUE(c.setString(""));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.getChar(), 0);
    c.clearString();
}

TEST(Cache, JumpsOutsideTheBlockRefillIt)
{
    std::string text = pattern(3000);
    TempFile file(text);
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    // These positions hit both sides of the block edges at 1023/1024 and 2048, the last character
    // at 2999, and jumps back into earlier blocks.
    for (int p : {10, 2500, 10, 1023, 1024, 2999, 0, 2048, 1500}) {
        c.setPos(p);
        EXPECT_EQ(c.getChar(), text[p]) << "at " << p;
        EXPECT_EQ(c.getPos(), p + 1);
    }
    EXPECT_EQ(readAll(c), text);
    c.close();
}

TEST(Cache, FileAndMemoryModesReadAlike)
{
    // A small block forces a refill on almost every jump.
    std::string text = pattern(257) + "\n\n" + pattern(300);
    TempFile file(text);
    // A block of 7 bytes against the 559-byte text.
    Cache f(7), m(7);
    ASSERT_TRUE(f.open(file.path()));
    ASSERT_TRUE(m.setString(text.c_str()));
    unsigned seed = 12345;
    for (int i = 0; i < 2000; i++) {
        // A fixed-seed linear congruential step, so every run visits the same positions.
        seed = seed * 1103515245u + 12345u;
        // p ranges from -10 to size + 9, covering negative positions and positions past the end as
        // well as the text itself.
        int p = static_cast<int>(seed >> 8) % (static_cast<int>(text.size()) + 20) - 10;
        f.setPos(p);
        m.setPos(p);
        ASSERT_EQ(f.getChar(), m.getChar()) << "at " << p;
        ASSERT_EQ(f.getPos(), m.getPos());
        // The line feeds at 257 and 258 make the line numbers differ across the text.
        ASSERT_EQ(f.getLineNumber(), m.getLineNumber());
    }
    f.close();
}

TEST(Cache, CopyClipsToTheSource)
{
    Cache c(1024);
    ASSERT_TRUE(c.setString("abcdef"));
    char dst[32];
    struct Case {
        int from, to;
        const char* expected;
    } cases[] = {{-5, 3, "abc"}, {4, 100, "ef"}, {0, 6, "abcdef"}, {3, 3, ""}, {5, 2, ""}, {7, 9, ""}};
    for (const Case& k : cases) {
        // Filling dst with 'X' first makes a missing terminator fail the comparison.
        std::memset(dst, 'X', sizeof dst);
        c.copy(k.from, k.to, dst);
        EXPECT_STREQ(dst, k.expected) << k.from << ".." << k.to;
    }
    c.copy(1, 4, dst);
    // copy leaves the position at the end of the copied range.
    EXPECT_EQ(c.getPos(), 4);
}

TEST(Cache, CopyStopsAtAZeroByteOfAFile)
{
    // The length argument keeps the embedded 0 byte in the file.
    TempFile file(std::string("ab\0cd", 5));
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    char dst[8];
    std::memset(dst, 'X', sizeof dst);
    // copy ends at the 0 byte, giving only "ab".
    c.copy(0, 5, dst);
    EXPECT_STREQ(dst, "ab");
    // The 0 byte reads as 0 but is a character: the position moves past it.
    c.setPos(2);
    EXPECT_EQ(c.getChar(), 0);
    EXPECT_EQ(c.getPos(), 3);
    c.close();
}

TEST(Cache, LineNumbersCountLineFeedsBeforeThePosition)
{
    const char* text = "ab\ncd\ne";
    TempFile file(text);
    // A 2-byte block makes the line count cross several blocks of the file.
    Cache m(1024), f(2);
    ASSERT_TRUE(m.setString(text));
    ASSERT_TRUE(f.open(file.path()));
    for (Cache* c : {&m, &f}) {
        struct Case {
            int pos, line;
        } cases[] = {{6, 3}, {0, 1}, {3, 2}, {2, 1}, {7, 3}, {50, 3}, {5, 2}};
        for (const Case& k : cases) {
            c->setPos(k.pos);
            EXPECT_EQ(c->getLineNumber(), k.line) << "at " << k.pos;
            EXPECT_EQ(c->getPos(), k.pos);
        }
    }
    f.setPos(4);
    EXPECT_EQ(f.getChar(), 'd');  // the block after counting is not a stale one
    f.close();
    EXPECT_EQ(f.getLineNumber(), 1);
    EXPECT_EQ(f.getPos(), 0);
}

TEST(Cache, MemoryModeReadsTheTextInPlace)
{
    // An array rather than a literal, so the text can be changed after setString.
    char text[] = "abc";
    Cache c(4);
    ASSERT_TRUE(c.setString(text));
    // The change is seen by the next read, because memory mode reads the caller's text where it
    // lies.
    text[1] = 'X';
    c.getChar();
    EXPECT_EQ(c.getChar(), 'X');
    // A null string is refused.
    EXPECT_FALSE(c.setString(nullptr));
    c.clearString();
    // With no string and no file, reads give 0.
    EXPECT_EQ(c.getChar(), 0);
}

TEST(Cache, MemoryModeTakesPrecedenceOverAnOpenFile)
{
    TempFile file("file");
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    ASSERT_TRUE(c.setString("text"));
    EXPECT_EQ(readAll(c), "text");
    c.clearString();
    EXPECT_EQ(readAll(c), "file");  // the file stayed open
    c.close();
}

// What is no regular file is refused at once: a FIFO without a writer would
// keep the open waiting, a device may never end.
TEST(Cache, OpenFailures)
{
    TempFile file("x");
    const std::string fifo = std::string(file.directory()) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Cache c(1024);
    // A missing path, a directory, a FIFO with no writer and a device are each refused.
    for (const std::string& name : {file.missing(), std::string(file.directory()), fifo, std::string("/dev/null")}) {
        zxtest::Watchdog watchdog("opening " + name);
        EXPECT_FALSE(c.open(name.c_str())) << name;
    }
    unlink(fifo.c_str());
    EXPECT_FALSE(c.open(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(c.open(static_cast<FILE*>(nullptr)));
    EXPECT_EQ(c.getChar(), 0);
    EXPECT_EQ(c.getLineNumber(), 1);
}

TEST(Cache, OpenFileTakesACallersFile)
{
    TempFile file("hello");
    FILE* f = std::fopen(file.path(), "rb");
    ASSERT_NE(f, nullptr);
    Cache c(2);
    ASSERT_TRUE(c.open(f));
    EXPECT_EQ(readAll(c), "hello");
    c.close();  // closes f
}

TEST(Cache, NegativePositionsReadNothing)
{
    TempFile file("abc");
    Cache m(1024), f(1024);
    ASSERT_TRUE(m.setString("abc"));
    ASSERT_TRUE(f.open(file.path()));
    for (Cache* c : {&m, &f}) {
        c->setPos(-1);
        EXPECT_EQ(c->getChar(), 0);
        EXPECT_EQ(c->getPos(), -1);
        EXPECT_EQ(c->getLineNumber(), 1);
        c->setPos(0);
        EXPECT_EQ(c->getChar(), 'a');
    }
    f.close();
}

TEST(CacheDeathTest, BlockSizeMustBePositive)
{
    // A block size of 0 stops the process with a message containing "0 < Size".
    EXPECT_DEATH({ Cache c(0); }, "0 < Size");
}
