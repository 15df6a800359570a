#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/parser/ReadWatch.h"
#include "foundation/parser/TextBuffer.h"
#include "graph/DirectedGraph.h"
#include "graph/ReplacingFile.h"
#include "graph/internal/AttributeText.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/GraphScanner.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/Watchdog.h"

using zxtest::ConsoleCapture;
using zxtest::graphIsSound;
using zxtest::Lines;
using zxtest::operator+;
using zxtest::markedError;
using zxtest::MarkedError;
using zxtest::readFile;
using zxtest::report;
using zxtest::sameGraph;
using zxtest::TempDir;

namespace {

Vector<double> vec(std::initializer_list<double> xs)
{
    Vector<double> v(static_cast<int>(xs.size()));
    int i = 0;
    for (double x : xs)
        v[i++] = x;
    return v;
}

template <class K>
K* attr(AttributedObject* x, const char* name)
{
    return dynamic_cast<K*>(x->findAttribute(name));
}

}  // namespace

// ---- texts and scanner ----------------------------------------------------------------

namespace {

// The text without blanks, tabs and line ends, which do not matter between
// definitions.
std::string squeezed(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n')
            r += c;
    return r;
}

}  // namespace

TEST(GraphFile, ReaderTextsAreTheFormatWithTheWildcardLabel)
{
    // The token of the label "*" is one of the pieces the rule reader shares,
    // and the label rule takes it beside an identifier (or ends the parse).
    EXPECT_NE(squeezed(zx::graphFileGrammar).find("LABEL=$LLABEL(($IDENTIFIER|$WILDCARD)<11>|<15>)."),
              std::string::npos);
    EXPECT_EQ(squeezed(zx::graphFileTokens),
              squeezed(std::string(zx::graphCommentToken) + "$LGRAPH:1=\"directedgraph\"." + zx::graphAttributeTokens
                       + zx::graphEdgeTokens + "$WILDCARD:24=\"*\"." + zx::graphValueTokens + "."));
}

TEST(GraphFile, ScannerTakesTheFramesOff)
{
    GraphScanner scanner;
    ASSERT_TRUE(scanner.init("$EXPRESSION : 23 = \"[\" {\"#]\"} \"]\".\n"
                             "$LLSTRING : 1002 = \"\\\"\" {(INTERNAL | \"#\"\")} \"\\\"\".\n"
                             "$INTERNAL : 1003 = \"\\\\\" \"$CHAR$\".\n"
                             "$WORD : 5 = \"a-z\" {\"a-z\"}.\n.\n"));
    Cache input(64);
    ASSERT_TRUE(input.setString("[v.n + 1] \"say \\\"hi\\\"\" word"));
    scanner.setCache(&input);
    EXPECT_EQ(scanner.expect("EXPRESSION"), 23);
    EXPECT_EQ(scanner.expect("LLSTRING"), 1002);
    EXPECT_EQ(scanner.expect("WORD"), 5);
    EXPECT_STREQ(scanner.tokenText(2), "v.n + 1");
    EXPECT_STREQ(scanner.tokenText(1), "say \\\"hi\\\"");  // nothing inside is decoded
    EXPECT_STREQ(scanner.tokenText(0), "word");
    input.clearString();
}

namespace {

// A graph-file scanner that shows the token being recognised; by hand or by
// walking its definitions.
class OpenScanner : public GraphScanner {
public:
    explicit OpenScanner(bool byHand)
    {
        EXPECT_TRUE(init(zx::graphFileTokens));
        if (byHand) {
            EXPECT_TRUE(recogniseGraphFileTokens(zx::graphFileTokens));
        }
    }
    std::string current() const { return std::string(text.cstr(), static_cast<std::size_t>(text.length())); }
};

// Every token both scanners find in input, with its number, text and end, and
// where they find none: one character is skipped there.
std::string tokensOf(const std::string& input, bool byHand)
{
    OpenScanner scanner(byHand);
    Cache cache(64);
    EXPECT_TRUE(cache.setString(input.c_str()));
    scanner.setCache(&cache);
    std::string seen;
    while (cache.getPos() < static_cast<int>(input.size())) {
        int n = scanner.nextToken();
        seen += std::to_string(n) + "@" + std::to_string(cache.getPos()) + ":" + scanner.current() + "|";
        if (n < 0)
            cache.setPos(cache.getPos() + 1);
    }
    cache.clearString();
    return seen;
}

// Texts where the scanners could differ: the tokens' edges, fixed and random.
std::vector<std::string> scannerInputs()
{
    std::vector<std::string> inputs = {
        "directed graph G\n{ vertex 1 { label a integer n = -3 real r = 2.50 } edge 1 -> 2 { label * } }",
        "directed graphs directed  graph directedgraph vertexA vectorx labels realm truefalse edge_1",
        "5. 5.x 1.5.3 -x - -> --> -7 007 3.25e3 .5 1..2 -.5 2147483648",
        "\"plain\" \"esc \\\" q\" \"tab\\\tx\" \"nl\\\ny\" \"open \\",
        "\"multi\nline\" \"\" \\a \\\t \\ % comment\twith tab\n%\x80\xff\n\x80 x",
        "{}=()*_a a_1 A9_ \x7f~ % end",
        "vertex 1 \"never closed",
        "\"ends in a backslash\\",
    };
    // Random texts from the pieces where the two could differ.
    const char* pieces[] = {"vertex", "vector", "v", "label", "l", "-", ">", "->", "1", "0", ".", "\"", "\\", "%",
                            "\t", "\n", "\r", " ", "a", "Z", "_", "*", "{", "=", "\x1f", "\x80", "directed", " graph",
                            "true", "tru", "e", "boolean", "integer", "real", "string", "edge"};
    std::uint32_t seed = 12345;
    for (int i = 0; i < 400; i++) {
        std::string text;
        for (int k = 0; k < 40; k++) {
            seed = seed * 1664525u + 1013904223u;
            text += pieces[(seed >> 8) % std::size(pieces)];
        }
        inputs.push_back(text);
    }
    return inputs;
}

// The tokens readToken() gives, read from a file in blocks of blockSize
// characters, in the format of tokensOf().
std::string tokensRead(Cache& cache, bool byHand)
{
    OpenScanner scanner(byHand);
    scanner.setCache(&cache);
    std::string seen;
    while (!cache.eof()) {
        const char* text = nullptr;
        int n = scanner.readToken(&text);
        seen += std::to_string(n) + "@" + std::to_string(cache.getPos()) + ":" + text + "|";
        if (n < 0)
            cache.setPos(cache.getPos() + 1);
    }
    return seen;
}

std::string tokensReadFrom(const std::string& file, int blockSize, bool byHand)
{
    Cache cache(blockSize);
    EXPECT_TRUE(cache.open(file.c_str()));
    std::string seen = tokensRead(cache, byHand);
    cache.close();
    return seen;
}

// The same, each token taken in place where peekToken() says the block
// decides it (as the quick reader takes it), else read by readToken().
std::string tokensPeeked(Cache& cache)
{
    OpenScanner scanner(true);
    scanner.setCache(&cache);
    std::string seen;
    while (!cache.eof()) {
        int count = 0, blanks = -1, length = -1;
        const char* p = cache.buffered(&count);
        int n = p ? GraphScanner::peekToken(p, count, &blanks, &length) : GraphScanner::undecided;
        std::string text;
        if (n != GraphScanner::undecided) {
            EXPECT_TRUE(blanks >= 0 && length >= 0 && blanks + length <= count);
            text.assign(p + blanks, static_cast<std::size_t>(length));
            cache.setPos(cache.getPos() + blanks + length);
        } else {
            const char* read = nullptr;
            n = scanner.readToken(&read);
            text = read;
        }
        seen += std::to_string(n) + "@" + std::to_string(cache.getPos()) + ":" + text + "|";
        if (n < 0)
            cache.setPos(cache.getPos() + 1);
    }
    return seen;
}

std::string tokensPeekedFrom(const std::string& file, int blockSize)
{
    Cache cache(blockSize);
    EXPECT_TRUE(cache.open(file.c_str()));
    std::string seen = tokensPeeked(cache);
    cache.close();
    return seen;
}

// The tokens of a text in memory, read (by hand or not) or peeked.
std::string tokensIn(const std::string& input, bool byHand, bool peeked)
{
    Cache cache(64);
    EXPECT_TRUE(cache.setString(input.c_str()));
    std::string seen = peeked ? tokensPeeked(cache) : tokensRead(cache, byHand);
    cache.clearString();
    return seen;
}

}  // namespace

TEST(GraphFile, ScannerByHandFindsWhatTheDefinitionsFind)
{
    std::vector<std::string> inputs = scannerInputs();
    // Tokens at the length limit and one character beyond it.
    for (int extra : {0, 1}) {
        std::size_t n = static_cast<std::size_t>(TextBuffer::maxLength) + static_cast<std::size_t>(extra);
        inputs.push_back(std::string(n, 'w') + " x");
        inputs.push_back(std::string(n, '7') + " x");
        inputs.push_back("%" + std::string(n - 1, 'c') + "\n x");
        inputs.push_back("\"" + std::string(n - 2, 's') + "\" x");
        inputs.push_back("1." + std::string(n - 2, '5') + " x");
    }
    for (const std::string& input : inputs) {
        EXPECT_EQ(tokensOf(input, true), tokensOf(input, false)) << input.substr(0, 200);
        EXPECT_EQ(tokensIn(input, true, true), tokensIn(input, false, false)) << "peeked: " << input.substr(0, 200);
    }
}

// The reader takes tokens that lie whole in the block read last straight from
// it: read from files in blocks so small that tokens keep ending at and
// crossing the blocks' edges, it finds what the definitions find.
TEST(GraphFile, ScannerByHandFindsWhatTheDefinitionsFindAcrossReadBlocks)
{
    TempDir dir;
    std::vector<std::string> inputs = scannerInputs();
    inputs.push_back("directed graph\n{\n\tvertex 12 { label ab integer n = -345 real r = 6.75 }\n\tedge 12 -> 12\n}\n");
    for (std::size_t i = 0; i < inputs.size(); i++) {
        if (inputs[i].find('\0') != std::string::npos)
            continue;
        std::string file = dir.write("t.dg", inputs[i]);
        std::string walked = tokensReadFrom(file, 1 << 16, false);
        for (int block : {1, 2, 3, 5, 8, 13}) {
            ASSERT_EQ(tokensReadFrom(file, block, true), walked) << "block " << block << ": " << inputs[i].substr(0, 200);
            ASSERT_EQ(tokensPeekedFrom(file, block), walked) << "peeked, block " << block << ": " << inputs[i].substr(0, 200);
        }
        ASSERT_EQ(tokensPeekedFrom(file, 1 << 16), walked) << "peeked: " << inputs[i].substr(0, 200);
    }
}

TEST(GraphFile, ScannerByHandCountsAgainstTheWorkLimit)
{
    // A reader that keeps going back over the same token runs into the work
    // limit as it does when the definitions are walked.
    for (bool byHand : {true, false}) {
        OpenScanner scanner(byHand);
        Cache cache(64);
        ASSERT_TRUE(cache.setString("vertex 1"));
        scanner.setCache(&cache);
        int tries = 0;
        while (tries < 1000000 && scanner.nextToken() == zx::tokVertex) {
            cache.setPos(0);
            tries++;
        }
        EXPECT_LT(tries, 1000000) << byHand;
        EXPECT_GT(tries, 1000) << byHand;
        cache.clearString();
    }
}

TEST(GraphFile, ScannerByHandOnlyForTheGraphFileTokens)
{
    GraphScanner other;
    ASSERT_TRUE(other.init("$WORD : 5 = \"a-z\" {\"a-z\"}.\n.\n"));
    EXPECT_FALSE(other.recogniseGraphFileTokens("$WORD : 5 = \"a-z\" {\"a-z\"}.\n.\n"));
    GraphScanner uninitialised;
    EXPECT_FALSE(uninitialised.recogniseGraphFileTokens(zx::graphFileTokens));
}

// ---- the writer ---------------------------------------------------------------------

TEST(GraphFile, WriterLayout)
{
    DirectedGraph g;
    DirectedGraphVertex* a = g.addVertex();
    DirectedGraphVertex* b = g.addVertex();
    a->setLabel("Start");
    a->addAttribute(new IntegerAttribute("n", -3));
    a->addAttribute(new RealAttribute("w", 2.5));
    a->addAttribute(new BooleanAttribute("b", 1));
    a->addAttribute(new StringAttribute("s", "a \\\" b"));
    a->addAttribute(new VectorAttribute("p", vec({1, 0.1, -2})));
    b->addAttribute(new IntegerAttribute("__link__", 17));
    b->addAttribute(new BooleanAttribute("bb", 2));
    g.addEdge(a, b);
    DirectedGraphEdge* back = g.addEdge(b, a);
    back->setLabel("next");
    back->addAttribute(new RealAttribute("r", 1e6));
    g.addEdge(b, b)->addAttribute(new IntegerAttribute("__link__", 4));

    TempDir dir;
    ASSERT_EQ(g.write(dir.path("g.dg").c_str()), 1);
    EXPECT_EQ(readFile(dir.path("g.dg")),
              "directed graph\n"
              "{\n"
              "\n"
              "\tvertex 1 {\n"
              "\t\tlabel Start\n"
              "\t\tinteger n = -3\n"
              "\t\treal w = 2.5\n"
              "\t\tboolean b = true\n"
              "\t\tstring s = \"a \\\" b\"\n"
              "\t\tvector p = (1 0.1 -2)\n"
              "\t}\n"
              "\n"
              "\tvertex 2 {\n"
              "\t\tboolean bb = false\n"
              "\t}\n"
              "\n"
              "\n"
              "\tedge 1 -> 2\n"
              "\n"
              "\tedge 2 -> 1\n"
              "\t{\n"
              "\t\tlabel next\n"
              "\t\treal r = 1000000\n"
              "\t}\n"
              "\n"
              "\tedge 2 -> 2\n"
              "\t{\n"
              "\t}\n"
              "}\n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"g.dg"}));
}

TEST(GraphFile, EmptyGraphLayout)
{
    DirectedGraph g;
    TempDir dir;
    ASSERT_EQ(g.write(dir.path("e.dg").c_str()), 1);
    EXPECT_EQ(readFile(dir.path("e.dg")), "directed graph\n{\n\n}\n");
}

TEST(GraphFile, RealsInShortestFixedNotation)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1e6, "1000000"},
        {1e-5, "0.00001"},
        {123456789.125, "123456789.125"},
        {1.0 / 3, "0.3333333333333333"},
        {3.14159265358979, "3.14159265358979"},
        {1e22, "10000000000000000000000"},
    };
    for (const Case& c : cases) {
        String s;
        ASSERT_TRUE(zx::formatReal(c.value, &s));
        EXPECT_EQ(std::string(s.cstr()), c.text);
        double back;
        ASSERT_TRUE(zx::parseReal(s.cstr(), &back));
        EXPECT_EQ(back, c.value);
    }
    for (double extreme : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min()}) {
        String s;
        ASSERT_TRUE(zx::formatReal(extreme, &s));
        EXPECT_EQ(s.find('e', 0), -1);
        double back;
        ASSERT_TRUE(zx::parseReal(s.cstr(), &back));
        EXPECT_EQ(back, extreme);
    }
    String s;
    EXPECT_FALSE(zx::formatReal(std::numeric_limits<double>::infinity(), &s));
    EXPECT_FALSE(zx::formatReal(std::nan(""), &s));
}

TEST(GraphFile, NumberTokens)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case ints[] = {
        {"12", true, 12},         {"-3.7", true, -3},       {"-0.5", true, 0},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
        {"99999999999999999999", false, 0}, {"0000000000000000000000000042", true, 42}, {"1.", false, 0},
        {"", false, 0},           {"x", false, 0},
    };
    for (const Case& c : ints) {
        std::int32_t v = 0;
        EXPECT_EQ(zx::parseInteger(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double d;
    EXPECT_TRUE(zx::parseReal("-3.7", &d));
    EXPECT_EQ(d, -3.7);
    EXPECT_FALSE(zx::parseReal(std::string(400, '9').c_str(), &d));
    EXPECT_FALSE(zx::parseReal(("0." + std::string(400, '0') + "1").c_str(), &d));
    EXPECT_FALSE(zx::parseReal("1e5", &d));
}

TEST(GraphFile, ReadableNamesAndStrings)
{
    for (const char* ok : {"a", "Start", "x_1", "directed", "vert", "Label", "Edges_"})
        EXPECT_TRUE(zx::isReadableName(ok)) << ok;
    for (const char* bad : {"", "*", "1a", "_x", "a b", "a-b", "vertexA", "label2", "realValue", "trueish",
                            "falsehood", "stringy", "integers", "booleans", "vectors", "edge", "\xC3\xA4"})
        EXPECT_FALSE(zx::isReadableName(bad)) << bad;
    EXPECT_TRUE(zx::isReadableLabel("*"));
    EXPECT_FALSE(zx::isReadableLabel("**"));
    for (const char* ok : {"", "plain", "a \\\" b", "\\\\", "tab\\\tafter", "new\nline", "\\x"})
        EXPECT_TRUE(zx::isWritableString(ok)) << ok;
    for (const char* bad : {"\"", "a\"b", "ends in \\", "\\\\\\"})
        EXPECT_FALSE(zx::isWritableString(bad)) << bad;
}

// ---- the reader ---------------------------------------------------------------------

TEST(GraphFile, ReadsWhatTheFormatAllows)
{
    TempDir dir;
    DirectedGraph g;

    ASSERT_TRUE(g.load(dir.write("a.dg", "directed graph {}").c_str()));
    EXPECT_EQ(g.isEmpty(), 1);
    ASSERT_TRUE(g.load(dir.write("b.dg", "% header\ndirected graph Named\n{\n}\nanything after the graph").c_str()));
    EXPECT_EQ(g.isEmpty(), 1);

    ASSERT_TRUE(g.load(dir.write("c.dg", "directed graph { vertex 5 vertex 7 edge 5 -> 7 }").c_str()));
    ASSERT_EQ(g.vertexCount(), 2);
    ASSERT_EQ(g.edgeCount(), 1);
    EXPECT_EQ((*g.getEdges()->first())->getSource(), g.vertexAt(0));
    EXPECT_EQ((*g.getEdges()->first())->getTarget(), g.vertexAt(1));
    EXPECT_TRUE(g.vertexAt(0)->getAttributes()->isEmpty());
    EXPECT_TRUE(graphIsSound(g));

    ASSERT_TRUE(g.load(dir.write("d.dg",
                                 "directed graph {\n"
                                 "  vertex 1 { label * integer n = -3.7 real r = 2 string s = \"a\\\"b\"\n"
                                 "             boolean t = true boolean f = false vector v = (1 -2.5 0) }\n"
                                 "  vertex 1 { label second integer n = 1 integer n = 2 }\n"
                                 "  edge 1 -> 1 { label loop }\n"
                                 "}\n")
                           .c_str()));
    DirectedGraphVertex* v = g.vertexAt(0);
    EXPECT_EQ(v->getLabel(), String("*"));
    EXPECT_EQ(attr<IntegerAttribute>(v, "n")->getValue(), -3);
    EXPECT_EQ(attr<RealAttribute>(v, "r")->getValue(), 2.0);
    EXPECT_EQ(attr<StringAttribute>(v, "s")->getValue(), String("a\\\"b"));
    EXPECT_EQ(attr<BooleanAttribute>(v, "t")->getValue(), 1);
    EXPECT_EQ(attr<BooleanAttribute>(v, "f")->getValue(), 0);
    EXPECT_TRUE(attr<VectorAttribute>(v, "v")->getValue() == vec({1, -2.5, 0}));
    // The first attribute of a name stays; edges naming a doubled number take
    // the first vertex.
    EXPECT_EQ(attr<IntegerAttribute>(g.vertexAt(1), "n")->getValue(), 1);
    EXPECT_EQ(g.vertexAt(1)->getAttributes()->count(), 1);
    EXPECT_EQ((*g.getEdges()->first())->getSource(), v);
    EXPECT_EQ((*g.getEdges()->first())->getLabel(), String("loop"));
    EXPECT_TRUE(graphIsSound(g));

    // A comment ends at a tab: the rest of its line is read as tokens.
    ASSERT_TRUE(g.load(dir.write("e.dg", "% note\tdirected graph { vertex 3 }").c_str()));
    EXPECT_EQ(g.vertexCount(), 1);
}

// A graph of thousands of different short labels takes all the room there
// is for shared labels; its attribute names are still shared texts (one copy
// for all, where a copy each would cost a heap block per attribute), and the
// labels past that room keep their texts. In a child process: the shared
// texts live as long as the process.
TEST(GraphFile, ManyLabelsLeaveTheAttributeNamesShared)
{
    TempDir dir;
    std::string text = "directed graph {\n";
    constexpr int vertices = 5000;
    for (int i = 0; i < vertices; i++)
        text += "vertex " + std::to_string(i) + " { label v" + std::to_string(i) +
                " vector position = (1 2 3) string representation = \"sphere\" }\n";
    text += "}\n";
    const std::string file = dir.write("labels.dg", text);
    EXPECT_EXIT(
        {
            DirectedGraph g;
            bool sound = g.load(file.c_str()) && g.vertexCount() == vertices;
            const char* name = nullptr;
            for (int i = 0; sound && i < vertices; i++) {
                const DirectedGraphVertex* v = g.vertexAt(i);
                sound = v->getLabel() == String(("v" + std::to_string(i)).c_str());
                const Attribute* position = v->findAttribute("position");
                sound = sound && position && (i == 0 || position->name().cstr() == name);
                name = position ? position->name().cstr() : nullptr;
                // A name given after the load is shared too.
                std::unique_ptr<Attribute> later(IntegerAttribute::withSharedName("__link__", i));
                std::unique_ptr<Attribute> again(IntegerAttribute::withSharedName("__link__", i));
                sound = sound && later->name().cstr() == again->name().cstr();
            }
            std::exit(sound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GraphFile, SyntaxErrorReport)
{
    TempDir dir;
    // Line 3, position 25 (the "x"), dump from 6 before to 16 after, cut at the end.
    std::string p = dir.write("bad.dg", "directed graph\n{\n\tvertex x\n}\n");
    DirectedGraph g;
    ConsoleCapture console;
    EXPECT_FALSE(g.load(p.c_str()));
    EXPECT_EQ(console.lines, report(p, 25, 3, "ertex x\\n}\\n"));

    struct Case {
        const char* content;
        int pos, line;
        const char* dump;
    };
    const Case cases[] = {
        {"directed  graph {}", 0, 1, "directed  graph "},
        {"directed graph {\r\n\tvertex 1 { integer n = x }\r\n}", 42, 2, "r n = x }\r\n}"},
        {"directed graph { vertex 1 { real realValue = 2 } }", 33, 1, " real realValue = 2 } "},
        {"directed graph {\n vertex 1 { string s = \"open", 40, 2, "g s = \"open"},
        {"directed graph { vertex 1 { vector v = () } }", 40, 1, " v = () } }"},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        std::string f = dir.write("case.dg", c.content);
        console.lines.clear();
        EXPECT_FALSE(g.load(f.c_str())) << c.content;
        EXPECT_EQ(console.lines, report(f, c.pos, c.line, zx::escapeDump(c.dump).cstr())) << c.content;
    }
}

// A vertex, edge, label or attribute that stops after its keyword fails the
// load where its rest should be; the graph keeps what it held.
TEST(GraphFile, APartBrokenOffAfterItsKeywordIsASyntaxError)
{
    TempDir dir;
    DirectedGraph g;
    ASSERT_TRUE(g.load(dir.write("old.dg", "directed graph { vertex 1 { label old } }").c_str()));
    ConsoleCapture console;
    for (const char* marked : {
             "directed graph {\n\tvertex 1 { label a real x = ^}\n}",
             "directed graph { vertex 1 { integer n = ^} }",
             "directed graph { vertex 1 { integer n ^} }",
             "directed graph { vertex 1 { integer ^} }",
             "directed graph { vertex 1 { integer ^realValue = 3 } }",  // the name begins with a keyword
             "directed graph { vertex 1 { boolean b = ^} }",
             "directed graph { vertex 1 { string s = ^} }",
             "directed graph { vertex 1 { vector v = (1 2 ^} }",
             "directed graph { vertex 1 { vector v ^} }",
             "directed graph { vertex 1 { label ^} }",
             "directed graph { vertex 1 { label a ^edge 1 -> 1 }",  // the vertex's "}" missing
             "directed graph { vertex 1 vertex ^}",
             "directed graph { vertex 1 edge 1 -> ^}",
             "directed graph { vertex 1 edge 1 ^{ label e } }",
         }) {
        const MarkedError e = markedError(marked);
        const std::string f = dir.write("half.dg", e.text);
        console.lines.clear();
        EXPECT_FALSE(g.load(f.c_str())) << e.text;
        EXPECT_EQ(console.lines, report(f, e.pos, e.line, e.dump)) << e.text;
        ASSERT_EQ(g.vertexCount(), 1) << e.text;
        EXPECT_EQ(g.vertexAt(0)->getLabel(), String("old"));
    }
}

// A file that is no text shows its bytes escaped in the report, however
// long the file.
TEST(GraphFile, ABinaryFileIsReportedWithItsBytesEscaped)
{
    TempDir dir;
    DirectedGraph g;
    ConsoleCapture console;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::string f = dir.write("picture.dg", png + std::string(5000, '\xff'));
    EXPECT_FALSE(g.load(f.c_str()));
    // The dump ends at the first 0 byte, as the input does.
    EXPECT_EQ(console.lines, report(f, 0, 1, "\\x89PNG\\r\\n\\x1A\\n"));

    std::string noise;
    for (int i = 0; i < 4096; i++)
        noise += static_cast<char>(128 + i % 128);
    f = dir.write("noise.dg", noise);
    console.lines.clear();
    EXPECT_FALSE(g.load(f.c_str()));
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1], "Dump '\\x80\\x81\\x82\\x83\\x84\\x85\\x86\\x87\\x88\\x89\\x8A\\x8B\\x8C\\x8D\\x8E\\x8F' !!!");
}

TEST(GraphFile, EdgeToAMissingVertex)
{
    TempDir dir;
    std::string p = dir.write("m.dg", "directed graph {\n vertex 1\n edge 1 -> 2\n edge 3 -> 4\n}");
    DirectedGraph g;
    ConsoleCapture console;
    EXPECT_FALSE(g.load(p.c_str()));
    EXPECT_EQ(console.lines, Lines{"Vertex with number '2' not found!!!"} + report(p, -1, 1, ""));
    EXPECT_EQ(g.isEmpty(), 1);

    std::string both = dir.write("n.dg", "directed graph { edge 8 -> 9 }");
    console.lines.clear();
    EXPECT_FALSE(g.load(both.c_str()));
    EXPECT_EQ(console.lines,
              (Lines{"Vertex with number '8' not found!!!", "Vertex with number '9' not found!!!"}
               + report(both, -1, 1, "")));
}

// Vertex numbers of every kind (small, zero, negative, far beyond the count,
// one given twice) name their vertices; a number given twice names the first.
TEST(GraphFile, VertexNumbersOfEveryKindNameTheirVertices)
{
    TempDir dir;
    std::string p = dir.write("numbers.dg",
                              "directed graph {\n"
                              " vertex 3 { label a } vertex -5 { label b } vertex 2000000000 { label c }\n"
                              " vertex 0 { label d } vertex 3 { label e } vertex 7000 { label f }\n"
                              " vertex -2147483648 { label g } vertex 2147483647 { label h }\n"
                              " edge 3 -> -5 edge 2000000000 -> 0 edge 7000 -> 3 edge 0 -> 7000\n"
                              " edge -2147483648 -> 2147483647 edge -5 -> -5\n"
                              "}");
    DirectedGraph g;
    ConsoleCapture console;
    ASSERT_TRUE(g.load(p.c_str()));
    EXPECT_TRUE(console.lines.empty());
    std::vector<std::string> ends;
    for (DirectedGraphEdge* e : *g.getEdges())
        ends.push_back(std::string(e->getSource()->label().cstr()) + e->getTarget()->label().cstr());
    EXPECT_EQ(ends, (std::vector<std::string>{"ab", "cd", "fa", "df", "gh", "bb"}));
    EXPECT_EQ(g.vertexCount(), 8);

    // A number first met far beyond the count, given again once many vertices
    // were read, still names the first vertex.
    std::string text = "directed graph { vertex 5000 { label first }\n";
    for (int i = 1; i <= 1500; i++)
        text += " vertex " + std::to_string(i) + "\n";
    text += " vertex 5000 { label second } edge 5000 -> 1500 }";
    std::string late = dir.write("late.dg", text);
    ASSERT_TRUE(g.load(late.c_str()));
    ASSERT_EQ(g.edgeCount(), 1);
    DirectedGraphEdge* e = *g.getEdges()->first();
    EXPECT_STREQ(e->getSource()->label().cstr(), "first");
    EXPECT_EQ(e->getTarget(), g.vertexAt(1500));
}

TEST(GraphFile, NumbersOutOfRangeFailTheLoad)
{
    TempDir dir;
    DirectedGraph g;
    ConsoleCapture console;
    const char* cases[][2] = {
        {"directed graph { vertex 2147483648 }", "2147483648"},
        {"directed graph { vertex 1 { integer n = -2147483649 } }", "-2147483649"},
        {"directed graph { vertex 1 edge 1 -> 99999999999 }", "99999999999"},
        {"directed graph { vertex 1 { real r = 1000000000000000000000000000000000000000000000000000000000 } }",
         nullptr},
    };
    std::string huge = "directed graph { vertex 1 { vector v = (1 " + std::string(400, '9') + ") } }";
    for (auto& c : cases) {
        std::string f = dir.write("r.dg", c[0]);
        console.lines.clear();
        bool ok = g.load(f.c_str());
        if (!c[1]) {
            EXPECT_TRUE(ok);  // large, but a double holds it
            continue;
        }
        EXPECT_FALSE(ok) << c[0];
        EXPECT_EQ(console.lines, Lines{std::string("Number '") + c[1] + "' out of range!!!"} + report(f, -1, 1, ""));
    }
    std::string f = dir.write("h.dg", huge);
    console.lines.clear();
    EXPECT_FALSE(g.load(f.c_str()));
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[0], "Number '" + std::string(40, '9') + "...' out of range!!!");
    EXPECT_TRUE(g.load(dir.write("ok.dg", "directed graph { vertex -2147483648 edge -2147483648 -> -2147483648 }")
                           .c_str()));
    EXPECT_EQ(g.edgeCount(), 1);
}

// A file that cannot be opened is reported with the system's reason, not as
// an error at position 0. What is no regular file is refused without being
// read, and without waiting: a FIFO opened for reading would wait for a
// writer for good.
TEST(GraphFile, MissingFileAndWhatIsNoRegularFile)
{
    TempDir dir;
    DirectedGraph g;
    g.addVertex()->setLabel("kept");
    ConsoleCapture console;
    const std::string notADirectory = dir.write("plain.dg", "directed graph G\n{\n}\n") + "/g.dg";
    for (auto [path, reason] : {std::pair{dir.path("nothing.dg"), "No such file or directory"},
                                std::pair{notADirectory, "Not a directory"}}) {
        console.lines.clear();
        EXPECT_FALSE(g.load(path.c_str()));
        EXPECT_EQ(console.lines, Lines{"File '" + path + "' cannot be opened: " + reason});
    }

    ASSERT_EQ(mkfifo(dir.path("fifo.dg").c_str(), 0644), 0);
    ASSERT_EQ(symlink(dir.path("fifo.dg").c_str(), dir.path("tofifo.dg").c_str()), 0);
    for (const std::string& p : {dir.path(), dir.path("fifo.dg"), dir.path("tofifo.dg"), std::string("/dev/null")}) {
        console.lines.clear();
        zxtest::Watchdog watchdog("loading " + p);
        EXPECT_FALSE(g.load(p.c_str())) << p;
        EXPECT_EQ(console.lines, Lines{"File '" + p + "' is not a regular file!!!"});
    }
    ASSERT_EQ(g.vertexCount(), 1);
    EXPECT_EQ(std::string(g.vertexAt(0)->label().cstr()), "kept");
}

TEST(GraphFile, FailedLoadLeavesTheGraphAsItWas)
{
    TempDir dir;
    DirectedGraph g;
    zxtest::RandomGraphs r(4);
    r.fill(g, 5, 8);
    std::unique_ptr<Graph> before(g.clone());
    ConsoleCapture console;
    for (const char* bad : {"directed graph { vertex 1 { integer n = 1 } edge 1 -> 2 }",
                            "directed graph { vertex 1 vertex 2 edge 1 -> 2 { real x = y } }",
                            "directed graph { vertex 1 { integer n = 3000000000 } }"}) {
        EXPECT_FALSE(g.load(dir.write("bad.dg", bad).c_str()));
        EXPECT_TRUE(sameGraph(g, *toDirectedGraph(before.get()), false));
        EXPECT_TRUE(graphIsSound(g));
    }
    // A successful load replaces the whole content.
    ASSERT_TRUE(g.load(dir.write("good.dg", "directed graph { vertex 1 }").c_str()));
    EXPECT_EQ(g.vertexCount(), 1);
    EXPECT_EQ(g.edgeCount(), 0);
}

// A load under a watch that stops it at its first or a later block: the
// quick reader (a plain file) and the walk (a comment first) both fail without
// a report and leave the graph as it was; unstopped, the watch changes nothing.
TEST(GraphFile, AStoppedWatchFailsTheLoadSilently)
{
    TempDir dir;
    std::string vertices;
    for (int n = 1; vertices.size() < 3 * (1 << 16); n++)
        vertices += "vertex " + std::to_string(n) + " { label v" + std::to_string(n) + " }\n";
    const std::string plain = dir.write("plain.dg", "directed graph {\n" + vertices + "edge 1 -> 2 }\n");
    const std::string commented = dir.write("commented.dg", "% made by hand\ndirected graph {\n" + vertices + "}\n");
    for (const std::string& file : {plain, commented}) {
        for (int stopAt : {1, 2, 4}) {
            DirectedGraph g;
            zxtest::RandomGraphs r(4);
            r.fill(g, 5, 8);
            std::unique_ptr<Graph> before(g.clone());
            ConsoleCapture console;
            int reports = 0;
            ReadWatch watch([&](std::int64_t, std::int64_t) { return ++reports < stopAt; });
            EXPECT_FALSE(g.load(file.c_str())) << file << " stopped at report " << stopAt;
            EXPECT_EQ(reports, stopAt) << "no report after the stop";
            EXPECT_TRUE(console.lines.empty()) << console.lines.front();
            EXPECT_TRUE(sameGraph(g, *toDirectedGraph(before.get()), false));
            EXPECT_TRUE(graphIsSound(g));
        }
        DirectedGraph watched, unwatched;
        std::int64_t last = -1, size = -1;
        {
            ReadWatch watch([&](std::int64_t done, std::int64_t total) {
                last = done;
                size = total;
                return true;
            });
            ASSERT_TRUE(watched.load(file.c_str()));
        }
        ASSERT_TRUE(unwatched.load(file.c_str()));
        EXPECT_TRUE(sameGraph(watched, unwatched, false));
        EXPECT_EQ(size, static_cast<std::int64_t>(std::filesystem::file_size(file)));
        EXPECT_EQ(last, 3 * (1 << 16)) << "the last block of the file was reported";
    }
}

TEST(GraphFile, ParsingOutsideLoadBuildsNothing)
{
    DirectedGraph g;
    EXPECT_FALSE(g.parseString("directed graph { vertex 1 }"));
    EXPECT_EQ(g.isEmpty(), 1);
}

// ---- round trips -------------------------------------------------------------------

TEST(GraphFile, RandomGraphsReadBackEqual)
{
    TempDir dir;
    std::string file = dir.path("r.dg");
    for (unsigned seed = 1; seed <= 60; seed++) {
        zxtest::RandomGraphs r(seed);
        DirectedGraph g;
        r.fill(g, r.pick(12), r.pick(25));
        ASSERT_EQ(g.write(file.c_str()), 1) << "seed " << seed;
        std::string text = readFile(file);
        DirectedGraph back;
        ASSERT_TRUE(back.load(file.c_str())) << text;
        ASSERT_TRUE(sameGraph(g, back)) << "seed " << seed << "\n" << text;
        ASSERT_TRUE(graphIsSound(back));
        // Written again, only the braces of edges whose attributes are all the
        // system's are gone; from then on the text stays the same.
        ASSERT_EQ(back.write(file.c_str()), 1);
        std::string again = readFile(file);
        DirectedGraph third;
        ASSERT_TRUE(third.load(file.c_str()));
        ASSERT_EQ(third.write(file.c_str()), 1);
        EXPECT_EQ(readFile(file), again);
    }
}

TEST(GraphFile, NumbersDoNotDependOnTheLocale)
{
    TempDir dir;
    DirectedGraph g;
    DirectedGraphVertex* v = g.addVertex();
    v->addAttribute(new RealAttribute("r", 2.5));
    v->addAttribute(new VectorAttribute("v", vec({0.25, -1.5})));
    ASSERT_EQ(g.write(dir.path("c.dg").c_str()), 1);
    std::string expected = readFile(dir.path("c.dg"));
    if (!zxtest::useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(g.write(dir.path("d.dg").c_str()), 1);
    EXPECT_EQ(readFile(dir.path("d.dg")), expected);
    DirectedGraph back;
    bool loaded = back.load(dir.path("c.dg").c_str());
    zxtest::restoreCLocale();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameGraph(g, back));
}

// ---- refusals and failed writes ------------------------------------------------------

// putReal writes short exact decimals without the search for the shortest
// digits: whatever the number, its text is the one that search gives.
TEST(GraphFile, RealsWrittenAsTheShortestSearchWritesThem)
{
    auto searched = [](double d) {
        char text[zx::realTextRoom];
        auto r = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed);
        return std::string(text, r.ptr);
    };
    auto written = [](double d) {
        char text[zx::realTextRoom];
        char* end = zx::putReal(d, text);
        return end ? std::string(text, end) : std::string("(none)");
    };
    std::vector<double> values = {0.0, -0.0, 1, -1, 0.5, 0.1, 0.2, 0.3, 1.0 / 3, 2.5, -123456789.125,
                                  0.677734375, 0.09133593749999999, 0.00000095367431640625,
                                  std::ldexp(1.0, -21), std::ldexp(1.0, -22), std::ldexp(3.0, -22),
                                  999999999999999, 1e15, 1e15 + 2, 9007199254740992, 9007199254740993.0,
                                  0.999999999999999, 0.000000000000001, 1e22, 1e300, -1e-300,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(), std::nextafter(1.0, 2.0),
                                  std::nextafter(1e15, 0.0), std::nextafter(0.5, 0.0)};
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; i++) {
        const std::uint64_t bits = random();
        // dyadic numbers of every size (k / 2^m), integers near 10^15, any bits
        values.push_back(std::ldexp(static_cast<double>(bits >> (11 + bits % 53)), -static_cast<int>(bits % 40)));
        values.push_back(1e15 + static_cast<double>(static_cast<std::int64_t>(bits % 64) - 32));
        double any = std::bit_cast<double>(bits);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (double d : values) {
        ASSERT_EQ(written(d), searched(d)) << std::hexfloat << d;
        ASSERT_EQ(written(-d), searched(-d)) << std::hexfloat << -d;
    }
    EXPECT_EQ(written(std::numeric_limits<double>::infinity()), "(none)");
    EXPECT_EQ(written(-std::numeric_limits<double>::infinity()), "(none)");
    EXPECT_EQ(written(std::nan("")), "(none)");
}

namespace {

// An integer attribute of a plug-in's class: it holds its value as its base.
class PluginInteger : public IntegerAttribute {
public:
    using IntegerAttribute::IntegerAttribute;
};

// The .dg text of g as the layout at the top of graph/GraphFileWriter.cpp
// describes it, made the plain way.
std::string plainText(DirectedGraph& g)
{
    auto body = [](AttributedObject* x) {
        std::string s;
        if (!x->label().isEmpty())
            s += std::string("\t\tlabel ") + x->label().cstr() + "\n";
        auto real = [](double d) {
            char text[400];
            return std::string(text, std::to_chars(text, text + sizeof text, d, std::chars_format::fixed).ptr);
        };
        for (Attribute* a : *x->getAttributes()) {
            const std::string name = a->name().cstr();
            if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__"))
                continue;
            s += std::string("\t\t") + zx::attributeKeyword(a->getType()) + name + " = ";
            switch (a->getType()) {
            case Attribute::BooleanType:
                s += static_cast<BooleanAttribute*>(a)->value() == 1 ? "true" : "false";
                break;
            case Attribute::IntegerType:
                s += std::to_string(static_cast<IntegerAttribute*>(a)->value());
                break;
            case Attribute::RealType:
                s += real(static_cast<RealAttribute*>(a)->value());
                break;
            case Attribute::StringType:
                s += std::string("\"") + static_cast<StringAttribute*>(a)->value().cstr() + "\"";
                break;
            default: {
                const Vector<double>& v = static_cast<VectorAttribute*>(a)->value();
                s += "(";
                for (int i = 0; i < v.size(); i++)
                    s += (i ? " " : "") + real(v[i]);
                s += ")";
            }
            }
            s += "\n";
        }
        return s;
    };
    std::string s = "directed graph\n{\n";
    std::map<const DirectedGraphVertex*, int> numbers;
    for (DirectedGraphVertex* v : *g.getVertices()) {
        const int n = static_cast<int>(numbers.size()) + 1;
        numbers[v] = n;
        s += "\n\tvertex " + std::to_string(n) + " {\n" + body(v) + "\t}\n";
    }
    s += "\n";
    for (DirectedGraphEdge* e : *g.getEdges()) {
        s += "\n\tedge " + std::to_string(numbers[e->getSource()]) + " -> " + std::to_string(numbers[e->getTarget()]) + "\n";
        if (!e->label().isEmpty() || !e->getAttributes()->isEmpty())
            s += "\t{\n" + body(e) + "\t}\n";
    }
    return s + "}\n";
}

}  // namespace

// Random graphs of over a thousand vertices (numbers of one to four
// digits), with labels and names both shared and copied, one name carrying
// values of several kinds, attributes of a plug-in's class, elements with a
// label alone, runs of edges from one source: the writer writes the text the
// plain way makes.
TEST(GraphFile, WriterWritesWhatThePlainWayWrites)
{
    TempDir dir;
    const char* const sharedNames[] = {"x", "y", "weight", "n", "aNameTooLongToBeShared"};
    for (unsigned seed = 1; seed <= 3; seed++) {
        zxtest::RandomGraphs r(seed);
        DirectedGraph g;
        r.fill(g, 1100 + r.pick(100), 0);
        std::vector<DirectedGraphVertex*> vs;
        for (DirectedGraphVertex* v : *g.getVertices())
            vs.push_back(v);
        for (DirectedGraphVertex* v : vs) {
            if (r.pick(5) == 0) {
                v->clearAttributes();  // a label at most
                continue;
            }
            String name(sharedNames[r.pick(5)]);
            Attribute* a;
            switch (r.pick(6)) {
            case 0:
                a = BooleanAttribute::withSharedName(name, r.pick(3));
                break;
            case 1:
                a = IntegerAttribute::withSharedName(name, r.pick(2) ? INT32_MIN + r.pick(3) : r.pick(2000) - 1000);
                break;
            case 2:
                a = RealAttribute::withSharedName(name, std::ldexp(r.pick(1 << 20) - (1 << 19), -r.pick(30)));
                break;
            case 3:
                a = StringAttribute::withSharedName(name, r.text());
                break;
            case 4:
                a = new PluginInteger(name, r.pick(100000));
                break;
            default:
                a = VectorAttribute::withSharedName(name, vec({r.real(), 0.25 * r.pick(9)}));
            }
            if (!v->addAttribute(a))
                delete a;
            if (r.pick(4) == 0)
                v->setLabel("aLabelTooLongToBeShared");
        }
        DirectedGraphVertex* source = vs[0];
        for (int i = 0; i < 1500; i++) {
            if (r.pick(3) == 0)
                source = vs[static_cast<std::size_t>(r.pick(static_cast<int>(vs.size())))];
            DirectedGraphEdge* e = g.addEdge(source, vs[static_cast<std::size_t>(r.pick(static_cast<int>(vs.size())))]);
            if (r.pick(2))
                r.decorate(e);
        }
        std::string file = dir.path("w.dg");
        ASSERT_EQ(g.write(file.c_str()), 1);
        EXPECT_EQ(readFile(file), plainText(g)) << "seed " << seed;
    }
}

// A file with every kind of value, texts that need care (quotes, backslashes,
// other than ASCII, empty, blanks, "%"), the extreme integers, reals that are
// zero of either sign, tiny, huge, exact and not: read and written, it gives
// the text the writer has always given it, and that text reads back to it.
TEST(GraphFile, EveryKindOfValueWrittenAsAlways)
{
    TempDir dir;
    const std::string data = std::string(ZX_SOURCE_DIR) + "/tests/graph/data/";
    DirectedGraph g;
    ASSERT_TRUE(g.load((data + "every_kind.dg").c_str()));
    const std::string file = dir.path("w.dg"), again = dir.path("again.dg");
    ASSERT_EQ(g.write(file.c_str()), 1);
    EXPECT_EQ(readFile(file), readFile(data + "every_kind.written.dg"));
    DirectedGraph back;
    ASSERT_TRUE(back.load(file.c_str()));
    ASSERT_EQ(back.write(again.c_str()), 1);
    EXPECT_EQ(readFile(again), readFile(file));
}

TEST(GraphFile, WriteRefusesWhatCannotBeReadBack)
{
    struct Case {
        const char* what;
        std::function<void(DirectedGraph&)> build;
        const char* reason;
    };
    auto vertexWith = [](Attribute* a) {
        return [a](DirectedGraph& g) { g.addVertex()->addAttribute(a); };
    };
    std::vector<Case> cases = {
        {"label with a blank", [](DirectedGraph& g) { g.addVertex()->setLabel("a b"); },
         "the label 'a b' of vertex 1 cannot be read back"},
        {"label after a keyword",
         [](DirectedGraph& g) {
             g.addVertex();
             g.addVertex()->setLabel("vertexA");
         },
         "the label 'vertexA' of vertex 2 cannot be read back"},
        {"edge label",
         [](DirectedGraph& g) {
             DirectedGraphVertex* v = g.addVertex();
             g.addEdge(v, v);
             g.addEdge(v, v)->setLabel("9");
         },
         "the label '9' of edge 2 cannot be read back"},
        {"name after a keyword", vertexWith(new IntegerAttribute("real1", 1)),
         "the attribute name 'real1' of vertex 1 cannot be read back"},
        {"name with an underscore first", vertexWith(new IntegerAttribute("_x", 1)),
         "the attribute name '_x' of vertex 1 cannot be read back"},
        {"bare quote", vertexWith(new StringAttribute("s", "say \"hi\"")),
         "the string 's' of vertex 1 holds a double quote without a backslash before it, ends in a backslash or "
         "is too long"},
        {"final backslash", vertexWith(new StringAttribute("s", "C:\\")),
         "the string 's' of vertex 1 holds a double quote without a backslash before it, ends in a backslash or "
         "is too long"},
        {"not a number", vertexWith(new RealAttribute("r", std::nan(""))),
         "the value of 'r' of vertex 1 is not a finite number"},
        {"infinite component", vertexWith(new VectorAttribute("v", vec({1, HUGE_VAL}))),
         "the value of 'v' of vertex 1 is not a finite number"},
        {"plain attribute", vertexWith(new Attribute("p", Attribute::IntegerType)),
         "the attribute 'p' of vertex 1 has no value of a known kind"},
        {"type code of no kind", vertexWith(new Attribute("p", 7)),
         "the attribute 'p' of vertex 1 has no value of a known kind"},
        {"empty name", vertexWith(new BooleanAttribute(String(), 1)),
         "the attribute name '' of vertex 1 cannot be read back"},
        {"edge without its end",
         [](DirectedGraph& g) {
             DirectedGraphVertex* v = g.addVertex();
             g.addEdge(v, g.addVertex());
             g.removeVertexOnly(v);
         },
         "edge 1 has an end that is not a vertex of the graph"},
    };
    TempDir dir;
    std::string file = dir.write("old.dg", "directed graph { vertex 1 }\n");
    for (const Case& c : cases) {
        DirectedGraph g;
        c.build(g);
        ConsoleCapture console;
        EXPECT_EQ(g.write(file.c_str()), 0) << c.what;
        ASSERT_EQ(console.lines.size(), 1u) << c.what;
        EXPECT_EQ(console.lines[0], "Graph not written to '" + file + "': " + c.reason + "!!!") << c.what;
        EXPECT_EQ(readFile(file), "directed graph { vertex 1 }\n") << c.what;
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"old.dg"})) << c.what;
    }
    // A very long label is a valid name as long as it fits one token.
    DirectedGraph g;
    g.addVertex()->setLabel(String(std::string(70, 'a').c_str()));
    EXPECT_EQ(g.write(file.c_str()), 1);
}

// The writer fills one block and writes it out when full: texts longer than
// the block (a label, a string, a vector), coming when it is partly full, are
// written whole, and the file reads back to the same graph.
TEST(GraphFile, TextsLongerThanTheWritersBlock)
{
    TempDir dir;
    DirectedGraph g;
    const std::string label(200000, 'q');
    const std::string text(150000, 's');
    Vector<double> values(30000);
    for (int i = 0; i < values.size(); i++)
        values[i] = i + 0.25;
    for (int i = 0; i < 5000; i++) {
        DirectedGraphVertex* v = g.addVertex();
        v->setLabel("v");
        if (i == 1000)
            v->setLabel(String(label.c_str()));
        if (i == 2000)
            v->addAttribute(new StringAttribute("s", String(text.c_str())));
        if (i == 3000)
            v->addAttribute(new VectorAttribute("w", values));
    }
    std::string file = dir.path("long.dg"), again = dir.path("again.dg");
    ASSERT_EQ(g.write(file.c_str()), 1);
    DirectedGraph back;
    ASSERT_TRUE(back.load(file.c_str()));
    ASSERT_EQ(back.vertexCount(), 5000);
    EXPECT_EQ(std::string(back.vertexAt(1000)->label().cstr()), label);
    auto* s = dynamic_cast<StringAttribute*>(back.vertexAt(2000)->findAttribute("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->value().cstr()), text);
    auto* w = dynamic_cast<VectorAttribute*>(back.vertexAt(3000)->findAttribute("w"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->value() == values);
    EXPECT_EQ(std::string(back.vertexAt(4999)->label().cstr()), "v");
    ASSERT_EQ(back.write(again.c_str()), 1);
    EXPECT_EQ(readFile(again), readFile(file));
}

TEST(GraphFile, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    std::string file = dir.write("old.dg", "old content");
    DirectedGraph g;
    zxtest::RandomGraphs r(9);
    r.fill(g, 50, 80);
    ConsoleCapture console;
    for (long budget : {0L, 10L, 5000L}) {
        ReplacingFile::failWritesAfterForTesting(budget);
        int result = g.write(file.c_str());
        ReplacingFile::failWritesAfterForTesting(-1);
        EXPECT_EQ(result, 0) << budget;
        EXPECT_EQ(readFile(file), "old content");
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"old.dg"}));
    }
    EXPECT_EQ(console.lines, Lines(3, "Graph not written to '" + file + "': writing the file failed!!!"));

    // A file that cannot be created: 0 and nothing reported.
    console.lines.clear();
    EXPECT_EQ(g.write(dir.path("no/such/dir.dg").c_str()), 0);
    EXPECT_TRUE(console.lines.empty());
    // A directory in the way: the rename fails, the directory stays.
    mkdir(dir.path("sub.dg").c_str(), 0755);
    EXPECT_EQ(g.write(dir.path("sub.dg").c_str()), 0);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"old.dg", "sub.dg"}));
}

TEST(GraphFile, WriteKeepsPermissionsAndLinks)
{
    TempDir dir;
    std::string real = dir.write("real.dg", "x");
    chmod(real.c_str(), 0640);
    std::string link = dir.path("link.dg");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    DirectedGraph g;
    g.addVertex();
    ASSERT_EQ(g.write(link.c_str()), 1);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    DirectedGraph back;
    ASSERT_TRUE(back.load(real.c_str()));
    EXPECT_EQ(back.vertexCount(), 1);
}

TEST(GraphFile, WriteToANameWithoutRoomForASuffix)
{
    TempDir dir;
    std::string name = std::string(250, 'g') + ".dg";  // no room for a suffix
    DirectedGraph g;
    g.addVertex()->setLabel("long");
    ASSERT_EQ(g.write(dir.path(name).c_str()), 1);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{name}));
    DirectedGraph back;
    ASSERT_TRUE(back.load(dir.path(name).c_str()));
    EXPECT_TRUE(sameGraph(g, back));
}

// Root may write any file, so as root the write runs in a child process that
// has given up its rights (as the user "nobody", in a directory open to all).
TEST(GraphFile, WriteProtectedFileStaysAsItIs)
{
    TempDir dir;
    std::string locked = dir.write("locked.dg", "old");
    chmod(locked.c_str(), 0444);
    auto attempt = [&] {
        DirectedGraph g;
        g.addVertex();
        ConsoleCapture console;
        return g.write(locked.c_str()) == 0 && console.lines.empty() && readFile(locked) == "old";
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(attempt());
        return;
    }
    chmod(dir.path().c_str(), 0777);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped ? (attempt() ? 0 : 1) : 2);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the file was written or a message was shown; 2: could not become nobody";
    EXPECT_EQ(readFile(locked), "old");
}

// ---- what a save may replace ------------------------------------------------------------

namespace {

// The kind of file at path without following a link: 'f' regular file, 'l'
// link, 'p' FIFO, 's' socket, 'c' character device, 'd' directory, '-' none.
char kindAt(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return '-';
    if (S_ISREG(st.st_mode))
        return 'f';
    if (S_ISLNK(st.st_mode))
        return 'l';
    if (S_ISFIFO(st.st_mode))
        return 'p';
    if (S_ISSOCK(st.st_mode))
        return 's';
    if (S_ISCHR(st.st_mode))
        return 'c';
    return S_ISDIR(st.st_mode) ? 'd' : '?';
}

// A bound Unix socket at path, closed again (the file stays).
bool makeSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

}  // namespace

// A save renames a new file over its target: onto a FIFO, a socket, a device
// or a directory that would put a regular file in its place (as root, even
// /dev/null). Such targets are refused and stay as they are; so are links to
// them.
TEST(GraphFile, WriteRefusesWhatIsNoRegularFile)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.path("fifo.dg").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket(dir.path("socket.dg")));
    ASSERT_EQ(mkdir(dir.path("folder.dg").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.path("fifo.dg").c_str(), dir.path("tofifo.dg").c_str()), 0);
    std::vector<std::pair<std::string, char>> targets = {
        {"fifo.dg", 'p'}, {"socket.dg", 's'}, {"folder.dg", 'd'}, {"tofifo.dg", 'l'}};
    // A device node of its own (the null device's numbers), where the system lets root make one.
    if (mknod(dir.path("null.dg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back({"null.dg", 'c'});
    DirectedGraph g;
    g.addVertex()->setLabel("v");
    for (const auto& [name, kind] : targets) {
        std::string path = dir.path(name);
        ConsoleCapture console;
        errno = EBADF;
        EXPECT_EQ(g.write(path.c_str()), 0) << name;
        EXPECT_EQ(errno, 0) << name;
        EXPECT_EQ(console.lines, Lines{"Graph not written to '" + path + "': it is not a regular file!!!"});
        EXPECT_EQ(kindAt(path), kind) << name;
    }
    EXPECT_EQ(kindAt(dir.path("fifo.dg")), 'p');
    EXPECT_EQ(dir.files().size(), targets.size());
}

// A link stays a link and the file it names gets the graph, also when that
// file is not there yet and when the link names another link.
TEST(GraphFile, WriteGoesThroughLinksToTheFileTheyName)
{
    TempDir dir;
    ASSERT_EQ(symlink("new.dg", dir.path("dangling.dg").c_str()), 0);
    std::string real = dir.write("real.dg", "old");
    ASSERT_EQ(symlink(real.c_str(), dir.path("first.dg").c_str()), 0);
    ASSERT_EQ(symlink("first.dg", dir.path("second.dg").c_str()), 0);
    DirectedGraph g;
    g.addVertex()->setLabel("v");
    ASSERT_EQ(g.write(dir.path("dangling.dg").c_str()), 1);
    ASSERT_EQ(g.write(dir.path("second.dg").c_str()), 1);
    EXPECT_EQ(kindAt(dir.path("dangling.dg")), 'l');
    EXPECT_EQ(kindAt(dir.path("second.dg")), 'l');
    EXPECT_EQ(kindAt(dir.path("first.dg")), 'l');
    for (const char* name : {"new.dg", "real.dg"}) {
        DirectedGraph back;
        ASSERT_TRUE(back.load(dir.path(name).c_str())) << name;
        EXPECT_TRUE(sameGraph(g, back)) << name;
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"dangling.dg", "first.dg", "new.dg", "real.dg", "second.dg"}));
    // A loop of links names no file.
    ASSERT_EQ(symlink("loop2.dg", dir.path("loop1.dg").c_str()), 0);
    ASSERT_EQ(symlink("loop1.dg", dir.path("loop2.dg").c_str()), 0);
    ConsoleCapture console;
    EXPECT_EQ(g.write(dir.path("loop1.dg").c_str()), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(kindAt(dir.path("loop1.dg")), 'l');
    EXPECT_TRUE(console.lines.empty());
}

// A save killed halfway leaves its temporary file; the next save to the same
// target removes it. Temporary files of a save still going on, and those of
// other targets, stay.
TEST(GraphFile, NextSaveRemovesTheTemporaryFileOfAKilledOne)
{
    TempDir dir;
    const std::string longName = std::string(240, 'k') + ".dg";  // temporary names take the short form
    std::size_t stale = 0;
    for (const std::string& name : {std::string("g.dg"), longName}) {
        std::string target = dir.path(name);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacingFile file(target.c_str());
            if (file.open() == ReplacingFile::Opened::yes && file.write("partial", 7))
                kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save in the child did not start";
        ASSERT_EQ(dir.files().size(), ++stale) << name;
    }
    std::string otherStale = dir.write("other.dg.zxsave-1-1", "not ours to remove");
    ReplacingFile running(dir.path("g.dg").c_str());
    ASSERT_EQ(running.open(), ReplacingFile::Opened::yes);
    DirectedGraph g;
    g.addVertex()->setLabel("v");
    ASSERT_EQ(g.write(dir.path("g.dg").c_str()), 1);
    ASSERT_EQ(g.write(dir.path(longName).c_str()), 1);
    std::vector<std::string> files = dir.files();
    EXPECT_EQ(files.size(), 4u);  // both graphs, the running save's file, the other target's
    EXPECT_EQ(std::count(files.begin(), files.end(), "g.dg"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), longName), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "other.dg.zxsave-1-1"), 1);
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(dir.files().size(), 3u);
}

// What the caller learns of a save the system refused: errno.
TEST(GraphFile, FailedWriteLeavesTheSystemsReasonInErrno)
{
    TempDir dir;
    std::string file = dir.write("plain", "x");
    DirectedGraph g;
    g.addVertex();
    ConsoleCapture console;
    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir.path("no/such/dir.dg"), ENOENT}, {file + "/below.dg", ENOTDIR}};
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(g.write(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_TRUE(console.lines.empty());
    ReplacingFile::failWritesAfterForTesting(10);
    int result = g.write(dir.path("full.dg").c_str());
    int error = errno;
    ReplacingFile::failWritesAfterForTesting(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ENOSPC);
}

// ---- example graphs -----------------------------------------------------------------

TEST(GraphFile, ExampleGraphsLoadAndReadBack)
{
    const char* names[] = {"triangle.dg", "family.dg", "traffic.dg", "loops.dg"};
    TempDir dir;
    for (const char* name : names) {
        std::string path = std::string(ZX_SOURCE_DIR) + "/examples/graphs/" + name;
        DirectedGraph g;
        ASSERT_TRUE(g.load(path.c_str())) << name;
        EXPECT_FALSE(g.isEmpty()) << name;
        EXPECT_TRUE(graphIsSound(g));
        ASSERT_EQ(g.write(dir.path(name).c_str()), 1);
        DirectedGraph back;
        ASSERT_TRUE(back.load(dir.path(name).c_str()));
        EXPECT_TRUE(sameGraph(g, back)) << name;
    }
}

// Every example graph, the modules' start graphs too, places its vertices
// (a vector "position") apart from each other, so that the windows do not
// show them in one heap.
TEST(GraphFile, ExampleGraphsPlaceTheirVerticesApart)
{
    const double minimumGap = 0.8;  // the built-in shapes are 0.75 wide
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".dg")
            continue;
        files++;
        const std::string name = entry.path().string();
        DirectedGraph g;
        ASSERT_TRUE(g.load(name.c_str())) << name;
        std::vector<std::array<double, 3>> places;
        for (DirectedGraphVertex* v : *g.getVertices()) {
            auto* position = dynamic_cast<VectorAttribute*>(v->findAttribute("position"));
            ASSERT_TRUE(position && position->value().size() == 3) << name << ": vertex " << v->label().cstr();
            const Vector<double>& p = position->value();
            places.push_back({p[0], p[1], p[2]});
        }
        for (std::size_t i = 0; i < places.size(); i++)
            for (std::size_t j = i + 1; j < places.size(); j++)
                EXPECT_GE(std::hypot(places[i][0] - places[j][0], places[i][1] - places[j][1],
                                     places[i][2] - places[j][2]),
                          minimumGap)
                    << name << ": vertices " << i << " and " << j;
    }
    EXPECT_GE(files, 8);
}

// ---- the quick reader against the grammar walk ----------------------------------------

namespace {

// What one load of a file gives: the answer, the console's lines and the
// graph as written back (the graph left in place when the load failed).
struct LoadOutcome {
    bool ok = false;
    Lines console;
    std::string graph;
};

bool operator==(const LoadOutcome& a, const LoadOutcome& b)
{
    return a.ok == b.ok && a.console == b.console && a.graph == b.graph;
}

std::ostream& operator<<(std::ostream& out, const LoadOutcome& o)
{
    out << (o.ok ? "loaded" : "failed") << "\n";
    for (const std::string& l : o.console)
        out << "  " << l << "\n";
    return out << o.graph;
}

LoadOutcome loadOnce(const TempDir& dir, const std::string& file, bool quick)
{
    LoadOutcome o;
    DirectedGraph g;
    DirectedGraphVertex* v = g.addVertex();
    v->setLabel("before");
    g.addEdge(v, g.addVertex());
    zx::quickGraphReading = quick;
    {
        ConsoleCapture console;
        o.ok = g.load(file.c_str());
        o.console = console.lines;
    }
    zx::quickGraphReading = true;
    std::string back = dir.path("back.dg");
    if (g.write(back.c_str()) == 1)
        o.graph = readFile(back);
    return o;
}

// Loads the text with the quick reader and with the walk alone; the
// outcomes must be the same.
::testing::AssertionResult readsAsTheWalk(const TempDir& dir, const std::string& text)
{
    std::string file = dir.write("q.dg", text);
    LoadOutcome quick = loadOnce(dir, file, true);
    LoadOutcome walk = loadOnce(dir, file, false);
    if (quick == walk)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "for the text\n" << text << "\nquick reader: " << quick << "\nwalk: " << walk;
}

}  // namespace

// Every form the quick reader takes or leaves to the walk: comments wherever
// they may stand, keywords run into names, labels and values the grammar
// has no place for, numbers out of range, edges to missing vertices,
// elements out of order, text after the end and files that stop early.
TEST(GraphFile, QuickReaderReadsWhatTheWalkReads)
{
    TempDir dir;
    const std::string texts[] = {
        "directed graph { }",
        "directed graph G { vertex 1 }",
        "directed graphG{vertex1{label a}vertex 2{label*}edge 1->2{label e}}",
        "directed graph\r\n{\r\n\tvertex 1 {\r\n\t\tlabel a\r\n\t}\r\n}\r\n",
        "% first\ndirected graph { vertex 1 }",
        "directed graph % c\n{ vertex 1 }",
        "directed graph { % c\n vertex 1 }",
        "directed graph { vertex 1 % c\n{ label a } }",
        "directed graph { vertex 1 { % c\n label a } }",
        "directed graph { vertex 1 { label % c\n a } }",
        "directed graph { vertex 1 { label a % c\n integer n = 1 } }",
        "directed graph { vertex 1 { integer n = % c\n 1 } }",
        "directed graph { vertex 1 } % c\n}",
        "directed graph { vertex 1 edge 1 % c\n -> 1 }",
        "directed graph { vertex 1 { vector v = (1 % c\n 2) } }",
        "directed graph { vertex 1 { label } }",
        "directed graph { vertex 1 { label integer n = 2 } }",
        "directed graph { vertex 1 { label vertex } }",
        "directed graph { vertex 1 { label a label b } }",
        "directed graph { vertex 1 { integer vertexA = 3 } }",
        "directed graph { vertex 1 { integer n = 1 integer n = 2 real n = 3 } }",
        "directed graph { vertex 1 { boolean b = true boolean c = false boolean d = 1 } }",
        "directed graph { vertex 1 { integer n = 1.75 integer m = -2.5 } }",
        "directed graph { vertex 1 { integer n = 99999999999 } }",
        "directed graph { vertex 99999999999 }",
        "directed graph { vertex 1 { real r = 1. } }",
        "directed graph { vertex 1 { real r = -0.0 real s = 1e5 } }",
        "directed graph { vertex 1 { real r = 1" + std::string(400, '0') + " } }",
        "directed graph { vertex 1 { string s = \"a\\\"b\\\\\" string t = \"\" } }",
        "directed graph { vertex 1 { string s = \"open } }",
        "directed graph { vertex 1 { string s = unquoted } }",
        "directed graph { vertex 1 { vector v = (1 2.5 -3) vector w = (0) } }",
        "directed graph { vertex 1 { vector v = () } }",
        "directed graph { vertex 1 { vector v = (1 x) } }",
        "directed graph { vertex 1 { vector v = 1 } }",
        "directed graph { vertex 1 { vector v (1) } }",
        "directed graph { vertex 1 { vector v = (1 99999" + std::string(400, '9') + ") } }",
        "directed graph { vertex 1 vertex 2 edge 1 -> 2 { label e real w = 2 } edge 2 -> 1 {} }",
        "directed graph { vertex 1 edge 1 - > 1 }",
        "directed graph { vertex 1 edge 1 -> -1 }",
        "directed graph { vertex 1 edge 1 -> 9 edge 8 -> 1 }",
        "directed graph { vertex 1 edge 1.5 -> 1.25 }",
        "directed graph { vertex 1 edge 1 -> 1 vertex 2 }",
        "directed graph { vertex 1 vertex 1 vertex -4 vertex 700000 edge 1 -> -4 edge 700000 -> 1 }",
        "directed graph { vertex 1 { label a } } and then anything",
        "directed graph { vertex 1",
        "directed graph { vertex 1 { label a }",
        "directed graph { vertex }",
        "directed graph vertex 1 }",
        "directed  graph { }",
        "",
        std::string("directed graph { vertex 1 \0 }", 30),
        "directed graph { vertex 1 { label a\tinteger\tn\t=\t4\t}\t}",
        "directed graph { vertex 1 { label a } vertex 2 { label a } vertex 3 { label b } vertex 4 { label a } }",
        // The common vertex form read straight from the block, and its near
        // forms that it leaves to the token by token reading.
        "directed graph { vertex 999999999 { label a } vertex 1234567890 { label b } vertex 0012 { label c } }",
        "directed graph { vertex12{label a}vertex 13{label*}vertex 14 {labelx} vertex 15 { label } }",
        "directed graph { vertex 1.5 { label a } vertex 2. { label b } }",
        "directed graph { vertex -3 { label a } vertex 4 }",
        "directed graph { vertex 1 { label a integer n = 1 } vertex 2 { integer n = 2 } vertex 3 { } }",
        "directed graph { vertex 1 { label edge } }",
        "directed graph { vertex 1 { label vertexA } vertex 2 { label 5 } }",
        "directed graph { vertex 1 { label \"a\" } }",
        "directed graph { vertex 1 { label -> } }",
        "directed graph { vertex 1 { label a_1 } vertex 2 { label\n\t* } vertex 3 { label b }x }",
        "directed graph { vertex 1 { label a }} }",
        "directed graph { vertex 1 x }",
        "directed graph { vertex 1 { label a % c\n } vertex 2 % c\n { label b } }",
        "directed graph\n{\nvertex\n1\n{\nlabel\na\n}\nvertex\r\n2\t{\tlabel\tb\t}\n}",
        "directed graph { vertex 1 { label a } vertex 2 { label a} vertex 3 {label a }",
        "directed graph { vertex 1 { label a",
        "directed graph { vertex 1 { label",
        "directed graph { vertex 1 {",
        "directed graph { vertex 1",
        "directed graph { vertex 12",
        "directed graph { vertex",
    };
    for (const std::string& text : texts)
        EXPECT_TRUE(readsAsTheWalk(dir, text));
}

// Common vertices read from files in blocks of 64 KiB, the block's edge
// falling on every character of a vertex in turn: the quick reader's outcome
// is the walk's.
TEST(GraphFile, QuickReaderReadsVerticesAcrossTheReadBlocks)
{
    TempDir dir;
    std::string lines;
    for (int n = 1; lines.size() < (1 << 16) + 200; n++)
        lines += "\tvertex " + std::to_string(n) + " {\n\t\tlabel a" + std::to_string(n % 3) + "\n\t}\n";
    for (int pad = 0; pad < 28; pad++)
        EXPECT_TRUE(readsAsTheWalk(dir, "directed graph\n{\n" + std::string(static_cast<std::size_t>(pad), ' ') + lines + "}\n"))
            << "pad " << pad;
}

// Written graphs, then the same texts with a character taken out, put in or
// changed: whatever the text, the quick reader's outcome is the walk's.
TEST(GraphFile, QuickReaderReadsChangedTextsAsTheWalk)
{
    TempDir dir;
    std::string file = dir.path("w.dg");
    const std::string inserts = "{}()=-%*\"\\. \n\t1x";
    for (unsigned seed = 1; seed <= 40; seed++) {
        zxtest::RandomGraphs r(seed);
        DirectedGraph g;
        r.fill(g, r.pick(6), r.pick(8));
        ASSERT_EQ(g.write(file.c_str()), 1);
        std::string text = readFile(file);
        ASSERT_TRUE(readsAsTheWalk(dir, text));
        for (int change = 0; change < 8; change++) {
            std::string t = text;
            std::size_t at = r.pick(static_cast<int>(t.size()));
            switch (r.pick(3)) {
            case 0:
                t.erase(at, 1);
                break;
            case 1:
                t.insert(at, 1, inserts[r.pick(static_cast<int>(inserts.size()))]);
                break;
            default:
                t[at] = inserts[r.pick(static_cast<int>(inserts.size()))];
            }
            EXPECT_TRUE(readsAsTheWalk(dir, t)) << "seed " << seed;
        }
    }
}

// The input is read in blocks of 64 KiB: a syntax error just before, at and
// after a block's first character is reported at its position with the
// characters around it, and tokens that span two blocks read whole.
TEST(GraphFile, ErrorsAndTokensAtTheReadBlockBoundaries)
{
    TempDir dir;
    const int block = 1 << 16;
    std::string head = "directed graph\n{\n";
    for (int n = 1; head.size() < block - 200; n++)
        head += "\tvertex " + std::to_string(n) + " { label a }\n";
    int line = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
    for (int offset = -2; offset <= 2; offset++) {
        std::string text = head + "\tvertex ";
        text += std::string(static_cast<std::size_t>(block + offset) - text.size(), ' ') + "x\n}\n";
        int pos = block + offset;
        std::string file = dir.write("b.dg", text);
        DirectedGraph g;
        ConsoleCapture console;
        EXPECT_FALSE(g.load(file.c_str()));
        EXPECT_EQ(console.lines, report(file, pos, line, zx::escapeDump(text.substr(pos - 6, 22).c_str()).cstr()))
            << "offset " << offset;
        EXPECT_TRUE(readsAsTheWalk(dir, text)) << "offset " << offset;

        // A name and a string across the boundary.
        std::string across = head + "\tvertex 0 { string s = \"";
        across += std::string(static_cast<std::size_t>(block + offset) - across.size(), 'q') + "\" }\n";
        across += "\tvertex 1 { integer " + std::string(static_cast<std::size_t>(block + 40 + offset) - across.size() - 20, 'n') + " = 5 }\n}\n";
        ASSERT_TRUE(g.load(dir.write("c.dg", across).c_str())) << "offset " << offset;
        EXPECT_TRUE(readsAsTheWalk(dir, across)) << "offset " << offset;
    }
}

// Numbers 1, 2, 3, ... in file order name their vertices without a table
// until another number comes: every way of breaking the order names the
// same vertices as a table from the start would (both readers).
TEST(GraphFile, NumbersInFileOrderThenOthersNameTheirVertices)
{
    TempDir dir;
    struct Case {
        const char* elements;
        std::vector<std::string> ends;  // labels of each edge's source and target
    };
    const Case cases[] = {
        {"vertex 1 {label a} vertex 2 {label b} edge 2 -> 1 edge 1 -> 1", {"ba", "aa"}},
        {"vertex 1 {label a} vertex 2 {label b} vertex 2 {label c} vertex 3 {label d} edge 2 -> 3 edge 1 -> 2",
         {"bd", "ab"}},
        {"vertex 1 {label a} vertex 2 {label b} vertex 0 {label c} vertex 1 {label d} edge 1 -> 0 edge 0 -> 2",
         {"ac", "cb"}},
        {"vertex 1 {label a} vertex 2 {label b} vertex 9 {label c} vertex 3 {label d} edge 9 -> 3 edge 3 -> 1",
         {"cd", "da"}},
        {"vertex 1 {label a} vertex 2 {label b} vertex -1 {label c} edge -1 -> 2 edge 2 -> 1", {"cb", "ba"}},
        {"vertex 2 {label a} vertex 1 {label b} edge 1 -> 2", {"ba"}},
    };
    for (bool quick : {true, false}) {
        for (const Case& c : cases) {
            std::string file = dir.write("o.dg", std::string("directed graph { ") + c.elements + " }");
            DirectedGraph g;
            zx::quickGraphReading = quick;
            bool ok = g.load(file.c_str());
            zx::quickGraphReading = true;
            ASSERT_TRUE(ok) << c.elements;
            std::vector<std::string> ends;
            for (DirectedGraphEdge* e : *g.getEdges())
                ends.push_back(std::string(e->getSource()->label().cstr()) + e->getTarget()->label().cstr());
            EXPECT_EQ(ends, c.ends) << c.elements << (quick ? " (quick)" : " (walk)");
        }
    }
}
