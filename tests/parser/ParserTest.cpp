/*
 * Exercises Parser, which walks input by a grammar text over a Scanner built from token
 * definitions. init builds both, and only once. parseString and parseFile call onAction with each
 * action number the walk reaches, and stop if an action returns 0. On a syntax error they report
 * the error position and a dump of a few characters before and after it. Return values, error
 * positions, dumps and recorded actions are checked for the graph-file and expression grammars,
 * for walk and grammar-syntax rules, and against the limits on depth, work and token length.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/expression/internal/ExprParser.h"
#include "foundation/parser/Parser.h"
#include "graph/internal/GraphFileFormat.h"
#include "tests/parser/TempFile.h"

namespace {

// The scanner of a reader: quoted strings lose their quotes.
class StripScanner : public Scanner {
public:
    int onToken(int number) override
    {
        // Token 1002 has its first and last characters dropped. For example, "\"a \\\" b\""
        // becomes a \" b, with the escape kept.
        if (number == 1002) {
            std::string t = text.cstr();
            text.clear();
            text.append(t.c_str() + 1, static_cast<int>(t.size()) - 2);
        }
        return number;
    }
};

// A reader written the way every reader of the system is: the scanner is a
// member, its address goes to the base, init runs in the constructor's body.
// It records the actions, the texts they read and the lines they were on.
class RecordingParser : public Parser {
public:
    // The base is built before m_scanner, so it only stores the address, and init waits for the
    // body, when the scanner exists.
    RecordingParser(const char* grammar, const char* tokens) : Parser(&m_scanner)
    {
        ok = init(grammar, tokens);
    }

    int onAction(int number) override
    {
        actions.push_back(number);
        texts.push_back(tokenText(0) ? tokenText(0) : "(none)");
        lines.push_back(getCache()->getLineNumber());
        // Returning 0 refuses the action and ends the parse. The default abortOn of -1 matches
        // none of the action numbers used here.
        return number == abortOn ? 0 : 1;
    }

    // parseFile on a temporary file holding content.
    bool parseContent(const std::string& content, int before = 6, int after = 16)
    {
        TempFile file(content);
        char buffer[256];
        // The 256-byte buffer receives the dump, and errorPos is written through the pointer.
        bool result = parseFile(file.path(), before, after, buffer, &errorPos);
        dump = buffer;
        return result;
    }

    bool ok = false;
    int abortOn = -1;
    // -99 starts errorPos at a value no parse reports, so an errorPos that was never written
    // stands out.
    int errorPos = -99;
    std::string dump;
    std::vector<int> actions;
    std::vector<std::string> texts;
    std::vector<int> lines;

private:
    StripScanner m_scanner;
};

class GraphParser : public RecordingParser {
public:
    GraphParser() : RecordingParser(zx::graphFileGrammar, zx::graphFileTokens) {}
};

// E matches the empty text anywhere, so it stands last.
const char* const tinyTokens = "$A : 1 = \"a\". $N : 3 = \"0-9\" {\"0-9\"}. $E : 2 = \"\". .";

}  // namespace

// ---- the worked examples -----------------------------------------------------

TEST(Parser, GraphFileExampleRunsItsActions)
{
    const char* input = "directed graph g { vertex 1 vertex 2 edge 1 -> 2 }";
    GraphParser p;
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.parseString(input));
    EXPECT_EQ(p.actions, (std::vector<int>{0, 1, 2, 2, 10}));
    EXPECT_EQ(p.texts[1], "g");  // action 1 reads the graph's name

    GraphParser f;
    EXPECT_TRUE(f.parseContent(input));
    EXPECT_EQ(f.actions, p.actions);
    // Success reports -1 and an empty dump.
    EXPECT_EQ(f.errorPos, -1);
    EXPECT_EQ(f.dump, "");
}

TEST(Parser, MissingVertexNumberStopsAtTheWord)
{
    GraphParser p;
    EXPECT_FALSE(p.parseContent("directed graph { vertex x }"));
    // 24 is the index of the "x". The dump keeps up to 6 characters before it ("ertex ") and up to
    // 16 from it, which here ends at " }".
    EXPECT_EQ(p.errorPos, 24);
    EXPECT_EQ(p.dump, "ertex x }");
    // Action 15 marks a vertex broken off after its keyword; this parser's
    // actions go on, and the walk fails where it stands.
    EXPECT_EQ(p.actions, (std::vector<int>{0, 15}));
}

TEST(Parser, ParseFileResults)
{
    struct Case {
        const char* grammar;
        std::string input;
        bool result;
        int errorPos;
        std::string dump;
    } cases[] = {
        {zx::graphFileGrammar, "", false, 0, ""},
        {zx::graphFileGrammar, "directed graph {} } stray words", true, -1, ""},
        {zx::graphFileGrammar, "directed graph\n{\n}\n\n", true, -1, ""},
        {"S = \"abc\" \"x\". #S", "abcdefghijklmnopqrstuvwxyz", false, 3, "abcdefghijklmnopqrs"},
        {"S = \"x\". #S", "0123456789", false, 0, "0123456789"},
        {"S = \"ab\" \"c\". #S", "ab   d", false, 5, "ab   d"},  // after the blanks
    };
    for (const Case& k : cases) {
        RecordingParser p(k.grammar, zx::graphFileTokens);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.parseContent(k.input), k.result) << k.input;
        EXPECT_EQ(p.errorPos, k.errorPos) << k.input;
        EXPECT_EQ(p.dump, k.dump) << k.input;
        // The same text in memory gives the same details.
        RecordingParser m(k.grammar, zx::graphFileTokens);
        // "junk" shows whether the dump was overwritten.
        char dump[64] = "junk";
        int errorPos = -99;
        EXPECT_EQ(m.parseString(k.input.c_str(), 6, 16, dump, &errorPos), k.result) << k.input;
        EXPECT_EQ(errorPos, k.errorPos) << k.input;
        EXPECT_EQ(std::string(dump), k.dump) << k.input;
    }
}

TEST(Parser, AFileThatCannotBeOpened)
{
    GraphParser p;
    TempFile file("");
    char dump[32] = "junk";
    int errorPos = -99;
    EXPECT_FALSE(p.parseFile(file.missing().c_str(), 6, 16, dump, &errorPos));
    // A file that cannot be opened gives position 0 and an empty dump. The shorter overload and
    // parseString(nullptr) fail too.
    EXPECT_EQ(errorPos, 0);
    EXPECT_STREQ(dump, "");
    errorPos = -99;
    EXPECT_FALSE(p.parseFile(file.directory(), 6, 16, dump, &errorPos));
    EXPECT_EQ(errorPos, 0);
    EXPECT_STREQ(dump, "");
    EXPECT_FALSE(p.parseFile(file.missing().c_str()));
    EXPECT_FALSE(p.parseString(nullptr));
}

TEST(Parser, AnActionThatRefusesEndsTheParse)
{
    GraphParser p;
    p.abortOn = 2;
    EXPECT_FALSE(p.parseContent("directed graph g { vertex 1 vertex 2 }"));
    // A refused action is not a syntax error: it gives -1 and no dump, and no actions run after
    // the refusing one.
    EXPECT_EQ(p.errorPos, -1);
    EXPECT_EQ(p.dump, "");
    EXPECT_EQ(p.actions, (std::vector<int>{0, 1, 2}));
    p.actions.clear();
    EXPECT_FALSE(p.parseString("directed graph g { vertex 1 vertex 2 }"));
    EXPECT_EQ(p.actions, (std::vector<int>{0, 1, 2}));
    int errorPos = -99;
    // A null dump buffer is accepted.
    EXPECT_FALSE(p.parseString("directed graph g { vertex 1 vertex 2 }", 6, 16, nullptr, &errorPos));
    EXPECT_EQ(errorPos, -1);
}

TEST(Parser, ActionsReadTokensAsTheScannerLeftThem)
{
    GraphParser p;
    EXPECT_TRUE(p.parseString("directed graph G1 { vertex 3 { label Start string s = \"a \\\" b\" } }"));
    EXPECT_EQ(p.actions, (std::vector<int>{0, 1, 2, 11, 6}));
    // Each text is the latest token when the action ran. The string keeps its backslash escape and
    // loses its quotes through StripScanner.
    EXPECT_EQ(p.texts, (std::vector<std::string>{"directed graph", "G1", "3", "Start", "a \\\" b"}));
}

TEST(Parser, LinesInsideActionsAndAfterAParse)
{
    GraphParser p;
    EXPECT_TRUE(p.parseContent("directed graph\r\n{\n  vertex 1\n\n  vertex 2 }"));
    // Blanks are skipped before an action too: each line is that of the
    // next non-blank character.
    EXPECT_EQ(p.lines, (std::vector<int>{2, 5, 5}));
    EXPECT_EQ(p.getCache()->getLineNumber(), 1);
}

TEST(Parser, ParseStringKeepsTheHistoryParseFileEmptiesIt)
{
    GraphParser p;
    EXPECT_TRUE(p.parseString("directed graph { vertex 7 }"));
    EXPECT_STREQ(p.tokenText(0), "7");
    EXPECT_STREQ(p.tokenText(1), "vertex");
    EXPECT_TRUE(p.parseContent("directed graph { vertex 7 }"));
    // parseFile leaves no token history behind, while parseString kept "7" and "vertex".
    EXPECT_EQ(p.tokenText(0), nullptr);
}

TEST(Parser, CommentsAreSkippedOnlyWhereATokenIsTried)
{
    GraphParser p;
    EXPECT_FALSE(p.parseContent("directed graph g % c\n{ }"));
    // The parse fails at 17, the '%' after the graph's name: that comment is not skipped, while
    // those in the second input are.
    EXPECT_EQ(p.errorPos, 17);
    EXPECT_TRUE(p.parseContent("% header\ndirected graph g { vertex 1 % c\n }"));
}

TEST(Parser, HighBytesReadThroughCommentsAndStrings)
{
    GraphParser p;
    EXPECT_TRUE(p.parseString("% Gr\xC3\xBC\xC3\x9F" "e\ndirected graph { vertex 1 { string s = \"\xE2\x82\xAC\" } }"));
    EXPECT_EQ(p.texts.back(), "\xE2\x82\xAC");
}

// ---- the walk ---------------------------------------------------------------

TEST(Parser, WalkRules)
{
    // A grammar ends with "." and then starts at its last rule, or with "#Name" to choose the
    // start rule. The tokens are tinyTokens: $A, $N and $E.
    struct Case {
        const char* grammar;
        const char* input;
        bool result;
        std::vector<int> actions;
    } cases[] = {
        // An action first in the start rule sees 0 and leads out by its alt.
        {"S = <1> \"a\" | \"b\". .", "a", false, {1}},
        {"S = <1> \"a\" | \"b\". .", "b", true, {1}},
        // A rule that fails after matching keeps its input and its actions.
        {"S = A | \"c\". A = \"a\" <1> \"b\". #S", "ac", true, {1}},
        // Only the first element of an alternative decides.
        {"S = \"a\" \"b\" | \"a\" \"c\". .", "ac", false, {}},
        {"S = {\"a\" <1>} \"b\" <2>. .", " a a\ta\nb", true, {1, 1, 1, 2}},
        {"S = [\"x\"] <1>. .", "y", true, {1}},
        {"S = \"say \"\"hi\"\"\". .", "say \"hi\"", true, {}},
        {"S = \"a b\". .", "a  b", false, {}},  // blanks inside a literal are literal
        {"A = \"a\". B = \"b\". .", "b", true, {}},  // the last rule is the start rule
        {"A = \"a\". B = \"b\". .", "a", false, {}},
        {"A = \"a\". B = \"b\". #A.. anything at all", "a", true, {}},
        {"S = $NOPE | \"x\". .", "x", true, {}},  // an unknown token never matches
        {"S = $A $N <1>. .", "a 42", true, {1}},
        {"S = R2D2. R2D2 = \"r\". .", "r", true, {}},
        {"S = \"\" <1>. .", "", true, {1}},
    };
    for (const Case& k : cases) {
        RecordingParser p(k.grammar, tinyTokens);
        ASSERT_TRUE(p.ok) << k.grammar;
        EXPECT_EQ(p.parseString(k.input), k.result) << k.grammar << " on " << k.input;
        EXPECT_EQ(p.actions, k.actions) << k.grammar << " on " << k.input;
    }
}

TEST(Parser, GrammarTextSyntax)
{
    struct Case {
        const char* grammar;
        bool ok;
    } cases[] = {
        {"S = \"a\". .", true},
        {"S=\"a\".#S", true},
        {"S = <1>. .", true},
        {"S = < 12 >. .", true},
        {".", false},             // no rule at all
        {"S = \"a\".", false},     // no end
        {"S = \"a\" .#", false},   // "#" without a name
        {"S = \"a\". # S", false},
        {"S = \"a\". #T", false},  // the start rule is never defined
        {"S = T. .", false},
        {"S = \"a\". S = \"b\". .", false},
        {"S \"a\". .", false},
        {"S = \"a\" .. extra", true},
        {"S = \"a\" %. .", false},
        {"S = (\"a\". .", false},
        {"S = [\"a\". .", false},
        {"S = {\"a\". .", false},
        {"S = \"a. .", false},
        {"S = <12. .", false},
        {"S = <>. .", false},
        {"S = <99999999999>. .", false},
        {"S = $. .", false},
        {"S = \"a\" | . .", false},
        {"s = \"a\". .", false},
        {"S = \"a\" 9. .", false},
        // Repetitions that could turn without reading.
        {"S = {\"\"}. .", false},
        {"S = {<1>}. .", false},
        {"S = {[\"a\"]}. .", false},
        {"S = {$E}. .", false},  // E matches the empty text
        {"S = {A}. A = [$A]. .", false},
        {"S = \"x\" {<1> | \"a\"}. .", false},
        {"S = {$A <1>}. .", true},
        {"S = [{$A}] \"x\". .", true},
    };
    // A repetition is refused if its body can succeed without reading, since it could turn
    // forever. "{$A <1>}" is accepted because $A must read.
    for (const Case& k : cases) {
        RecordingParser p(k.grammar, tinyTokens);
        EXPECT_EQ(p.ok, k.ok) << k.grammar;
    }
}

TEST(Parser, InitFailuresAndItsOnce)
{
    // A broken token definition fails init. Every parse then fails, and parseFile still reports
    // position 0 and an empty dump.
    RecordingParser badTokens("S = \"a\". .", "$A : 1 = B. .");
    EXPECT_FALSE(badTokens.ok);
    EXPECT_FALSE(badTokens.parseString("a"));
    int errorPos = -99;
    char dump[8] = "junk";
    EXPECT_FALSE(badTokens.parseFile("/nonexistent/x", 1, 1, dump, &errorPos));
    EXPECT_EQ(errorPos, 0);
    EXPECT_STREQ(dump, "");

    RecordingParser p("S = \"a\". .", tinyTokens);
    ASSERT_TRUE(p.ok);
    // A second init is refused, and the first grammar stays in force.
    EXPECT_FALSE(p.init("S = \"b\". .", tinyTokens));
    EXPECT_TRUE(p.parseString("a"));

    // Without a scanner, init fails and there is no token text.
    Parser none(nullptr);
    EXPECT_FALSE(none.init("S = \"a\". .", tinyTokens));
    EXPECT_FALSE(none.parseString("a"));
    EXPECT_EQ(none.tokenText(0), nullptr);
}

// ---- limits -----------------------------------------------------------------

TEST(Parser, NestingBeyondTheDepthLimitFailsTheParse)
{
    RecordingParser p("P = \"(\" [P] \")\" <1>. .", tinyTokens);
    ASSERT_TRUE(p.ok);
    // 300 nested pairs stay within the depth limit. One action runs per closing ")".
    std::string ok = std::string(300, '(') + std::string(300, ')');
    EXPECT_TRUE(p.parseString(ok.c_str()));
    EXPECT_EQ(p.actions.size(), 300u);

    for (int n : {Parser::maxDepth + 100, 1000000}) {
        p.actions.clear();
        std::string deep = std::string(n, '(') + std::string(n, ')');
        EXPECT_FALSE(p.parseContent(deep));
        // Each level reads one '(', so the walk stops at index maxDepth. The dump is 6 characters
        // before plus 16 from there, 22 '(' in all. No action runs, because actions follow the
        // ")".
        EXPECT_EQ(p.errorPos, Parser::maxDepth);  // where the walk stopped
        EXPECT_EQ(p.dump, std::string(22, '('));
        EXPECT_TRUE(p.actions.empty());
    }

    // Left recursion fails instead of looping.
    RecordingParser left("A = A \"x\" | \"y\". .", tinyTokens);
    ASSERT_TRUE(left.ok);
    EXPECT_FALSE(left.parseString("yx"));
}

TEST(Parser, RunawayGrammarsStopAtTheWorkLimit)
{
    // Each level walks the next one twice at the same place: 2^40 walks.
    std::string grammar;
    // Both alternatives of each level start with the next level. "y" never matches R40's $A, so
    // every level tries both; only the work limit stops the parse at position 0, within 5 seconds.
    for (int i = 0; i < 40; i++)
        grammar += "R" + std::to_string(i) + " = R" + std::to_string(i + 1) + " \"a\" | R" +
                   std::to_string(i + 1) + " \"b\". ";
    grammar += "R40 = $A. #R0";
    RecordingParser p(grammar.c_str(), tinyTokens);
    ASSERT_TRUE(p.ok);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.parseContent("y"));
    EXPECT_EQ(p.errorPos, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(Parser, TokensOverTheCapAreSyntaxErrorsNotCut)
{
    GraphParser p;
    std::string head = "directed graph { vertex 1 { string s = ";
    // 20000 characters are under the cap and are read whole.
    std::string longText(20000, 'x');
    EXPECT_TRUE(p.parseString((head + "\"" + longText + "\" } }").c_str()));
    EXPECT_EQ(p.texts.back(), longText);

    std::string tooLong(TextBuffer::maxLength, 'x');  // with its quotes, 2 over the cap
    EXPECT_FALSE(p.parseContent(head + "\"" + tooLong + "\" } }"));
    // The error is at the opening quote, right after head.
    EXPECT_EQ(p.errorPos, static_cast<int>(head.size()));
}

TEST(Parser, LongOrdinaryInputsStayWithinTheLimits)
{
    std::string sum = "a";
    // 20000 terms: two of every three are " + b1" and every third is " * (c - 2.5)". The 150
    // conditionals nest to the right.
    for (int i = 0; i < 20000; i++)
        sum += i % 3 ? " + b1" : " * (c - 2.5)";
    std::string conditional = "x";
    for (int i = 0; i < 150; i++)
        conditional += " ? p == q : y";
    for (const std::string& input : {sum, conditional}) {
        RecordingParser p(ExprParser::grammar(), ExprParser::tokenDefinitions());
        EXPECT_TRUE(p.parseString(input.c_str())) << input.substr(0, 40);
    }

    std::string graph = "directed graph {";
    // 5000 vertices with properties, followed by 4999 edges chaining them.
    for (int i = 0; i < 5000; i++)
        graph += " vertex " + std::to_string(i) + " { label l integer n = 1 vector v = (1 2 3) }";
    for (int i = 1; i < 5000; i++)
        graph += " edge " + std::to_string(i - 1) + " -> " + std::to_string(i);
    GraphParser p;
    EXPECT_TRUE(p.parseString((graph + " }").c_str()));
}

TEST(Parser, ExpressionGrammar)
{
    struct Case {
        const char* input;
        bool result;
    } cases[] = {
        {"1 + 2 * 3", true},      {"a ? b : c ? d : e", true}, {"-(a+b)", true},
        {"!(p && q) || r", true}, {"$(lib.fn)(1, x)", true},    {"x.label <= 2.5", true},
        {"- -a", false},          {"(a", false},                {")", false},
        {"", false},              {"1 2", true},                {".5", false},
    };
    for (const Case& k : cases) {
        RecordingParser p(ExprParser::grammar(), ExprParser::tokenDefinitions());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.parseString(k.input), k.result) << k.input;
    }
}
