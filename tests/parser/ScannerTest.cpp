#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/expression/internal/ExprParser.h"
#include "foundation/parser/Scanner.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/RuleFileFormat.h"
#include "language/Compiler.h"

namespace {

// A scanner over a text in memory, with the texts of the tokens it read.
class TestScanner : public Scanner {
public:
    explicit TestScanner(const char* definitions) : m_input(1024) { m_ok = init(definitions); }

    bool ok() const { return m_ok; }
    void scan(const std::string& input)
    {
        m_text = input;
        m_input.setString(m_text.c_str());
        setCache(&m_input);
    }
    int pos() { return m_input.getPos(); }
    void setPos(int p) { m_input.setPos(p); }
    void clearText() { text.clear(); }
    using Scanner::definitions;
    std::string current() const { return text.cstr(); }
    TokenDefinition* definition(const char* name)
    {
        for (auto* d : definitions)
            if (d->name == name)
                return d;
        return nullptr;
    }

    // Every token up to the first -1, as "number:text".
    std::vector<std::string> tokens()
    {
        std::vector<std::string> out;
        for (int n; (n = nextToken()) != -1;)
            out.push_back(std::to_string(n) + ":" + text.cstr());
        return out;
    }

private:
    Cache m_input;
    std::string m_text;
    bool m_ok;
};

using Tokens = std::vector<std::string>;

}  // namespace

// ---- recognising tokens ----------------------------------------------------

TEST(Scanner, GraphFileTokens)
{
    TestScanner s(zx::graphFileTokens);
    ASSERT_TRUE(s.ok());
    struct Case {
        const char* input;
        Tokens expected;
    } cases[] = {
        {"vertex12", {"2:vertex", "1000:12"}},  // first match wins, no end of word
        {"-5", {"1000:-5"}},
        {"1.25 -0.5", {"1000:1.25", "1000:-0.5"}},
        {"12. ", {}},  // after the point a digit must follow
        {"1 -> 2", {"1000:1", "13:->", "1000:2"}},
        {"directed graph g", {"1:directed graph", "1001:g"}},
        {"directed  graph", {"1001:directed", "1001:graph"}},  // one blank in the keyword
        {"labelx", {"14:label", "1001:x"}},
        {"x_1 Y2", {"1001:x_1", "1001:Y2"}},
        {"\"a \\\" b\" z", {"1002:\"a \\\" b\"", "1001:z"}},  // an escaped quote does not end it
        {"\"open", {}},                                       // any-but never matches the end
        {"\"two\nlines\"", {"1002:\"two\nlines\""}},
        {" \t\r\n real", {"7:real"}},
        {"% note\nedge", {"0:% note", "12:edge"}},
        {"%\ttab", {"0:%", "1001:tab"}},  // a control character ends a comment
        {"@", {}},
    };
    for (const Case& k : cases) {
        s.scan(k.input);
        EXPECT_EQ(s.tokens(), k.expected) << k.input;
    }
}

TEST(Scanner, NextTokenAgreesWithWalkingEveryDefinition)
{
    // nextToken skips definitions that cannot start with the next character;
    // walking every definition in order, as a syntax colourer does, must give
    // the same tokens.
    const char alphabet[] = "aetrlvxdgiE_09.-> \"\\%\n\t=(){}$|&<!?:*/+\xC3\xA9";
    unsigned seed = 7;
    int tokens = 0;
    for (const char* table :
         {zx::graphFileTokens, ExprParser::tokenDefinitions(), zx::ruleFileTokens, dorvaCompiler::tokenDefinitions()}) {
        TestScanner fast(table), slow(table);
        for (int round = 0; round < 300; round++) {
            std::string input;
            for (int i = 0; i < 40; i++) {
                seed = seed * 1103515245u + 12345u;
                input += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
            }
            fast.scan(input);
            slow.scan(input);
            for (;;) {
                int n = fast.nextToken();
                slow.skipBlanks();
                int start = slow.pos(), m = -1;
                for (auto* d = slow.definitions.headNode(); d && m == -1; d = d->next) {
                    slow.clearText();
                    int matched = 0;
                    slow.matchDefinition(*d->item, &matched);
                    if (matched)
                        m = (*d->item)->number;
                    else
                        slow.setPos(start);
                }
                ASSERT_EQ(n, m) << input;
                ASSERT_EQ(fast.pos(), slow.pos()) << input;
                if (n != -1) {
                    ASSERT_EQ(fast.current(), slow.current()) << input;
                    tokens++;
                } else if (fast.pos() < static_cast<int>(input.size())) {
                    fast.setPos(fast.pos() + 1);  // step over what is no token
                    slow.setPos(fast.pos());
                } else {
                    break;
                }
            }
        }
    }
    EXPECT_GT(tokens, 3000);
}

TEST(Scanner, NoTokenLeavesThePositionAfterTheBlanks)
{
    TestScanner s(zx::graphFileTokens);
    s.scan("   12. x");
    EXPECT_EQ(s.nextToken(), -1);
    EXPECT_EQ(s.pos(), 3);
}

TEST(Scanner, ExpressionTokensFollowTheOrderOfTheText)
{
    TestScanner s(ExprParser::tokenDefinitions());
    ASSERT_TRUE(s.ok());
    struct Case {
        const char* input;
        Tokens expected;
    } cases[] = {
        {"a<=b", {"1001:a", "7:<=", "1001:b"}},
        {"a < b", {"1001:a", "9:<", "1001:b"}},
        {"trueValue", {"16:true", "1001:Value"}},
        {"x.true x.label.org", {"1001:x.true", "1001:x.label.org"}},
        {"$(lib.fn)", {"18:$(lib.fn)"}},
        {"$( lib.fn )", {}},
        {"1e5", {"1000:1", "1001:e5"}},
        {"!(p&&q)", {"15:!"}},  // "(" is no token of the table
    };
    for (const Case& k : cases) {
        s.scan(k.input);
        EXPECT_EQ(s.tokens(), k.expected) << k.input;
    }
}

TEST(Scanner, HighBytesAreOrdinaryCharacters)
{
    TestScanner s(zx::graphFileTokens);
    // UTF-8 in a comment runs to the line end; in a string it is kept as written.
    s.scan("% gr\xC3\xBC\xC3\x9F" "e\nvertex \"\xE2\x82\xAC 5\"");
    EXPECT_EQ(s.tokens(), (Tokens{"0:% gr\xC3\xBC\xC3\x9F" "e", "2:vertex", "1002:\"\xE2\x82\xAC 5\""}));
    s.scan("\"\\\xC3\xA9\"");  // a backslash pair with a high byte
    EXPECT_EQ(s.tokens(), (Tokens{"1002:\"\\\xC3\xA9\""}));
    // Letters are still "a-z" and "A-Z" only.
    s.scan("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(s.tokens(), Tokens{});
}

TEST(Scanner, ZeroIsTheEndOfTheInput)
{
    TestScanner s(R"($ANY : 1 = "$CHAR$" {"$CHAR$"}. $NOTX : 2 = "#x" {"#x"}. .)");
    ASSERT_TRUE(s.ok());
    s.scan("ab");
    EXPECT_EQ(s.tokens(), Tokens{"1:ab"});
    EXPECT_EQ(s.pos(), 2);
}

// ---- definitions --------------------------------------------------------------

TEST(Scanner, QuotedTextsOfDefinitions)
{
    struct Case {
        const char* definition;  // the token T
        const char* input;
        const char* expected;  // token text, or null for no token
    } cases[] = {
        {R"("\-")", "-x", "-"},
        {R"("a-c" {"a-c"})", "abcd", "abc"},
        {R"D("#)" {"#)"})D", "ab)c", "ab"},
        {R"("\"" {"#""} "\"")", "\"a b\"", "\"a b\""},
        {R"("\\")", "\\", "\\"},
        {R"("$CHAR$")", "\x01", nullptr},
        {R"("$CHAR$")", "\x7f", "\x7f"},
        {R"("left\-hand side")", "left-hand side", "left-hand side"},
        {R"("<\->")", "<->", "<->"},
        {R"("a-zA-Z")", "Q", nullptr},  // a range takes the first two characters only
        {R"("" "x")", "x", "x"},
        {R"(["a"] "b")", "b", "b"},
    };
    for (const Case& k : cases) {
        std::string text = std::string("$T : 1 = ") + k.definition + ". .";
        TestScanner s(text.c_str());
        ASSERT_TRUE(s.ok()) << text;
        s.scan(k.input);
        int n = s.nextToken();
        if (k.expected) {
            EXPECT_EQ(n, 1) << text;
            EXPECT_EQ(s.current(), k.expected) << text;
        } else {
            EXPECT_EQ(n, -1) << text;
        }
    }
}

TEST(Scanner, DefinitionTextSyntax)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"$A:1=\"a\"..", true},                       // no blanks needed
        {"$A : = \"a\". .", true},                    // no digits: number 0
        {".", true},                                  // no definitions at all
        {"$A : 1 = B. B = \"b\". .", true},           // used before defined
        {"$A : 1 = 9B. 9B = \"b\". .", true},         // a digit begins a first factor
        {"$A : 1 = \"a\" 9B. 9B = \"b\". .", false},  // but no further one
        {"$A : 1 = \"a\".", false},                   // the closing point is missing
        {"$A : 1 = \"a\"", false},
        {"$A 1 = \"a\". .", false},
        {"$A : 1 \"a\". .", false},
        {"$a : 1 = \"a\". .", false},  // names are capitals and digits
        {"%A = \"a\". .", false},
        {"$A : 1 = <1>. .", false},  // actions belong to grammars
        {"$A : 1 = (\"a\". .", false},
        {"$A : 1 = [\"a\". .", false},
        {"$A : 1 = {\"a\". .", false},
        {"$A : 1 = \"a\" | . .", false},
        {"$A : 1 = . .", false},
        {"$A : 1 = \"abc. .", false},  // ends inside the quotes
        {"$A : 1 = \"ab\\", false},
        {"$A : 1 = B. .", false},  // B is never defined
        {"$A : 1 = \"a\". $A : 2 = \"b\". .", false},  // defined twice
        {"$A : 1 = \"a\". A = \"b\". .", false},
        {"$A : 1 = \"-a\". .", false},  // a range needs two characters
        {"$A : 99999999999 = \"a\". .", false},
        {"$A : 1 = \"a\" ", false},
    };
    for (const Case& k : cases) {
        TestScanner s(k.text);
        EXPECT_EQ(s.ok(), k.ok) << k.text;
    }
}

TEST(Scanner, RepetitionsThatCanTurnWithoutReadingAreRefused)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"$A : 1 = {\"\"}. .", false},
        {"$A : 1 = {[\"a\"]}. .", false},
        {"$A : 1 = {{\"a\"}}. .", false},
        {"$A : 1 = {\"a\" | \"\"}. .", false},
        {"$A : 1 = \"x\" {B}. B = [\"b\"]. .", false},
        {"$A : 1 = {B}. B = C. C = {\"c\"}. .", false},
        {"$A : 1 = {B \"x\"}. B = [\"b\"]. .", true},
        {"$A : 1 = [{\"a\"}] \"b\". .", true},
        {"$A : 1 = {\"a\" [\"b\"]}. .", true},
        {"$A : 1 = {B}. B = \"b\" | C. C = \"c\". .", true},
    };
    for (const Case& k : cases) {
        TestScanner s(k.text);
        EXPECT_EQ(s.ok(), k.ok) << k.text;
    }
}

TEST(Scanner, AFailedInitLeavesNoDefinitionsAndInitRunsOnce)
{
    TestScanner bad("$A : 1 = \"a\". $B : 2 = C. .");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.definition("A"), nullptr);
    bad.scan("a");
    EXPECT_EQ(bad.nextToken(), -1);

    TestScanner good("$A : 1 = \"a\". .");
    EXPECT_FALSE(good.init("$B : 2 = \"b\". ."));
    good.scan("b a");
    EXPECT_EQ(good.tokens(), Tokens{});
    good.scan("a");
    EXPECT_EQ(good.tokens(), Tokens{"1:a"});
}

TEST(Scanner, TheFirstFactorDecidesAnAlternative)
{
    // Once A has read "a", its failure keeps the "a": the next alternative is
    // tried after it, and a literal failing later fails the whole definition.
    TestScanner s("$T : 1 = A | \"b\". $U : 2 = \"q\" \"r\" | \"qs\". A = \"a\" \"x\". .");
    ASSERT_TRUE(s.ok());
    s.scan("ab");
    EXPECT_EQ(s.tokens(), Tokens{"1:ab"});
    s.scan("qs");
    EXPECT_EQ(s.tokens(), Tokens{});
    s.scan("qr");
    EXPECT_EQ(s.tokens(), Tokens{"2:qr"});
}

// ---- expect and the history ------------------------------------------------

TEST(Scanner, ExpectAcceptsOnlyTheNamedToken)
{
    TestScanner s(zx::graphFileTokens);
    s.scan("vertex 12");
    EXPECT_EQ(s.expect("NUMBER"), 0);
    EXPECT_EQ(s.pos(), 0);
    EXPECT_EQ(s.tokenText(0), nullptr);
    EXPECT_EQ(s.expect("NOSUCHTOKEN"), 0);
    EXPECT_EQ(s.expect("CHARS"), 0);  // a helper is no token
    EXPECT_EQ(s.expect("LVERTEX"), 2);
    EXPECT_EQ(s.expect("NUMBER"), 1000);
    EXPECT_STREQ(s.tokenText(0), "12");
    EXPECT_STREQ(s.tokenText(1), "vertex");
    EXPECT_EQ(s.tokenText(2), nullptr);
    EXPECT_EQ(s.tokenText(-1), nullptr);
    s.clearHistory();
    EXPECT_EQ(s.tokenText(0), nullptr);
}

TEST(Scanner, ExpectSkipsCommentsAndKeepsThemSkipped)
{
    TestScanner s(zx::graphFileTokens);
    s.scan("% one\n  % two\nedge");
    EXPECT_EQ(s.nextToken(), 0);  // nextToken returns comments
    s.scan("% one\n  % two\nedge");
    EXPECT_EQ(s.expect("LVERTEX"), 0);
    EXPECT_EQ(s.pos(), 13);  // back to just after the comments
    EXPECT_EQ(s.expect("LEDGE"), 12);
    EXPECT_EQ(s.expect("COMMENT"), 0);  // a comment is never accepted
}

TEST(Scanner, ACommentThatReadsNothingEndsTheSearch)
{
    TestScanner s("$C : 0 = [\"%\"]. $A : 1 = \"a\". .");
    ASSERT_TRUE(s.ok());
    s.scan("  b");
    EXPECT_EQ(s.expect("A"), 0);
    EXPECT_EQ(s.pos(), 2);
    s.scan(" a");
    EXPECT_EQ(s.expect("A"), 0);  // the empty comment matches first, every time
}

namespace {

// Strips the quotes of strings, refuses identifiers "no".
class QuoteScanner : public TestScanner {
public:
    QuoteScanner() : TestScanner(zx::graphFileTokens) {}
    int onToken(int number) override
    {
        calls++;
        if (number == 1002) {
            std::string t = text.cstr();
            text.clear();
            text.append(t.c_str() + 1, static_cast<int>(t.size()) - 2);
        }
        if (number == 1001 && current() == "no")
            return 0;
        return number;
    }
    int calls = 0;
};

}  // namespace

TEST(Scanner, OnTokenRewritesAndMayRefuse)
{
    QuoteScanner s;
    s.scan("\"quoted\" no yes");
    EXPECT_EQ(s.expect("LLSTRING"), 1002);
    EXPECT_STREQ(s.tokenText(0), "quoted");
    EXPECT_EQ(s.expect("IDENTIFIER"), 0);  // refused, but consumed and recorded
    EXPECT_STREQ(s.tokenText(0), "no");
    EXPECT_EQ(s.expect("IDENTIFIER"), 1001);
    EXPECT_STREQ(s.tokenText(0), "yes");
    EXPECT_EQ(s.calls, 3);
}

TEST(Scanner, ModuleEditorStyleMatching)
{
    // A caller that walks the definitions itself, as a syntax colourer does.
    TestScanner s(zx::graphFileTokens);
    s.scan("  edge 7");
    s.skipBlanks();
    EXPECT_EQ(s.pos(), 2);
    TokenDefinition* number = s.definition("NUMBER");
    TokenDefinition* edge = s.definition("LEDGE");
    ASSERT_TRUE(number && edge);
    EXPECT_EQ(number->number, 1000);
    int matched = -1;
    s.matchDefinition(number, &matched);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(s.pos(), 2);
    s.matchDefinition(edge, &matched);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(s.current(), "edge");
    EXPECT_EQ(s.pos(), 6);
}

TEST(Scanner, NoInputMeansNoToken)
{
    TestScanner s(zx::graphFileTokens);
    s.setCache(nullptr);
    EXPECT_EQ(s.nextToken(), -1);
    EXPECT_EQ(s.expect("NUMBER"), 0);
    s.skipBlanks();
}

// ---- limits -----------------------------------------------------------------

TEST(Scanner, LongTokensGrowUpToTheCapAndFailBeyondIt)
{
    TestScanner s(zx::graphFileTokens);
    std::string id(TextBuffer::maxLength, 'a');
    s.scan(id + " 1");
    ASSERT_EQ(s.nextToken(), 1001);
    EXPECT_EQ(s.current().size(), id.size());
    EXPECT_EQ(s.nextToken(), 1000);

    // One more character: no token at all, not a cut-off one.
    s.scan(" " + id + "a");
    EXPECT_EQ(s.nextToken(), -1);
    EXPECT_EQ(s.pos(), 1);

    std::string quoted = "\"" + std::string(10000, 'x') + "\"";
    s.scan(quoted);
    EXPECT_EQ(s.expect("LLSTRING"), 1002);
    EXPECT_EQ(std::string(s.tokenText(0)), quoted);
}

TEST(Scanner, DeepRecursionFailsTheToken)
{
    TestScanner s("$P : 1 = \"(\" [P] \")\". $L : 2 = L \"x\". .");
    ASSERT_TRUE(s.ok());
    std::string shallow = std::string(100, '(') + std::string(100, ')');
    s.scan(shallow);
    EXPECT_EQ(s.nextToken(), 1);
    std::string deep = std::string(Scanner::maxDepth + 1, '(') + std::string(Scanner::maxDepth + 1, ')');
    s.scan(deep);
    EXPECT_EQ(s.nextToken(), -1);
    EXPECT_EQ(s.pos(), 0);
    s.scan("x");  // left recursion ends at the depth limit too
    EXPECT_EQ(s.nextToken(), -1);
}

TEST(Scanner, RunawayDefinitionsStopAtTheWorkLimit)
{
    // Each level walks the next one twice at the same place: 2^40 walks.
    std::string text = "$T : 1 = D0. ";
    for (int i = 0; i < 40; i++)
        text += "D" + std::to_string(i) + " = D" + std::to_string(i + 1) + " \"a\" | D" +
                std::to_string(i + 1) + " \"b\". ";
    text += "D40 = \"z\". .";
    TestScanner s(text.c_str());
    ASSERT_TRUE(s.ok());
    auto t0 = std::chrono::steady_clock::now();
    s.scan("y");
    EXPECT_EQ(s.nextToken(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}
