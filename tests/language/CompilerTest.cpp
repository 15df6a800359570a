/*
 * Compiles small modules through ModuleFixture, which writes module and rule files into a
 * temporary folder and records every console line. The tests check both what a failed compile
 * prints and what a successful one builds. Failure tests compare the exact console lines. Success
 * tests walk the statement chain from a unit's getNext through dorvaIf, dorvaWhile, dorvaApply and
 * dorvaCall. They also check how rule and unit names resolve and the source locations stored per
 * statement. Every test starts with rules m.r and m.s from the fixture constructor.
 */
#include <gtest/gtest.h>

#include "language/ApplyStatement.h"
#include "language/CallStatement.h"
#include "language/Compiler.h"
#include "language/Statement.h"
#include "tests/language/support/ModuleFixture.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

struct CompilerTest : ModuleFixture {
    CompilerTest()
    {
        // A qualified name maps to a subfolder, so rule m.r is read from m/r.drl, as the
        // missing-rule messages below also show.
        put("m/r.drl", relabelRule("r", "a", "b"));
        put("m/s.drl", relabelRule("s", "b", "c"));
    }

    // The console lines of a module m with that body, which must not compile.
    Lines failureOf(const std::string& body)
    {
        // Clears earlier lines first so only this compile's messages come back.
        console.lines.clear();
        EXPECT_EQ(compile("m", moduleWith("m", body)), nullptr) << body;
        return console.lines;
    }

    // The closing line a compile prints after its other messages when the module is refused.
    std::string refusal() { return "Module '" + modulePath("m") + "' contains errors!!!"; }

    // The line of a rule name whose file is not along dorvaGraphRules.
    std::string noRuleFile(const std::string& name, const std::string& file, int line)
    {
        // Callers pass 9, the body's line in modules built by moduleWith.
        return "Rule '" + name + "' in line " + std::to_string(line) + " not found: no file '" + file + "' in '"
            + dir.path() + "'!!!";
    }
};

}  // namespace

TEST_F(CompilerTest, SyntaxErrorGivesPositionLineAndEscapedDump)
{
    std::string text = moduleWith("m", "apply once");
    ASSERT_EQ(compile("m", text), nullptr);
    // The entry's name is missing: the walk stops at "terminal".
    std::size_t pos = text.find("terminal");
    ASSERT_EQ(console.lines.size(), 2u);
    // The position is the character offset of terminal in the whole text, while the line counts
    // from 1.
    EXPECT_EQ(console.lines[0], "Module '" + modulePath("m") + "' contains errors near position " + std::to_string(pos)
                                    + " in line 10");
    // The dump shows the module text with newlines and tabs written as backslash escapes.
    EXPECT_EQ(console.lines[1], "Dump 'once\\n\\tterminal :\\n\\tend\\n' !!!");

    // Bytes outside printable ASCII are escaped.
    console.lines.clear();
    ASSERT_EQ(compile("m", "\x7f" "ELF\x02\x01"), nullptr);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1], "Dump '\\x7FELF\\x02\\x01' !!!");
}

TEST_F(CompilerTest, RefusedActionsPrintTheirMessageThenTheModuleLine)
{
    struct Case {
        std::string body;
        Lines messages;
    } cases[] = {
        {"apply 1 times m.r", {"The number of times must be greater than one!"}},
        {"apply 0 times m.r", {"The number of times must be greater than one!"}},
        {"apply -3 times m.r", {"The number of times must be greater than one!"}},
        {"apply once m.r | m.s < m.r", {"Expected '|' but got '<'!!!"}},
        {"apply once m.r < m.s | m.r", {"Expected '<' but got '|'!!!"}},
        {"apply once nothing", {noRuleFile("nothing", "nothing.drl", 9), "Unit or rule 'nothing' not found!!!"}},
        {"apply once m.none", {noRuleFile("m.none", "m/none.drl", 9), "Unit or rule 'm.none' not found!!!"}},
        {"call zxcalltest.missing", {"caugh't: Could find the function 'missing' !!!", "from class: dorvaLibrary"}},
        {"call zxNoSuchLibrary.f", {"caugh't: Could not load the library 'zxNoSuchLibrary' !!!", "from class: dorvaLibrary"}},
        {"if (vertices <) then apply once m.r end", {"Expression 'vertices <' contains errors!!!"}},
        {"while (unknownName) do apply once m.r end",
         {noRuleFile("unknownName", "unknownName.drl", 9), "Expression 'unknownName' contains errors!!!"}},
    };
    // Each case's messages are followed by the refusal line; counts of 1, 0 or below share one
    // message, and mixing | with < is refused where the second kind of separator first appears.
    for (const Case& c : cases) {
        Lines expected = c.messages;
        expected.push_back(refusal());
        EXPECT_EQ(failureOf(c.body), expected) << c.body;
    }
}

TEST_F(CompilerTest, HeaderFailures)
{
    console.lines.clear();
    std::string noHandler = moduleWith("m", "apply once m.r");
    // 13 is the length of DirectedGraph, so the graph class becomes Nope, for which no handler
    // exists.
    noHandler.replace(noHandler.find("DirectedGraph"), 13, "Nope");
    EXPECT_EQ(compile("m", noHandler), nullptr);
    EXPECT_EQ(console.lines, (Lines{"Could not open the graph class handler for 'Nope' !!!", refusal()}));
    console.lines.clear();
    std::string usesMissing = moduleWith("m", "apply once m.r");
    // Inserts a uses line just before exports, naming a module that has no file.
    usesMissing.replace(usesMissing.find("exports"), 0, "uses missing;\n");
    EXPECT_EQ(compile("m", usesMissing), nullptr);
    EXPECT_EQ(console.lines,
              (Lines{"Module 'missing' not found: no file 'missing.mod' in '" + dir.path() + "'!!!", refusal()}));
    console.lines.clear();
    // The folder list is split at semicolons; the empty part after the trailing one is not listed
    // in the message below.
    EnvVar twoFolders("dorvaModules", (dir.path() + ";/nowhere/a;").c_str());
    // 7 is the length of missing; the dotted name becomes the path lib/missing.mod.
    usesMissing.replace(usesMissing.find("missing"), 7, "lib.missing");
    EXPECT_EQ(compile("m", usesMissing), nullptr);
    EXPECT_EQ(console.lines, (Lines{"Module 'lib.missing' not found: no file 'lib/missing.mod' in '" + dir.path() +
                                        "', '/nowhere/a'!!!",
                                    refusal()}));
    console.lines.clear();
    // With dorvaModules unset the search falls back to the current directory, and text compiled
    // without a name is reported as untitled.
    EnvVar none("dorvaModules", nullptr);
    EXPECT_EQ(manager.compileModuleText(String(), usesMissing), nullptr);
    EXPECT_EQ(console.lines, (Lines{"Module 'lib.missing' not found: no file 'lib/missing.mod' in the current "
                                    "directory!!!",
                                    "Module 'untitled' contains errors!!!"}));
}

TEST_F(CompilerTest, HandlerWithoutConditionExportRefusesConditions)
{
    // Points the handler search at the test handlers, where Bare lives without the condition
    // export.
    EnvVar classes("dorvaGraphClasses",
                   (std::string(dorvaPluginDirectory().cstr()) + "/../testhandlers").c_str());
    std::string text = moduleWith("m", "apply once m.r");
    text.replace(text.find("DirectedGraph"), 13, "Bare");
    // 9 is the length of initial :, so the condition goes right after the colon and makes the
    // compiler ask Bare for gcGraphClassExpression.
    text.replace(text.find("initial :") + 9, 0, " (vertices > 0)");
    EXPECT_EQ(compile("m", text), nullptr);
    EXPECT_EQ(console.lines,
              (Lines{"Could not find the function 'gcGraphClassExpression' of the graph class handler for 'Bare' !!!",
                     refusal()}));
}

TEST_F(CompilerTest, CountWithFractionIsCutToItsIntegerPart)
{
    dorvaCompiler* m = compile("m", moduleWith("m", "apply 2.9 times m.r < m.s"));
    ASSERT_NE(m, nullptr);
    // The unit's body is its first statement, reached through getNext; here it is the apply
    // statement, and < between entries makes it ordered.
    auto* apply = static_cast<dorvaApply*>(m->getUnit("u")->getNext());
    EXPECT_EQ(apply->getMode(), dorvaApply::times);
    EXPECT_EQ(apply->getCount(), 2);
    EXPECT_EQ(apply->isOrdered(), 1);
    EXPECT_EQ(apply->getEntries().count(), 2);
}

TEST_F(CompilerTest, ConditionsSpanLinesButCannotHoldAParenthesis)
{
    EXPECT_NE(compile("m", moduleWith("m", "if (vertices\n > 0 &&\n\tedges == 0) then apply once m.r end")), nullptr);
    // The condition text ends at the first closing parenthesis, so the extra ) == true) leaves a
    // syntax error; rfind at 0 checks only the prefix of the first line.
    EXPECT_EQ(compile("n", moduleWith("n", "if (vertices > 0) == true) then apply once m.r end")), nullptr);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines[0].rfind("Module '" + modulePath("n") + "' contains errors near position", 0), 0u);
}

TEST_F(CompilerTest, NestedIfsAndWhilesBuildNestedStatements)
{
    dorvaCompiler* m = compile("m", moduleWith("m",
                                               "if (vertices > 0) then if (edges > 0) then apply once m.r else "
                                               "apply once m.s end; apply once m.r end; while (vertices > 9) do while "
                                               "(edges > 9) do apply once m.r end end; call zxcalltest.addVertex"));
    ASSERT_NE(m, nullptr);
    // Statements separated by ; chain through getNext, while then, else and do bodies hang off
    // their if or while; the inner if's then branch ends at else, so its getNext is null.
    auto* outerIf = dynamic_cast<dorvaIf*>(m->getUnit("u")->getNext());
    ASSERT_NE(outerIf, nullptr);
    EXPECT_EQ(outerIf->getElse(), nullptr);
    auto* innerIf = dynamic_cast<dorvaIf*>(outerIf->getThen());
    ASSERT_NE(innerIf, nullptr);
    EXPECT_NE(dynamic_cast<dorvaApply*>(innerIf->getThen()), nullptr);
    EXPECT_NE(dynamic_cast<dorvaApply*>(innerIf->getElse()), nullptr);
    EXPECT_EQ(innerIf->getThen()->getNext(), nullptr);
    EXPECT_NE(dynamic_cast<dorvaApply*>(innerIf->getNext()), nullptr);
    auto* outerWhile = dynamic_cast<dorvaWhile*>(outerIf->getNext());
    ASSERT_NE(outerWhile, nullptr);
    auto* innerWhile = dynamic_cast<dorvaWhile*>(outerWhile->getBody());
    ASSERT_NE(innerWhile, nullptr);
    EXPECT_NE(dynamic_cast<dorvaApply*>(innerWhile->getBody()), nullptr);
    auto* call = dynamic_cast<dorvaCall*>(outerWhile->getNext());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->getNext(), nullptr);
}

TEST_F(CompilerTest, FailureInsideOpenBlocksLeavesNothingBehind)
{
    // Under the address sanitizer: the heads of open parts are freed.
    failureOf("if (vertices > 0) then while (edges > 0) do apply once m.r; apply 1 times m.r end end");
    // Here the failure comes from an unknown rule after else, with the outer then block still
    // open.
    failureOf("if (vertices > 0) then apply once m.r else apply once m.r; apply once nothing end");
}

TEST_F(CompilerTest, UnitsResolveAfterRulesAndOnlyWhenDeclaredBefore)
{
    // Unit a applies itself, b applies a declared before it and the rule m.u, and c applies b and
    // itself by its qualified name m.c.
    put("m/u.drl", relabelRule("u", "a", "z"));
    std::string text = "module m\ngraph class : DirectedGraph\nexports\n\ttransformation unit b;\n\ttransformation unit "
                       "c\nrealized by\n"
                       "\ttransformation unit a\n\tinitial :\n\tbody :\n\t\tapply once m.r | a\n\tterminal :\n\tend;\n"
                       "\ttransformation unit b\n\tinitial :\n\tbody :\n\t\tapply once a < m.u\n\tterminal :\n\tend;\n"
                       "\ttransformation unit c\n\tinitial :\n\tbody :\n\t\tapply once b | m.c\n\tterminal :\n\tend\nend.\n";
    dorvaCompiler* m = compile("m", text);
    ASSERT_NE(m, nullptr) << (console.lines.empty() ? "" : console.lines[0]);
    EXPECT_STREQ(m->getName().cstr(), "m");
    EXPECT_STREQ(m->getGraphClass().cstr(), "DirectedGraph");
    List<dorvaTransformationUnit*> exports = m->getExports();
    ASSERT_EQ(exports.count(), 2);
    EXPECT_STREQ((*exports.first())->getName().cstr(), "c");  // the last declared first
    // a is compiled but not exported, so only getUnit finds it.
    EXPECT_EQ(m->getExportedUnit("a"), nullptr);
    ASSERT_NE(m->getUnit("a"), nullptr);
    // b's second entry m.u names an external rule even though a unit u... is
    // absent here; c's "m.c" is the qualified name of c itself.
    auto* applyB = static_cast<dorvaApply*>(m->getUnit("b")->getNext());
    List<dorvaApplyEntry> e = applyB->getEntries();
    EXPECT_EQ(e.first()->unit, m->getUnit("a"));
    EXPECT_NE(e.next()->rule, nullptr);
    auto* applyC = static_cast<dorvaApply*>(m->getUnit("c")->getNext());
    List<dorvaApplyEntry> ec = applyC->getEntries();
    EXPECT_EQ(ec.first()->unit, m->getUnit("b"));
    EXPECT_EQ(ec.next()->unit, m->getUnit("c"));
    // A unit named later is not found.
    Lines expected{noRuleFile("later", "later.drl", 9), "Unit or rule 'later' not found!!!", refusal()};
    std::string forward = "module m\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\nrealized by\n"
                          "\ttransformation unit u\n\tinitial :\n\tbody :\n\t\tapply once later\n\tterminal :\n\tend;\n"
                          "\ttransformation unit later\n\tinitial :\n\tbody :\n\t\tapply once m.r\n\tterminal :\n\tend\nend.\n";
    console.lines.clear();
    // A new manager compiles the rewritten m.mod through findModule, which returns null when the
    // module is refused.
    dorvaModuleManager fresh;
    put("m.mod", forward);
    EXPECT_EQ(fresh.findModule("m"), nullptr);
    EXPECT_EQ(console.lines, expected);
}

TEST_F(CompilerTest, RuleWinsOverAUnitOfTheSameName)
{
    // r.drl in the top folder makes r both a rule and a unit of m; the entry r resolves to the
    // rule.
    put("r.drl", relabelRule("r", "a", "b"));
    std::string text = "module m\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\nrealized by\n"
                       "\ttransformation unit r\n\tinitial :\n\tbody :\n\t\tapply once m.s\n\tterminal :\n\tend;\n"
                       "\ttransformation unit u\n\tinitial :\n\tbody :\n\t\tapply once r\n\tterminal :\n\tend\nend.\n";
    dorvaCompiler* m = compile("m", text);
    ASSERT_NE(m, nullptr);
    auto* apply = static_cast<dorvaApply*>(m->getUnit("u")->getNext());
    EXPECT_NE(apply->getEntries().first()->rule, nullptr);
}

namespace {

// The span [start, end) of the n-th occurrence of token in text, and its line.
struct Span {
    // start and end are character offsets, end exclusive; line is the 1-based line of the token's
    // last character.
    int start, end, line;
};

Span spanOf(const std::string& text, const std::string& token, int occurrence = 1)
{
    std::size_t p = std::string::npos;
    for (int k = 0; k < occurrence; k++)
        p = text.find(token, p == std::string::npos ? 0 : p + 1);
    EXPECT_NE(p, std::string::npos) << token;
    int end = static_cast<int>(p + token.size());
    // Counting newlines before end gives the line on which the token ends: for (vertices\n  > 0)
    // that is the line of > 0).
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
    return Span{static_cast<int>(p), end, line};
}

void expectLocation(dorvaStatement* s, const char* key, int code, Span span, const std::string& file)
{
    ASSERT_NE(s, nullptr) << key;
    // Each statement keeps its locations under string keys: keyword names such as APPLY or CALL,
    // or the bare name of an apply entry.
    const dorvaSourceLocation* l = s->getLocation(key);
    ASSERT_NE(l, nullptr) << key;
    EXPECT_EQ(l->code, code) << key;
    EXPECT_EQ(l->start, span.start) << key << " " << code;
    EXPECT_EQ(l->end, span.end) << key;
    EXPECT_EQ(l->line, span.line) << key;
    EXPECT_EQ(std::string(l->file.cstr()), file);
}

const char* const locatedModule =
    "module m\ngraph class : DirectedGraph\nexports transformation unit u\nrealized by\n"
    "transformation unit u\ninitial : (vertices\n  > 0)\nbody :\n"
    "apply 2 times m.r |\n  u;\n"
    "call zxcalltest.addVertex;\n"
    "if (edges > 0) then apply as long as possible m.s end;\n"
    "while (edges > 100) do apply once m.r end\n"
    "terminal : (vertices > 0)\nend\nend.\n";

void checkLocations(dorvaCompiler* m, const std::string& text, const std::string& file)
{
    dorvaTransformationUnit* u = m->getUnit("u");
    ASSERT_NE(u, nullptr);
    // Adds the 5 characters of unit plus space to reach the offset of the unit's name, searching
    // after realized by to skip the exports line.
    std::size_t declared = text.find("unit u", text.find("realized by")) + 5;
    int declaredLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + declared, '\n'));
    // The UNIT location covers just the one-character name.
    expectLocation(u, "UNIT", 4004, Span{int(declared), int(declared) + 1, declaredLine}, file);
    // The initial condition spans two lines, with a carriage return before its newline when the
    // text has them.
    expectLocation(u, "INITIAL", 4005, spanOf(text, text.find("\r") == std::string::npos ? "(vertices\n  > 0)" : "(vertices\r\n  > 0)"), file);
    // The first (vertices > 0) on one line is the terminal condition, since the initial one is
    // split.
    expectLocation(u, "TERMINAL", 4006, spanOf(text, "(vertices > 0)"), file);
    dorvaStatement* apply = u->getNext();
    // An APPLY location covers only the mode words, not the count or entries.
    expectLocation(apply, "APPLY", 4001, spanOf(text, "times"), file);
    // The first m.r is the apply entry; rule entries are keyed by the name after the dot.
    expectLocation(apply, "r", 4002, spanOf(text, "m.r"), file);
    Span self = spanOf(text, "u;");
    // Drops the semicolon so the span covers only u.
    self.end--;
    expectLocation(apply, "u", 4003, self, file);
    dorvaStatement* call = apply->getNext();
    expectLocation(call, "CALL", 4007, spanOf(text, "zxcalltest.addVertex"), file);
    auto* ifs = dynamic_cast<dorvaIf*>(call->getNext());
    expectLocation(ifs, "IF", 4008, spanOf(text, "(edges > 0)"), file);
    // The then branch's apply covers the multi-word mode as long as possible.
    expectLocation(ifs->getThen(), "APPLY", 4001, spanOf(text, "as long as possible"), file);
    expectLocation(ifs->getThen(), "s", 4002, spanOf(text, "m.s"), file);
    expectLocation(ifs->getNext(), "WHILE", 4009, spanOf(text, "(edges > 100)"), file);
}

}  // namespace

TEST_F(CompilerTest, SourceLocationsCoverTheirTokensOnTheLineWhereTheyEnd)
{
    std::string text = locatedModule;
    dorvaCompiler* m = compile("m", text);
    ASSERT_NE(m, nullptr) << (console.lines.empty() ? "" : console.lines[0]);
    EXPECT_EQ(spanOf(text, "u;").line, 10);
    checkLocations(m, text, modulePath("m"));
}

TEST_F(CompilerTest, CarriageReturnsCountInOffsets)
{
    std::string text;
    // Inserts a carriage return before every newline; offsets then count the CR bytes while lines
    // still count newlines only.
    for (char c : std::string(locatedModule)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    dorvaCompiler* m = compile("m", text);
    ASSERT_NE(m, nullptr) << (console.lines.empty() ? "" : console.lines[0]);
    checkLocations(m, text, modulePath("m"));
}

TEST_F(CompilerTest, ObjectCompilesOnce)
{
    put("single.mod", moduleWith("single", "apply once m.r"));
    dorvaCompiler c(&manager);
    // compile returns 1 the first time and 0 when the same object is asked again, even for the
    // same file; a missing file also gives 0.
    EXPECT_EQ(c.compile(String(modulePath("single").c_str())), 1);
    EXPECT_EQ(c.compile(String(modulePath("single").c_str())), 0);
    dorvaCompiler missing(&manager);
    EXPECT_EQ(missing.compile(String(dir.path("absent.mod").c_str())), 0);
}
