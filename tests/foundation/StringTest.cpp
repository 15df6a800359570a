/*
 * Checks String's behaviour at its edges: the three empty forms and how they compare, the
 * character zero, number texts under a comma locale, substring, replace and find bounds, indexing
 * out of range, self-assignment, wildcard patterns, and the stream round trip of texts with
 * blanks.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/String.h"
#include "tests/support/CommaLocale.h"

TEST(String, EmptyFormsAndComparisons)
{
    // A String built from "", from a null pointer or by default must all hold no text: length 0,
    // and a null pointer when converted to const char*.
    String a(""), b(static_cast<const char*>(nullptr)), c;
    for (const String* s : {&a, &b, &c}) {
        EXPECT_EQ(s->length(), 0);
        EXPECT_EQ(static_cast<const char*>(*s), nullptr);
    }
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(c == "");                              // empty vs empty text
    EXPECT_TRUE(c == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("x") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE(String("abc") != String("abd"));
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_TRUE(String("b") > String("abd"));
    EXPECT_TRUE(String() < String("a"));
    EXPECT_FALSE(String() < String());
}

TEST(String, CharacterZeroHasLengthOne)
{
    // A '\0' given as a character makes a String of one character, unlike the empty texts above,
    // and a copy keeps that length.
    String z('\0');
    EXPECT_EQ(z.length(), 1);
    String copy(z);
    EXPECT_EQ(copy.length(), 1);
    EXPECT_EQ(String('x').length(), 1);
}

TEST(String, NumberTexts)
{
    EXPECT_EQ(String(7), String("7"));
    EXPECT_EQ(String(-3L), String("-3"));
    EXPECT_EQ(String(2.5), String("2.500000"));
    EXPECT_EQ(String(1.5f), String("1.500000"));
    EXPECT_EQ(String(-0.0000004), String("-0.000000"));
    // 1e300 prints in fixed notation: 301 digits before the point, then the point and six
    // decimals, 308 characters in all.
    EXPECT_EQ(String(1e300).length(), 301 + 7);  // 301 digits, point, six decimals
}

TEST(String, NumberTextsIgnoreTheLocale)
{
    // Both Strings are made while the decimal-comma locale is in force. The C locale comes back
    // before the checks, so a failing check does not leave later tests in the comma locale.
    ASSERT_TRUE(zxtest::useCommaLocale()) << "no locale with a decimal comma could be made";
    String s(2.5), f(0.25f);
    zxtest::restoreCLocale();
    EXPECT_EQ(s, String("2.500000"));
    EXPECT_EQ(f, String("0.250000"));
}

TEST(String, SubstringReplaceFind)
{
    String hello("hello");
    // Both indices are inclusive: (1, 3) takes e, l, l of "hello". A start below 0, an end past
    // the last index (5 here), or an end before the start gives an empty String.
    EXPECT_EQ(hello.substring(1, 3), String("ell"));
    EXPECT_EQ(hello.substring(0, 4), hello);
    for (auto [from, to] : {std::pair{0, 5}, {-1, 2}, {3, 2}, {4, 1}})
        EXPECT_EQ(hello.substring(from, to).length(), 0) << from << ".." << to;

    const char lf[] = {'a', '\n', 'b', 0};
    EXPECT_EQ(String(lf).replace('\n', String("\\n")), String("a\\nb"));
    // Replacing with an empty String deletes each occurrence, so "---" becomes length 0.
    EXPECT_EQ(String("a-b-").replace('-', String()), String("ab"));
    EXPECT_EQ(String("---").replace('-', String()).length(), 0);
    EXPECT_EQ(String("a.b").replace('.', '/'), String("a/b"));
    EXPECT_EQ(String().replace('a', String("x")).length(), 0);

    // find(c, from) starts at index from. 'c' sits at index 2, so a search from 3 misses it, while
    // 'b' from 2 finds the second b at index 4. An empty String is never found.
    EXPECT_EQ(String("abc").find('c', 3), -1);
    EXPECT_EQ(String("abcabc").find('b', 2), 4);
    EXPECT_EQ(String("abcabc").find(String("ca")), 2);
    EXPECT_EQ(String("abc").find(String("x")), -1);
    EXPECT_EQ(String("abc").find(String()), -1);
}

TEST(String, IndexingOutOfRange)
{
    String abc("abc");
    // Per these checks, an index past the end gives a reference to the first character, and charAt
    // gives 0 outside 0..length-1.
    EXPECT_EQ(&abc[7], &abc[0]);
    EXPECT_EQ(abc.charAt(7), 0);
    EXPECT_EQ(abc.charAt(-1), 0);
    abc[1] = 'X';
    EXPECT_EQ(abc, String("aXc"));
    String empty;
    // Writing through [] on an empty String must leave it empty and must not write through its
    // null text.
    empty[0] = 'q';  // must not touch a null text
    EXPECT_EQ(empty.length(), 0);
}

TEST(String, ConcatenationAndSelfAssignment)
{
    String a("ab"), e;
    EXPECT_EQ(a + String("cd"), String("abcd"));
    EXPECT_EQ(a + e, a);
    EXPECT_EQ(e + a, a);
    a += String("c");
    EXPECT_EQ(a, String("abc"));
    String& r = a;
    // Assigning a String to itself through a reference must keep its text.
    a = r;
    EXPECT_EQ(a, String("abc"));
}

TEST(String, WildcardMatch)
{
    // '?' stands for exactly one character, and letters compare with case. "abcbc" ~ "a*bc" needs
    // the star to reach past the first "bc", and an empty pattern matches only empty text.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"__NR__", "__*__", true}, {"____", "__*__", true}, {"___", "__*__", false},
        {"x", "?", true},          {"", "?", false},        {"", "*", true},
        {"ab", "ab*", false},      {"abc", "ab*", true},    {"abc", "a*c", true},
        {"a?c", "a*?c", true},     {"abc", "a*?c", false},  {"abc", "abc", true},
        {"abc", "abd", false},     {"ab", "abc", false},    {"abcbc", "a*bc", true},
        {"Abc", "abc", false},     {"", "", true},          {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).matches(String(c.pattern)), c.match) << c.text << " ~ " << c.pattern;
}

TEST(String, StreamRoundTripKeepsBlanks)
{
    // Texts with leading and trailing blanks, a tab, a newline, and the empty text must come back
    // unchanged, so the stream form delimits each text instead of splitting at whitespace. The 42
    // written last checks that each read stops right after its text.
    const char* texts[] = {"plain", " lead and trail ", "tab\there\nline", ""};
    std::stringstream ss;
    for (const char* t : texts)
        ss << String(t) << ' ';
    ss << 42;
    for (const char* t : texts) {
        String s("junk");
        ss >> s;
        ASSERT_TRUE(ss);
        EXPECT_EQ(s, String(t));
    }
    int after = 0;
    ss >> after;
    EXPECT_EQ(after, 42);

    // Input that is not in String's stream form, such as "5 abc", must set the stream's fail
    // state.
    std::stringstream bad("5 abc");
    String s;
    bad >> s;
    EXPECT_FALSE(bad);
}
