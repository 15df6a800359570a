#include "language/Compiler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "foundation/MessageStream.h"
#include "foundation/RegularFile.h"
#include "foundation/parser/ErrorDump.h"
#include "graph/GraphRule.h"
#include "language/ApplyStatement.h"
#include "language/CallStatement.h"
#include "language/Condition.h"
#include "language/DorvaException.h"
#include "language/Library.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"

namespace {

// ---- the module language -------------------------------------------------------
//
// ORDER: the token numbers are those dorvaCompilerScanner::onToken and the
// actions rely on (30 condition, 1002 string, 1003 backslash pair). Keywords
// come before identifiers: the first definition that matches wins.
const char* const moduleTokens = R"TXT(
$COMMENT : 0 = "%" {"$CHAR$"}.
$LXMODULE : 1 = "module".
$LXEND : 3 = "end".
$LXUSES : 4 = "uses".
$LXUNIT : 5 = "transformation unit".
$LXCALL : 7 = "call".
$LXAPPLY : 8 = "apply".
$LXEXPORTS : 9 = "exports".
$LXINITIAL : 10 = "initial".
$LXTERMINAL : 11 = "terminal".
$LXONCE : 12 = "once".
$LXALAP : 13 = "as long as possible".
$LXIMPLEMENTATION : 15 = "realized by".
$LXTRANSFORMATION : 23 = "body".
$LXOR : 24 = "|".
$LXTIMES : 27 = "times".
$LXSEQ : 28 = "<".
$LXGRAPHCLASS : 29 = "graph class".
$LXIF : 31 = "if".
$LXTHEN : 32 = "then".
$LXELSE : 33 = "else".
$LXWHILE : 34 = "while".
$LXDO : 35 = "do".
$LXCONDITION : 30 = "(" {(INTERNAL | "#)")} ")".
$NUMBER : 1000 = ["\-"] DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}].
$IDENTIFIER : 1001 = CHARS {"." CHARS}.
$STRING : 1002 = "\"" {(INTERNAL | "#"")} "\"".
$INTERNAL : 1003 = "\\" "$CHAR$".
CHARS = LETTER {LETTER | DIGITS09 | "_"}.
DIGITS09 = "0-9".
LETTER = "a-z" | "A-Z".
.
)TXT";

// ORDER: the action numbers are those of dorvaCompiler::onAction.
const char* const moduleGrammar = R"TXT(
MOD = $LXMODULE $IDENTIFIER <1> TYPE [USES] EXPORTS IMPLEMENTATION $LXEND ".".
TYPE = $LXGRAPHCLASS ":" $IDENTIFIER <10>.
USES = $LXUSES $IDENTIFIER <2> {"," $IDENTIFIER <2>} ";".
EXPORTS = $LXEXPORTS EUNIT {";" EUNIT}.
EUNIT = $LXUNIT $IDENTIFIER <3>.
IMPLEMENTATION = $LXIMPLEMENTATION UNIT {";" UNIT}.
UNIT = $LXUNIT $IDENTIFIER <4> INITIAL BODY TERMINAL $LXEND.
INITIAL = $LXINITIAL ":" <8> [$LXCONDITION <9>].
TERMINAL = $LXTERMINAL ":" <8> [$LXCONDITION <9>].
BODY = $LXTRANSFORMATION ":" STATEMENTS.
STATEMENTS = STATEMENT {";" STATEMENT}.
STATEMENT = CALL | APPLY | IF | WHILE.
CALL = $LXCALL $IDENTIFIER <5>.
IF = $LXIF $LXCONDITION <11> $LXTHEN STATEMENTS <12> [$LXELSE STATEMENTS <13>] $LXEND <14>.
WHILE = $LXWHILE $LXCONDITION <16> $LXDO STATEMENTS $LXEND <17>.
APPLY = $LXAPPLY ($LXONCE | $LXALAP | $NUMBER $LXTIMES) <6> $IDENTIFIER <7> {($LXOR | $LXSEQ) <18> $IDENTIFIER <7>}.
#MOD
)TXT";

// The characters kept before and after an error position for the dump.
constexpr int dumpBefore = 6;
constexpr int dumpAfter = 16;

// The integer part of a number token, clamped to the int range.
int integerPart(const char* text)
{
    bool negative = *text == '-';
    if (negative)
        text++;
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        v = std::min<long long>(v * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// False with *error the reason when the file cannot be opened or is no
// regular file (refused without waiting: a FIFO would block the reader).
// The blocks are read straight into bytes: a block buffer on the stack would
// stay in the frame of compile() wherever this is inlined, and that frame is
// one level of every chain of modules compiling modules.
bool readWholeFile(const char* path, std::vector<char>* bytes, int* error)
{
    const int fd = zx::openRegularFile(path, error);
    if (fd < 0)
        return false;
    constexpr std::size_t block = 65536;
    for (;;) {
        const std::size_t used = bytes->size();
        bytes->resize(used + block);
        const ssize_t n = ::read(fd, bytes->data() + used, block);
        bytes->resize(used + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0)
            break;
    }
    ::close(fd);
    return true;
}

}  // namespace

const char* dorvaCompiler::tokenDefinitions()
{
    return moduleTokens;
}

const char* dorvaCompiler::grammar()
{
    return moduleGrammar;
}

// ---- scanner ----------------------------------------------------------------------

int dorvaCompilerScanner::onToken(int number)
{
    if ((number == 1002 || number == 30) && text.length() >= 2) {
        String inner = String(text.cstr()).substring(1, text.length() - 2);
        text.clear();
        text.append(inner.cstr(), inner.length());
    } else if (number == 1003) {
        char c = cache->getChar();
        if (c)
            text.append(c);
    }
    return number;
}

// ---- the module --------------------------------------------------------------------

dorvaCompiler::dorvaCompiler(dorvaModuleManager* manager) : Parser(&m_scanner), m_manager(manager)
{
    m_ready = init(moduleGrammar, moduleTokens);
}

dorvaCompiler::~dorvaCompiler()
{
    releaseOpenBlocks();
    for (dorvaTransformationUnit** u = m_exported.first(); u; u = m_exported.next())
        delete *u;
    for (dorvaTransformationUnit** u = m_others.first(); u; u = m_others.next())
        delete *u;
}

int dorvaCompiler::compile(const String& path)
{
    if (!startCompile(path))
        return 0;
    int error = 0;
    if (!readWholeFile(path.cstr(), &m_text, &error) && (error == EISDIR || error == zx::notRegularFile)) {
        *consoleStream << "Module '" << m_sourceFile << "' is not a regular file!!!" << '\n';
        return 0;
    }
    indexLines();
    char dump[dumpBefore + dumpAfter + 1];
    int errorPos = -1;
    bool ok = parseFile(path.cstr(), dumpBefore, dumpAfter, dump, &errorPos);
    return finishCompile(ok, errorPos, dump);
}

int dorvaCompiler::compileText(const String& path, const std::string& text)
{
    if (!startCompile(path))
        return 0;
    m_text.assign(text.begin(), text.end());
    indexLines();
    char dump[dumpBefore + dumpAfter + 1];
    int errorPos = -1;
    bool ok = parseString(text.c_str(), dumpBefore, dumpAfter, dump, &errorPos);
    return finishCompile(ok, errorPos, dump);
}

bool dorvaCompiler::startCompile(const String& path)
{
    if (m_compiled || !m_ready)
        return false;
    m_compiled = true;
    m_sourceFile = path;
    return true;
}

void dorvaCompiler::indexLines()
{
    for (std::size_t i = 0; i < m_text.size(); i++)
        if (m_text[i] == '\n')
            m_lineFeeds.push_back(static_cast<int>(i));
}

int dorvaCompiler::finishCompile(bool ok, int errorPos, const char* dump)
{
    releaseOpenBlocks();
    // The text was needed for the spans only.
    std::vector<char>().swap(m_text);
    if (ok)
        return 1;
    // A module refused for nesting too deep has been named: the modules on
    // the way out to the outermost one fail without a line each.
    if (m_manager->givingUp() && m_manager->isNested(this))
        return 0;
    if (errorPos >= 0)
        reportSyntaxError(errorPos, dump);
    else
        *consoleStream << "Module '" << m_sourceFile << "' contains errors!!!" << '\n';
    return 0;
}

void dorvaCompiler::reportSyntaxError(int errorPos, const char* dump)
{
    *consoleStream << "Module '" << m_sourceFile << "' contains errors near position " << errorPos << " in line "
                   << lineOf(errorPos) << '\n';
    *consoleStream << "Dump '" << zx::escapeDump(dump) << "' !!!" << '\n';
}

// 1 + the line feeds before offset.
int dorvaCompiler::lineOf(int offset) const
{
    return 1 + static_cast<int>(std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), offset) - m_lineFeeds.begin());
}

std::vector<dorvaTransformationUnit*> dorvaCompiler::getExportsInOrder() const
{
    std::vector<dorvaTransformationUnit*> units;
    for (auto* unit : m_exported)
        units.push_back(unit);
    std::reverse(units.begin(), units.end());
    return units;
}

dorvaTransformationUnit* dorvaCompiler::getExportedUnit(const String& name) const
{
    for (auto* unit : m_exported)
        if (unit->getName() == name)
            return unit;
    return nullptr;
}

dorvaTransformationUnit* dorvaCompiler::getUnit(const String& name) const
{
    if (dorvaTransformationUnit* u = getExportedUnit(name))
        return u;
    for (auto* unit : m_others)
        if (unit->getName() == name)
            return unit;
    return nullptr;
}

// ---- building ------------------------------------------------------------------------

void dorvaCompiler::append(dorvaStatement* s)
{
    m_current->setNext(s);
    m_current = s;
}

// The walk has skipped the blanks after the token before it runs an action,
// so the token ends at the last character above the blanks before the input
// position. The line is that of the token's end.
void dorvaCompiler::locate(dorvaStatement* s, const String& key, int code, int tokenLength, int extra)
{
    const int end = tokenEnd();
    int start = std::max(0, end - tokenLength - extra);
    s->addLocation(key, code, lineOf(end), start, end, m_sourceFile);
}

int dorvaCompiler::tokenEnd()
{
    int end = std::min(getCache()->getPos(), static_cast<int>(m_text.size()));
    while (end > 0 && static_cast<unsigned char>(m_text[static_cast<std::size_t>(end - 1)]) <= 32)
        end--;
    return end;
}

// Heads of then, else and while parts left open by a failed compilation, with
// the statements built on them.
void dorvaCompiler::releaseOpenBlocks()
{
    for (OpenBlock& b : m_open)
        dorvaStatement::deleteChain(b.head);
    m_open.clear();
}

dorvaCondition* dorvaCompiler::makeCondition(const String& text)
{
    dorvaLibrary* handler = m_manager->getHandler(m_graphClass);
    if (!handler)
        return nullptr;
    gcGraphClassExpressionFunction make;
    try {
        make = reinterpret_cast<gcGraphClassExpressionFunction>(handler->getFunction("gcGraphClassExpression"));
    } catch (const dorvaException&) {
        *consoleStream << "Could not find the function 'gcGraphClassExpression' of the graph class handler for '"
                       << m_graphClass << "' !!!" << '\n';
        return nullptr;
    }
    String copy = text;
    m_manager->takeMissingRule();
    dorvaCondition* c = make(this, &copy, m_manager);
    if (!c) {
        const dorvaModuleManager::MissingRule missing = m_manager->takeMissingRule();
        reportMissingRule(missing.name, missing.file);
        *consoleStream << "Expression '" << text << "' contains errors!!!" << '\n';
    }
    return c;
}

// A rule name whose file is nowhere along the rule folders: which file, where
// it was looked for, and the line of the name (that of the token's end, as
// for source locations).
void dorvaCompiler::reportMissingRule(const String& name, const String& file)
{
    if (name.isEmpty())
        return;
    *consoleStream << "Rule '" << name << "' in line " << lineOf(tokenEnd()) << " not found: no file '" << file
                   << "' in " << m_manager->ruleFolders() << "!!!" << '\n';
}

// Say the grammar (the numbers are the actions of the grammar text):
//   MOD     = "module" id <1> TYPE [USES] EXPORTS IMPLEMENTATION "end" "."
//   TYPE    = "graph class" ":" id <10>
//   USES    = "uses" id <2> {"," id <2>} ";"
//   EUNIT   = "transformation unit" id <3>
//   UNIT    = "transformation unit" id <4> INITIAL BODY TERMINAL "end"
//   INITIAL = "initial" ":" <8> [condition <9>]   (TERMINAL alike)
//   CALL    = "call" id <5>
//   APPLY   = "apply" ("once" | "as long as possible" | number "times") <6>
//             id <7> {("|" | "<") <18> id <7>}
//   IF      = "if" condition <11> "then" STATEMENTS <12>
//             ["else" STATEMENTS <13>] "end" <14>
//   WHILE   = "while" condition <16> "do" STATEMENTS "end" <17>
int dorvaCompiler::onAction(int number)
{
    switch (number) {
    case 1:
        return defineModule();
    case 2:
        return useModule();
    case 3:
        m_exportNames.append(String(tokenText(0)));
        return 1;
    case 4:
        return declareUnit();
    case 5:
        return addCall();
    case 6:
        return addApply();
    case 7:
        return addEntry();
    case 8:
        return startCondition(std::strcmp(tokenText(0), "initial") == 0);
    case 9:
        return setUnitCondition();
    case 10:
        return setGraphClass();
    case 11:
        return openIf();
    case 12:
        return endThenPart();
    case 13:
        return endElsePart();
    case 14:
        return closeIf();
    case 16:
        return openWhile();
    case 17:
        return closeWhile();
    case 18:
        return setSeparator();
    default:
        return 0;
    }
}

int dorvaCompiler::defineModule()
{
    m_moduleName = tokenText(0);
    return 1;
}

// The used module is compiled now when needed; its units are reached later by
// qualified names.
int dorvaCompiler::useModule()
{
    String name(tokenText(0));
    if (m_manager->findModule(name))
        return 1;
    // A module that does not compile has said why already.
    if (!m_manager->givingUp() && m_manager->findModuleFile(name).isEmpty())
        *consoleStream << "Module '" << name << "' not found: no file '" << zx::dorvaPathForm(name) << ".mod' in "
                       << m_manager->moduleFolders() << "!!!" << '\n';
    return 0;
}

int dorvaCompiler::declareUnit()
{
    String name(tokenText(0));
    auto* unit = new dorvaTransformationUnit(name);
    bool exported = false;
    for (auto* n = m_exportNames.headNode(); n && !exported; n = n->next)
        exported = *n->item == name;
    (exported ? m_exported : m_others).prepend(unit);
    m_initialMode = m_terminalMode = 0;
    m_current = m_currentUnit = unit;
    m_currentApply = nullptr;
    m_manager->unitStarts(this);
    locate(unit, "UNIT", 4004, name.length(), 0);
    return 1;
}

int dorvaCompiler::addCall()
{
    String text(tokenText(0));
    try {
        auto* call = new dorvaCall(text);
        append(call);
        locate(call, "CALL", 4007, text.length(), 0);
        return 1;
    } catch (const dorvaException& e) {
        *consoleStream << "caugh't: " << e.getWhat() << '\n';
        *consoleStream << "from class: " << e.getWhere() << '\n';
        return 0;
    }
}

int dorvaCompiler::addApply()
{
    String mode(tokenText(0));
    int applyMode = dorvaApply::asLongAsPossible;
    int count = 1;
    if (mode == "once") {
        applyMode = dorvaApply::once;
    } else if (mode == "times") {
        applyMode = dorvaApply::times;
        count = integerPart(tokenText(1));
        if (count <= 1) {
            *consoleStream << "The number of times must be greater than one!" << '\n';
            return 0;
        }
    }
    auto* apply = new dorvaApply(applyMode, count, 0);
    append(apply);
    m_currentApply = apply;
    m_firstSeparator = 1;
    locate(apply, "APPLY", 4001, mode.length(), 0);
    return 1;
}

// An external rule of the module's class first, then a unit of this module
// (exported ones first), then a unit named with its module.
int dorvaCompiler::addEntry()
{
    String name(tokenText(0));
    m_manager->takeMissingRule();
    if (GraphRule* rule = m_manager->findExternalRule(name, m_graphClass)) {
        m_currentApply->addRule(rule);
        locate(m_currentApply, rule->getName(), 4002, name.length(), 0);
        return 1;
    }
    // Taken before units are looked for: the modules compiled on the way
    // look for rules of their own.
    const dorvaModuleManager::MissingRule missing = m_manager->takeMissingRule();
    dorvaTransformationUnit* unit = getUnit(name);
    if (!unit)
        unit = m_manager->findUnit(name, m_graphClass);
    if (!unit && m_manager->givingUp())
        return 0;
    if (!unit) {
        reportMissingRule(missing.name, missing.file);
        *consoleStream << "Unit or rule '" << name << "' not found!!!" << '\n';
        return 0;
    }
    m_currentApply->addUnit(unit);
    locate(m_currentApply, unit->getName(), 4003, name.length(), 0);
    return 1;
}

int dorvaCompiler::startCondition(int initial)
{
    m_initialMode = initial ? 1 : 0;
    m_terminalMode = initial ? 0 : 1;
    return 1;
}

int dorvaCompiler::setUnitCondition()
{
    String text(tokenText(0));
    dorvaCondition* c = makeCondition(text);
    if (!c)
        return 0;
    if (m_initialMode) {
        m_currentUnit->setInitial(c);
        locate(m_currentUnit, "INITIAL", 4005, text.length(), 2);
    } else {
        m_currentUnit->setTerminal(c);
        locate(m_currentUnit, "TERMINAL", 4006, text.length(), 2);
    }
    return 1;
}

int dorvaCompiler::setGraphClass()
{
    m_graphClass = tokenText(0);
    return m_manager->getHandler(m_graphClass) ? 1 : 0;
}

int dorvaCompiler::openIf()
{
    String text(tokenText(0));
    dorvaCondition* c = makeCondition(text);
    if (!c)
        return 0;
    auto* s = new dorvaIf();
    s->setCondition(c);
    locate(s, "IF", 4008, text.length(), 2);
    append(s);
    m_open.push_back(OpenBlock{s, new dorvaStatement(dorvaStatement::kindControl)});
    m_current = m_open.back().head;
    return 1;
}

int dorvaCompiler::endThenPart()
{
    OpenBlock& b = m_open.back();
    static_cast<dorvaIf*>(b.statement)->setThen(b.head->getNext());
    b.head->setNext(nullptr);
    m_current = b.head;
    return 1;
}

int dorvaCompiler::endElsePart()
{
    OpenBlock& b = m_open.back();
    static_cast<dorvaIf*>(b.statement)->setElse(b.head->getNext());
    b.head->setNext(nullptr);
    m_current = b.head;
    return 1;
}

int dorvaCompiler::closeIf()
{
    OpenBlock b = m_open.back();
    m_open.pop_back();
    delete b.head;
    m_current = b.statement;
    return 1;
}

int dorvaCompiler::openWhile()
{
    String text(tokenText(0));
    dorvaCondition* c = makeCondition(text);
    if (!c)
        return 0;
    auto* s = new dorvaWhile();
    s->setCondition(c);
    locate(s, "WHILE", 4009, text.length(), 2);
    append(s);
    m_open.push_back(OpenBlock{s, new dorvaStatement(dorvaStatement::kindWhileHead)});
    m_current = m_open.back().head;
    return 1;
}

int dorvaCompiler::closeWhile()
{
    OpenBlock b = m_open.back();
    m_open.pop_back();
    static_cast<dorvaWhile*>(b.statement)->setBody(b.head->getNext());
    b.head->setNext(nullptr);
    delete b.head;
    m_current = b.statement;
    return 1;
}

// The first separator of an apply chooses its order; the others must agree.
int dorvaCompiler::setSeparator()
{
    String separator(tokenText(0));
    bool ordered = separator == "<";
    if (m_firstSeparator) {
        m_firstSeparator = 0;
        m_currentApply->setOrdered(ordered ? 1 : 0);
        return 1;
    }
    if (ordered == (m_currentApply->isOrdered() != 0))
        return 1;
    *consoleStream << (m_currentApply->isOrdered() ? "Expected '<' but got '" : "Expected '|' but got '") << separator
                   << "'!!!" << '\n';
    return 0;
}
