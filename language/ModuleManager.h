#pragma once

#include "foundation/String.h"
#include "foundation/include/List.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Graph;
class GraphRule;
class dorvaCompiler;
class dorvaLibrary;
class dorvaTransformationUnit;

// The deepest level a module is compiled at (see dorvaModuleManager). A level
// takes some 1.7 KB of stack (2.5 KB under ThreadSanitizer, 5.2 KB under
// AddressSanitizer): the 500 levels (0.9 MB; 1.3 MB, 2.6 MB) fit, with the
// frames of the window that compiles, in the half of an 8 MiB stack that the
// reserve leaves.
constexpr int dorvaMaxModuleDepth = 500;

// The one keeper of everything the language system reads from disk: the
// graph-class handler libraries, the external graph rules and the compiled
// modules. Everything found stays loaded until the manager is destroyed; a
// module is compiled once and never again, even when its file changes.
//
// Names of modules and rules are dotted identifiers: the path form puts "/"
// for every "." (lib.graphs -> lib/graphs), the key is the last component
// (graphs). A module is found again by its key against the name it declares
// after "module" (a file whose declared name differs is compiled again at
// every top-level lookup); an external rule by its key against the rule's name
// together with its class name (a handler whose rules report another class
// name than the graph class, as the DirectedGraph handler's do, has every
// reference get a rule of its own). During a compilation (the outermost one
// and the modules it compiles on the way) each rule file is read only once,
// and the references to it within one transformation unit (its apply
// statements and conditions) share one copy of that reading, made by the
// handler's gcCloneGraphRule (without that export, the file read again for
// each unit). Units never share a rule object: a rule carries the state of
// its latest application, and two runs may go through two units at once. The
// next compilation reads the file again, so that it sees what changed.
//
// Environment variables (read at each use; unset counts as empty):
//   dorvaModules       search path of module files: path form + ".mod".
//   dorvaGraphClasses  ";"-separated directories of handler libraries
//                      "<Class>.gc". Handlers are loaded only from there, or,
//                      when the variable is empty, from the program's own
//                      plug-in directory (dorvaPluginDirectory()); never from
//                      the current directory.
//   dorvaGraphRules    search path of external rule files: the rule's dotted
//                      name with "/" for ".", then "." and <Class>EXTRULE.
//   <Class>EXTRULE, <Class>EXTGRAPH  the extensions of a class's rule and
//                      graph files, without the dot.
//
// Messages go to consoleStream. Ownership: the manager owns the handlers, the
// rules and the modules; at destruction modules go first, then rules, then the
// handler libraries (rules and conditions are objects of the handlers).
//
// A module compiles the modules it names there and then, nested inside its
// own compilation on the calling thread, so a chain of modules each naming
// the next nests as deep as the chain is long. A module is compiled at most
// dorvaMaxModuleDepth levels deep (the outermost compilation is level 1), and
// only while the thread's stack keeps dorvaStackReserve bytes free
// (dorvaStackHasReserve, language/Statement.h). The module past either bound
// is not compiled: the console gets the one line "Nesting too deep! module to
// compile: '<path>' at depth <depth>", and every compilation going on fails
// on its way out without messages of its own, but for the outermost one's
// "Module '<path>' contains errors!!!". Modules compiled before stay as they
// are.
//
// Thread safety: none; used by one thread at a time (the main thread's
// commands and compilations). A running unit calls no operation of it.
class dorvaModuleManager {
public:
    dorvaModuleManager();
    virtual ~dorvaModuleManager();
    dorvaModuleManager(const dorvaModuleManager&) = delete;
    dorvaModuleManager& operator=(const dorvaModuleManager&) = delete;

    // The loaded module whose declared name is the key of name, else the
    // module file found along dorvaModules, compiled now (its compile errors go
    // to the console). Null when there is no file or it does not compile.
    // While a module compiles it is already in the list, so that the modules
    // it uses (and that use it back) find it; a lookup that comes back to a
    // file being compiled gets that module, even under another declared name.
    // While a module picked by file compiles (compileModule,
    // compileModuleText), the folder of that file comes first: a file of the
    // name there is the module (compiled now in place of a loaded module of
    // the name from elsewhere, unless it is that module's file).
    dorvaCompiler* findModule(const String& name);
    // The file findModule would compile for name now (the folders of picked
    // files first, then dorvaModules); empty when there is none.
    String findModuleFile(const String& name) const;
    // Those folders in the order they are searched, for messages: each in
    // quotes, separated by ", "; "the current directory" for the current one.
    String moduleFolders() const;
    // Compiles the module file at path now, also when a module of the same
    // declared name is loaded; the modules it uses are looked for in the
    // file's folder first (see findModule). On success the new module takes
    // that name's place: findModule finds it and getModules lists it from now
    // on ("Using module '<name>' of '<path>' in place of the one of '<other
    // path>'" on the console when the older one came from another file).
    // Older modules of the name leave the list but stay until the manager
    // goes (runs and other modules may still use their units). Null when the
    // file does not compile (its errors go to the console); the older modules
    // then stay in the list.
    dorvaCompiler* compileModule(const String& path);
    // The same for text, the module as an editor shows it, compiled from
    // memory as the content of the file at path (messages and source
    // locations name path; its folder counts only when the file exists). An
    // empty path stands for a text without a file, named "untitled".
    dorvaCompiler* compileModuleText(const String& path, const std::string& text);
    // The unit of a qualified name (module "." unit, cut at the last "."),
    // loading the module when needed: an exported unit first, then any other.
    // Null without a module part, for a module of another graph class (unless
    // graphClass is empty), or without such a unit.
    dorvaTransformationUnit* findUnit(const String& qualifiedName, const String& graphClass);
    // The same among the exported units only.
    dorvaTransformationUnit* findExportedUnit(const String& qualifiedName, const String& graphClass);

    // Whether a module was refused for nesting too deep and the compilations
    // going on are failing on their way out (the refusal said why).
    bool givingUp() const { return m_givingUp; }
    // Whether module is being compiled inside the compilation of another.
    bool isNested(const dorvaCompiler* module) const;

    // The class's handler library, loaded on first use; null (after "Could
    // not open the graph class handler for '<Class>' !!!") when it cannot be
    // loaded; the next request tries again.
    dorvaLibrary* getHandler(const String& graphClass);
    // The external rule of that dotted name and class: one loaded before whose
    // name is the name's last component and whose class name is graphClass,
    // else read now through the handler's gcLoadGraphRule (while a module
    // compiles: the current unit's copy of the compilation's one reading of
    // the file, shared by that unit's references). Null
    // when there is no file (silently), no handler, or the handler gives none.
    GraphRule* findExternalRule(const String& name, const String& graphClass);
    // Called by module as it begins a transformation unit: the external rules
    // found from now on are that unit's own.
    void unitStarts(const dorvaCompiler* module);
    // The external rule of the innermost compilation going on whose file
    // findExternalRule looked for last and did not find along
    // dorvaGraphRules: its dotted name and that file ("chain.extend",
    // "chain/extend.drl"), both empty when there was none since the last
    // take (or no compilation goes on). Taking it forgets it.
    struct MissingRule {
        String name;
        String file;
    };
    MissingRule takeMissingRule();
    // The folders searched for rule files, for messages, as moduleFolders()
    // gives those of modules.
    String ruleFolders() const;
    // A new graph read through the class's handler from name + "." +
    // <Class>EXTGRAPH (name used as a path as it stands); the caller owns it.
    // Null on failure.
    Graph* loadGraph(const String& name, const String& graphClass);
    // Writes graph through the handler of its class; the handler's result, 0
    // on failure.
    int saveGraph(Graph* graph, const String& file);

    // The compiled modules, the most recently loaded first.
    List<dorvaCompiler*>* getModules() { return &m_modules; }
    // The external rules, the most recently loaded first (for reading; the
    // manager adds to it).
    List<GraphRule*>* getExternalRules() { return &m_rules; }
    // 1 when a module or rule was added since the last call; resets it.
    int takeChanged();

protected:
    // The library of a handler, or throws dorvaException.
    dorvaLibrary* loadHandler(const String& graphClass);
    dorvaCompiler* loadModule(const String& name);
    // Compiles path (text, when given, in its place) with folder as the
    // first folder of the lookups it makes (none when empty).
    dorvaCompiler* compileFile(const String& path, const std::string* text, const String& folder);
    GraphRule* loadExternalRule(const String& name, const String& graphClass);

private:
    struct HandlerRecord {
        std::unique_ptr<dorvaLibrary> library;
        String graphClass;
    };

    struct Compiling {
        String path;
        dorvaCompiler* module;
        // The folder of a picked file, searched first; empty for none.
        String folder;
        // The external rules of the unit being compiled, by class and path
        // (null: none could be made); the rules are in m_rules.
        std::unordered_map<std::string, GraphRule*> unitRules;
        // The rule file looked for last and not found (takeMissingRule).
        MissingRule missingRule;
    };

    String fileInFirstFolders(const String& name) const;
    dorvaCompiler* moduleOfFile(const String& path);
    dorvaCompiler* replaceByCompile(const String& path, const std::string* text);
    bool isCompiling(const dorvaCompiler* module) const;
    bool mayCompileAt(const String& path);
    dorvaTransformationUnit* unitOf(const String& qualifiedName, const String& graphClass, bool exportedOnly);
    GraphRule* loadRule(dorvaLibrary* handler, const String& path);
    GraphRule* unitCopy(dorvaLibrary* handler, const String& path, const std::string& key);
    void releaseReadings();
    void addRule(GraphRule* rule);
    const std::vector<GraphRule*>& rulesOfClass(const String& graphClass);

    std::vector<HandlerRecord> m_handlers;
    List<dorvaCompiler*> m_modules;
    List<GraphRule*> m_rules;
    // Modules being compiled (innermost last), and modules that failed: the
    // latter are out of the lookup list but kept, since modules compiled
    // meanwhile may apply their units.
    std::vector<Compiling> m_compiling;
    std::vector<std::unique_ptr<dorvaCompiler>> m_failed;
    // Modules replaced by a fresh compile of their name: kept like failed ones.
    std::vector<std::unique_ptr<dorvaCompiler>> m_replaced;
    // From a refusal for nesting too deep until the outermost compilation
    // ends.
    bool m_givingUp = false;
    int m_changed = 0;
    // The external rules by class name, oldest first, for m_indexedRules of
    // the list's rules.
    std::unordered_map<std::string, std::vector<GraphRule*>> m_rulesByClass;
    int m_indexedRules = 0;
    // The rule files read during the compilation going on, by class and path
    // (null: the file did not load); the units got copies.
    std::unordered_map<std::string, GraphRule*> m_readings;
};

// The program's module manager.
extern dorvaModuleManager theModuleManager;

namespace zx {
// The path form of a dotted name: every "." becomes "/".
String dorvaPathForm(const String& dottedName);
// Its key: the last dotted component.
String dorvaKey(const String& dottedName);
}
