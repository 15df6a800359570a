#pragma once

#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/parser/Parser.h"

class dorvaStatement;
class dorvaTransformationUnit;
class dorvaApply;
class dorvaCondition;
class dorvaModuleManager;

// The scanner of module texts: strings (1002) and conditions (30) lose their
// first and last characters (quotes, parentheses); a backslash pair (1003)
// takes the next input character as well.
class dorvaCompilerScanner : public Scanner {
public:
    int onToken(int number) override;
};

// One DORVA module: the compiler that reads a ".mod" file and, at the same
// time, the compiled module with its transformation units. Built by the module
// manager, compiled once, kept until exit.
//
// module NAME graph class : CLASS [uses M {, M};] exports transformation unit
// U {; transformation unit U} realized by UNIT {; UNIT} end.
// where UNIT is: transformation unit U initial : [(cond)] body : STATEMENTS
// terminal : [(cond)] end, and STATEMENTS are call lib.fn, apply (once | as
// long as possible | N times) E {(| or <) E}, if (cond) then STATEMENTS [else
// STATEMENTS] end, while (cond) do STATEMENTS end, separated by ";".
//
// Names met while compiling are resolved through the manager: used modules
// and qualified units are compiled on the way; rules are the external rules of
// the module's graph class; conditions are made by the class's handler; a call
// loads its library now. Messages go to consoleStream.
//
// Ownership: the module owns its units (and through them every statement and
// condition). Not thread-safe; the units run on the worker thread only while
// nothing compiles into them.
class dorvaCompiler : public Parser {
public:
    // An empty module whose names are resolved through manager (not owned).
    explicit dorvaCompiler(dorvaModuleManager* manager);
    ~dorvaCompiler() override;

    // Reads the module file at path: 1 when it parsed and every action
    // succeeded; 0 after the messages (a syntax error: "Module '<path>'
    // contains errors near position P in line L" and "Dump '<text>' !!!"; a
    // refused action: its own message, then "Module '<path>' contains
    // errors!!!"; a directory, a FIFO or a device, refused without reading:
    // "Module '<path>' is not a regular file!!!"). An object is compiled
    // once; a second call gives 0.
    int compile(const String& path);
    // The same for a module text in memory (read up to its first 0 byte), as
    // if it were the content of the file at path: messages name path, and the
    // source locations are offsets in text under that file name.
    int compileText(const String& path, const std::string& text);

    // The name after "module".
    String getName() const { return m_moduleName; }
    // The name after "graph class :".
    String getGraphClass() const { return m_graphClass; }
    // The path compiled (as handed to compile()).
    String getSourceFile() const { return m_sourceFile; }
    // A copy of the exported units, the last declared first.
    List<dorvaTransformationUnit*> getExports() const { return m_exported; }
    // The exported units in the order the module declares them, as the
    // windows list them.
    std::vector<dorvaTransformationUnit*> getExportsInOrder() const;
    // The exported unit of that name, or null.
    dorvaTransformationUnit* getExportedUnit(const String& name) const;
    // The unit of that name among the exported units, then the others; or null.
    dorvaTransformationUnit* getUnit(const String& name) const;
    // The units that are not exported, the last declared first.
    List<dorvaTransformationUnit*> getOthers() const { return m_others; }

    int onAction(int number) override;

    // The token-definition and grammar texts of the module language.
    static const char* tokenDefinitions();
    static const char* grammar();

private:
    // An open if or while and the temporary head of the chain its current
    // part is built on.
    struct OpenBlock {
        dorvaStatement* statement;
        dorvaStatement* head;
    };

    int defineModule();
    int useModule();
    int declareUnit();
    int addCall();
    int addApply();
    int addEntry();
    int startCondition(int initial);
    int setUnitCondition();
    int setGraphClass();
    int openIf();
    int endThenPart();
    int endElsePart();
    int closeIf();
    int openWhile();
    int closeWhile();
    int setSeparator();

    void append(dorvaStatement* s);
    dorvaCondition* makeCondition(const String& text);
    // After a name that is no rule: the rule file the manager did not find
    // for it, if any (name empty for none).
    void reportMissingRule(const String& name, const String& file);
    // Registers the span of the token just read (ending before the current
    // input position), widened by `extra` characters at the front.
    void locate(dorvaStatement* s, const String& key, int code, int tokenLength, int extra);
    // Where the token just read ends: one past its last character.
    int tokenEnd();
    void reportSyntaxError(int errorPos, const char* dump);
    void releaseOpenBlocks();
    bool startCompile(const String& path);
    void indexLines();
    int finishCompile(bool ok, int errorPos, const char* dump);
    int lineOf(int offset) const;

    dorvaModuleManager* m_manager;
    String m_sourceFile;
    dorvaCompilerScanner m_scanner;
    List<String> m_exportNames;
    std::vector<OpenBlock> m_open;
    dorvaStatement* m_current = nullptr;
    dorvaTransformationUnit* m_currentUnit = nullptr;
    dorvaApply* m_currentApply = nullptr;
    int m_initialMode = 0;
    int m_terminalMode = 0;
    int m_firstSeparator = 1;
    String m_moduleName;
    String m_graphClass;
    List<dorvaTransformationUnit*> m_exported;
    List<dorvaTransformationUnit*> m_others;
    bool m_ready = false;     // the grammar compiled
    bool m_compiled = false;  // compile() was called
    std::vector<char> m_text; // the file's bytes, for spans and line numbers
    std::vector<int> m_lineFeeds;  // offsets of the line feeds, ascending
};
