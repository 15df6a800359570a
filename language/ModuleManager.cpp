#include "language/ModuleManager.h"

#include <cstdlib>

#include "foundation/MessageStream.h"
#include "graph/Graph.h"
#include "graph/GraphRule.h"
#include "language/Compiler.h"
#include "language/Condition.h"
#include "language/DorvaException.h"
#include "language/Library.h"
#include "language/Statement.h"

dorvaModuleManager theModuleManager;

namespace zx {

String dorvaPathForm(const String& dottedName)
{
    return dottedName.replace('.', '/');
}

String dorvaKey(const String& dottedName)
{
    return dorvaBaseName(dorvaPathForm(dottedName));
}

}  // namespace zx

namespace {

String environmentValue(const String& name)
{
    const char* v = std::getenv(name.cstr());
    return String(v ? v : "");
}

}  // namespace

dorvaModuleManager::dorvaModuleManager() = default;

dorvaModuleManager::~dorvaModuleManager()
{
    for (dorvaCompiler* m : m_modules)
        delete m;
    m_modules.clear();
    m_failed.clear();
    m_replaced.clear();
    for (GraphRule* r : m_rules)
        delete r;
    m_rules.clear();
    releaseReadings();
    m_handlers.clear();
}

int dorvaModuleManager::takeChanged()
{
    int c = m_changed;
    m_changed = 0;
    return c;
}

// ---- modules and units -------------------------------------------------------------

dorvaCompiler* dorvaModuleManager::findModule(const String& name)
{
    String first = fileInFirstFolders(name);
    if (!first.isEmpty())
        return moduleOfFile(first);
    String key = zx::dorvaKey(name);
    for (auto* module : m_modules)
        if (module->getName() == key)
            return module;
    return loadModule(name);
}

dorvaCompiler* dorvaModuleManager::loadModule(const String& name)
{
    String path = dorvaSearchFile(zx::dorvaPathForm(name) + ".mod", "dorvaModules");
    if (path.isEmpty())
        return nullptr;
    for (const Compiling& c : m_compiling)
        if (c.path == path)
            return c.module;
    return compileFile(path, nullptr, String());
}

String dorvaModuleManager::findModuleFile(const String& name) const
{
    String first = fileInFirstFolders(name);
    return first.isEmpty() ? dorvaSearchFile(zx::dorvaPathForm(name) + ".mod", "dorvaModules") : first;
}

namespace {

// Where a file of folder is: the folder "." stands for the current directory.
String fileIn(const String& folder, const String& file)
{
    if (folder == ".")
        return file;
    return folder == "/" ? folder + file : folder + "/" + file;
}

// Each folder once, in the order met.
void addFolder(std::vector<String>* folders, const String& folder)
{
    for (const String& f : *folders)
        if (f == folder)
            return;
    folders->push_back(folder);
}

const char* const currentDirectory = "the current directory";

// The directories of a search path as dorvaSearchFile goes through them.
void addPathFolders(std::vector<String>* folders, const String& variable)
{
    String path = environmentValue(variable);
    if (path.isEmpty())
        addFolder(folders, currentDirectory);
    for (int from = 0; from < path.length();) {
        int end = path.find(';', from);
        if (end < 0)
            end = path.length();
        if (end > from)
            addFolder(folders, String("'") + path.substring(from, end - 1) + "'");
        from = end + 1;
    }
}

String folderList(const std::vector<String>& folders)
{
    String text;
    for (const String& f : folders)
        text += (text.isEmpty() ? String() : String(", ")) + f;
    return text;
}

}  // namespace

// The folders of the files the user picked, innermost compilation first.
String dorvaModuleManager::fileInFirstFolders(const String& name) const
{
    String file = zx::dorvaPathForm(name) + ".mod";
    for (auto c = m_compiling.rbegin(); c != m_compiling.rend(); ++c)
        if (!c->folder.isEmpty() && dorvaFileExists(fileIn(c->folder, file)))
            return fileIn(c->folder, file);
    return String();
}

String dorvaModuleManager::moduleFolders() const
{
    std::vector<String> folders;
    for (auto c = m_compiling.rbegin(); c != m_compiling.rend(); ++c)
        if (!c->folder.isEmpty())
            addFolder(&folders, c->folder == "." ? String(currentDirectory) : String("'") + c->folder + "'");
    addPathFolders(&folders, "dorvaModules");
    return folderList(folders);
}

String dorvaModuleManager::ruleFolders() const
{
    std::vector<String> folders;
    addPathFolders(&folders, "dorvaGraphRules");
    return folderList(folders);
}

// A file that is compiled or compiling already is not compiled again.
dorvaCompiler* dorvaModuleManager::moduleOfFile(const String& path)
{
    for (const Compiling& c : m_compiling)
        if (c.path == path)
            return c.module;
    for (auto* module : m_modules)
        if (module->getSourceFile() == path)
            return module;
    return compileModule(path);
}

dorvaCompiler* dorvaModuleManager::compileModule(const String& path)
{
    return replaceByCompile(path, nullptr);
}

dorvaCompiler* dorvaModuleManager::compileModuleText(const String& path, const std::string& text)
{
    return replaceByCompile(path, &text);
}

// The picked file's folder is searched first for the modules it uses; a text
// without a file has none.
dorvaCompiler* dorvaModuleManager::replaceByCompile(const String& file, const std::string* text)
{
    const String path = file.isEmpty() ? String("untitled") : file;
    String folder;
    if (!file.isEmpty() && dorvaFileExists(path)) {
        folder = dorvaDirName(path);
        if (folder.isEmpty())
            folder = path.charAt(0) == '/' ? "/" : ".";
    }
    dorvaCompiler* module = compileFile(path, text, folder);
    if (!module)
        return nullptr;
    for (dorvaCompiler** m = m_modules.first(); m; m = m_modules.next()) {
        if (*m == module || !((*m)->getName() == module->getName()) || isCompiling(*m))
            continue;
        if (!((*m)->getSourceFile() == path))
            *consoleStream << "Using module '" << module->getName() << "' of '" << path << "' in place of the one of '"
                           << (*m)->getSourceFile() << "'" << '\n';
        m_replaced.emplace_back(*m);
        m_modules.removeCurrent();
    }
    return module;
}

bool dorvaModuleManager::isCompiling(const dorvaCompiler* module) const
{
    for (const Compiling& c : m_compiling)
        if (c.module == module)
            return true;
    return false;
}

bool dorvaModuleManager::isNested(const dorvaCompiler* module) const
{
    return isCompiling(module) && m_compiling.front().module != module;
}

// The compilation of a module nests inside that of the module naming it (see
// ModuleManager.h): at the bound the refusal is said once, and the
// compilations going on give up without trying further modules.
bool dorvaModuleManager::mayCompileAt(const String& path)
{
    if (m_givingUp)
        return false;
    const int depth = static_cast<int>(m_compiling.size()) + 1;
    if (depth <= dorvaMaxModuleDepth && dorvaStackHasReserve())
        return true;
    *consoleStream << "Nesting too deep! module to compile: '" << path << "' at depth " << depth << '\n';
    m_givingUp = !m_compiling.empty();
    return false;
}

dorvaCompiler* dorvaModuleManager::compileFile(const String& path, const std::string* text, const String& folder)
{
    if (!mayCompileAt(path))
        return nullptr;
    auto* module = new dorvaCompiler(this);
    m_modules.prepend(module);
    m_compiling.push_back(Compiling{path, module, folder, {}, {}});
    int ok = text ? module->compileText(path, *text) : module->compile(path);
    m_compiling.pop_back();
    if (m_compiling.empty()) {
        releaseReadings();
        m_givingUp = false;
    }
    if (ok) {
        m_changed = 1;
        return module;
    }
    for (dorvaCompiler** m = m_modules.first(); m; m = m_modules.next())
        if (*m == module) {
            m_modules.removeCurrent();
            break;
        }
    m_failed.emplace_back(module);
    return nullptr;
}

dorvaTransformationUnit* dorvaModuleManager::unitOf(const String& qualifiedName, const String& graphClass,
                                                    bool exportedOnly)
{
    int dot = -1;
    for (int i = qualifiedName.length() - 1; i >= 0 && dot < 0; i--)
        if (qualifiedName.charAt(i) == '.')
            dot = i;
    if (dot <= 0)
        return nullptr;
    dorvaCompiler* m = findModule(qualifiedName.substring(0, dot - 1));
    if (!m)
        return nullptr;
    if (!graphClass.isEmpty() && !(m->getGraphClass() == graphClass))
        return nullptr;
    String unit = qualifiedName.substring(dot + 1, qualifiedName.length() - 1);
    return exportedOnly ? m->getExportedUnit(unit) : m->getUnit(unit);
}

dorvaTransformationUnit* dorvaModuleManager::findUnit(const String& qualifiedName, const String& graphClass)
{
    return unitOf(qualifiedName, graphClass, false);
}

dorvaTransformationUnit* dorvaModuleManager::findExportedUnit(const String& qualifiedName, const String& graphClass)
{
    return unitOf(qualifiedName, graphClass, true);
}

// ---- handlers ----------------------------------------------------------------------

dorvaLibrary* dorvaModuleManager::getHandler(const String& graphClass)
{
    for (auto& handler : m_handlers)
        if (handler.graphClass == graphClass)
            return handler.library.get();
    try {
        return loadHandler(graphClass);
    } catch (const dorvaException&) {
        *consoleStream << "Could not open the graph class handler for '" << graphClass << "' !!!" << '\n';
        return nullptr;
    }
}

// Handler libraries are native code: they come only from directories the user
// named, or from the program's own plug-in directory, never from wherever the
// current directory happens to be.
dorvaLibrary* dorvaModuleManager::loadHandler(const String& graphClass)
{
    String file = graphClass + ".gc";
    std::unique_ptr<dorvaLibrary> library;
    if (environmentValue("dorvaGraphClasses").isEmpty()) {
        String dir = dorvaPluginDirectory();
        String path = dir + "/" + file;
        if (graphClass.isEmpty() || dir.isEmpty() || !dorvaFileExists(path))
            throw dorvaException("dorvaLibrary", String("Could not load the library '") + file + "' !!!");
        library = std::make_unique<dorvaLibrary>();
        library->load(path);
    } else {
        library = std::make_unique<dorvaLibrary>(file, "dorvaGraphClasses");
    }
    m_handlers.push_back(HandlerRecord{std::move(library), graphClass});
    return m_handlers.back().library.get();
}

// ---- external rules and graphs ---------------------------------------------------------

// Only the rules of the class can be the one: the others are not looked at.
GraphRule* dorvaModuleManager::findExternalRule(const String& name, const String& graphClass)
{
    String key = zx::dorvaKey(name);
    const std::vector<GraphRule*>& ofClass = rulesOfClass(graphClass);
    for (auto it = ofClass.rbegin(); it != ofClass.rend(); ++it)
        if ((*it)->getName() == key)
            return *it;
    return loadExternalRule(name, graphClass);
}

// During a compilation each rule file is read once, and the references of one
// unit share one copy of that reading (see unitStarts).
GraphRule* dorvaModuleManager::loadExternalRule(const String& name, const String& graphClass)
{
    String extension = environmentValue(graphClass + "EXTRULE");
    const String file = zx::dorvaPathForm(name) + "." + extension;
    String path = dorvaSearchFile(file, "dorvaGraphRules");
    if (path.isEmpty()) {
        if (!m_compiling.empty())
            m_compiling.back().missingRule = MissingRule{name, file};
        return nullptr;
    }
    const std::string key = std::string(graphClass.cstr()) + '\n' + path.cstr();
    if (!m_compiling.empty()) {
        auto& shared = m_compiling.back().unitRules;
        if (auto found = shared.find(key); found != shared.end())
            return found->second;
    }
    dorvaLibrary* handler = getHandler(graphClass);
    if (!handler)
        return nullptr;
    try {
        GraphRule* rule = m_compiling.empty() ? loadRule(handler, path) : unitCopy(handler, path, key);
        if (rule)
            addRule(rule);
        return rule;
    } catch (const dorvaException&) {
        *consoleStream << "Could not find the function 'gcLoadGraphRule' of graph class handler for '" << graphClass
                       << "' !!!" << '\n';
        return nullptr;
    }
}

// Throws dorvaException when the handler has no gcLoadGraphRule.
GraphRule* dorvaModuleManager::loadRule(dorvaLibrary* handler, const String& path)
{
    auto load = reinterpret_cast<gcLoadGraphRuleFunction>(handler->getFunction("gcLoadGraphRule"));
    String file = path;
    return load(&file);
}

// The unit's copy of the compilation's one reading of the file: the
// handler's gcCloneGraphRule, which costs far less than reading the file
// again, and holds the rule alone (a reading of the DirectedGraph handler is
// also its reader, with the compiled grammar: some 90 KB). A handler without
// that export has the file read again for each unit.
GraphRule* dorvaModuleManager::unitCopy(dorvaLibrary* handler, const String& path, const std::string& key)
{
    auto reading = m_readings.find(key);
    if (reading == m_readings.end())
        reading = m_readings.emplace(key, loadRule(handler, path)).first;
    GraphRule* copy = nullptr;
    if (reading->second) {
        gcCloneGraphRuleFunction clone = nullptr;
        try {
            clone = reinterpret_cast<gcCloneGraphRuleFunction>(handler->getFunction("gcCloneGraphRule"));
        } catch (const dorvaException&) {
            clone = nullptr;
        }
        copy = clone ? clone(reading->second) : nullptr;
        if (!copy)
            copy = loadRule(handler, path);
    }
    m_compiling.back().unitRules.emplace(key, copy);
    return copy;
}

// Rules hold the state of their latest application (the condition's bindings,
// the match search's shortcuts), so one rule object is applied by one run at
// a time. Two interpreter windows may run two units of a module at once:
// sharing stops at the unit, which one run alone goes through at a time.
void dorvaModuleManager::unitStarts(const dorvaCompiler* module)
{
    for (Compiling& c : m_compiling)
        if (c.module == module)
            c.unitRules.clear();
}

dorvaModuleManager::MissingRule dorvaModuleManager::takeMissingRule()
{
    if (m_compiling.empty())
        return MissingRule();
    MissingRule missing = m_compiling.back().missingRule;
    m_compiling.back().missingRule = MissingRule();
    return missing;
}

// The readings of one compilation go when it ends; the copies stay.
void dorvaModuleManager::releaseReadings()
{
    for (auto& reading : m_readings)
        delete reading.second;
    m_readings.clear();
}

void dorvaModuleManager::addRule(GraphRule* rule)
{
    rulesOfClass(rule->getClassName());
    m_rules.prepend(rule);
    m_rulesByClass[rule->getClassName().cstr()].push_back(rule);
    m_indexedRules = m_rules.count();
    m_changed = 1;
}

// Class names never change; the index is made again only when the list
// changed behind the manager's back.
const std::vector<GraphRule*>& dorvaModuleManager::rulesOfClass(const String& graphClass)
{
    if (m_indexedRules != m_rules.count()) {
        m_rulesByClass.clear();
        std::vector<GraphRule*> newestFirst;
        for (GraphRule* r : m_rules)
            newestFirst.push_back(r);
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            m_rulesByClass[(*it)->getClassName().cstr()].push_back(*it);
        m_indexedRules = m_rules.count();
    }
    static const std::vector<GraphRule*> none;
    auto found = m_rulesByClass.find(graphClass.cstr());
    return found == m_rulesByClass.end() ? none : found->second;
}

Graph* dorvaModuleManager::loadGraph(const String& name, const String& graphClass)
{
    String path = name + "." + environmentValue(graphClass + "EXTGRAPH");
    dorvaLibrary* handler = getHandler(graphClass);
    if (!handler)
        return nullptr;
    try {
        auto load = reinterpret_cast<gcLoadGraphFunction>(handler->getFunction("gcLoadGraph"));
        return load(&path);
    } catch (const dorvaException&) {
        *consoleStream << "Could not find the function 'gcLoadGraph' of graph class handler for '" << graphClass
                       << "' !!!" << '\n';
        return nullptr;
    }
}

int dorvaModuleManager::saveGraph(Graph* graph, const String& file)
{
    if (!graph)
        return 0;
    String graphClass = graph->getClassName();
    // getHandler prints the message of a handler that cannot be opened.
    dorvaLibrary* handler = getHandler(graphClass);
    if (!handler)
        return 0;
    try {
        auto save = reinterpret_cast<gcSaveGraphFunction>(handler->getFunction("gcSaveGraph"));
        String name = file;
        return save(graph, &name);
    } catch (const dorvaException&) {
        *consoleStream << "Could not find the function 'gcSaveGraph' of graph class handler for '" << graphClass
                       << "' !!!" << '\n';
        return 0;
    }
}
