// Watching the files a thread reads: the reports of every block, stopping a
// reading (the file ends where the reading stands), nesting, and what is not
// watched.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/parser/Cache.h"
#include "tests/parser/CacheText.h"
#include "foundation/parser/Parser.h"
#include "foundation/parser/ReadWatch.h"
#include "tests/parser/TempFile.h"

namespace {

struct Report {
    std::int64_t done;
    std::int64_t total;
    bool operator==(const Report& o) const { return done == o.done && total == o.total; }
};

// A watch that records its reports and answers false from report `stopAt`
// on (counted from 1; 0: never).
class RecordingWatch {
public:
    explicit RecordingWatch(int stopAt = 0)
        : watch([this, stopAt](std::int64_t done, std::int64_t total) {
              reports.push_back({done, total});
              return stopAt == 0 || static_cast<int>(reports.size()) < stopAt;
          })
    {
    }
    std::vector<Report> reports;
    ReadWatch watch;
};

std::string text(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

TEST(ReadWatch, HearsOfEveryBlockOfAFileWithItsPositionAndSize)
{
    TempFile file(text(2500));
    RecordingWatch recording;
    EXPECT_EQ(ReadWatch::current(), &recording.watch);
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    EXPECT_EQ(readAll(c), text(2500)) << "a watch changes nothing of what is read";
    c.close();
    const std::vector<Report> want = {{0, 2500}, {1024, 2500}, {2048, 2500}};
    EXPECT_EQ(recording.reports, want);
    EXPECT_FALSE(recording.watch.stopped());
    EXPECT_FALSE(ReadWatch::stopRequested());
}

TEST(ReadWatch, AStoppedWatchEndsEveryFileWhereTheReadingStands)
{
    TempFile file(text(2500));
    RecordingWatch recording(2);
    Cache c(1024);
    ASSERT_TRUE(c.open(file.path()));
    EXPECT_EQ(readAll(c), text(1024)) << "the block before the stop is read whole";
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.getChar(), 0);
    c.setPos(10);
    EXPECT_EQ(c.getChar(), text(1024)[10]) << "what was read stays readable";
    c.close();
    EXPECT_TRUE(recording.watch.stopped());
    EXPECT_TRUE(ReadWatch::stopRequested());

    // Further files under the stopped watch end at once, without a report.
    ASSERT_TRUE(c.open(file.path()));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(readAll(c), "");
    c.close();
    EXPECT_EQ(recording.reports.size(), 2u);

    // Texts in memory are not watched.
    const std::string inMemory = text(3000);
    ASSERT_TRUE(c.setString(inMemory.c_str()));
    EXPECT_EQ(readAll(c), inMemory);
    c.clearString();
}

// Words up to an exclamation mark that ends the file.
class WordReader : public Parser {
public:
    WordReader() : Parser(&m_scanner) { ok = init("TEXT = {$WORD} \"!\". .", "$WORD : 1 = \"a-z\" {\"a-z\"}.."); }
    bool ok;

private:
    Scanner m_scanner;
};

TEST(ReadWatch, AParseUnderAStoppedWatchFails)
{
    // The parser reads blocks of 64 KiB: a file of four of them.
    std::string words;
    while (words.size() < 3 * 65536)
        words += "word ";
    words += "!";
    TempFile file(words);
    WordReader reader;
    ASSERT_TRUE(reader.ok);
    {
        RecordingWatch recording;
        EXPECT_TRUE(reader.parseFile(file.path()));
        ASSERT_GE(recording.reports.size(), 4u);
        EXPECT_EQ(recording.reports.back(), (Report{3 * 65536, static_cast<std::int64_t>(words.size())}));
    }
    {
        RecordingWatch recording(2);
        EXPECT_FALSE(reader.parseFile(file.path())) << "the file ends after its first block";
        EXPECT_EQ(recording.reports.size(), 2u);
    }
}

TEST(ReadWatch, WatchesNestAndGoInTurn)
{
    TempFile file(text(100));
    EXPECT_EQ(ReadWatch::current(), nullptr);
    {
        RecordingWatch outer;
        {
            RecordingWatch inner(1);
            EXPECT_EQ(ReadWatch::current(), &inner.watch);
            Cache c(1024);
            ASSERT_TRUE(c.open(file.path()));
            EXPECT_EQ(readAll(c), "");
            c.close();
            EXPECT_EQ(inner.reports.size(), 1u);
        }
        EXPECT_EQ(ReadWatch::current(), &outer.watch);
        EXPECT_FALSE(ReadWatch::stopRequested()) << "the inner watch's stop went with it";
        Cache c(1024);
        ASSERT_TRUE(c.open(file.path()));
        EXPECT_EQ(readAll(c), text(100));
        c.close();
        EXPECT_EQ(outer.reports.size(), 1u);
    }
    EXPECT_EQ(ReadWatch::current(), nullptr);
}
