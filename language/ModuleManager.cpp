#include "language/ModuleManager.h"

#include <cstdlib>

#include "foundation/MessageStream.h"
#include "graph/Graph.h"
#include "graph/GraphRule.h"
#include "language/Compiler.h"
#include "language/Condition.h"
#include "language/DorvaException.h"
#include "language/Library.h"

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
    releaseParsedRules();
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
    return compileFile(path);
}

dorvaCompiler* dorvaModuleManager::compileModule(const String& path)
{
    dorvaCompiler* module = compileFile(path);
    if (!module)
        return nullptr;
    for (dorvaCompiler** m = m_modules.first(); m; m = m_modules.next())
        if (*m != module && (*m)->getName() == module->getName()) {
            m_replaced.emplace_back(*m);
            m_modules.removeCurrent();
        }
    return module;
}

dorvaCompiler* dorvaModuleManager::compileFile(const String& path)
{
    auto* module = new dorvaCompiler(this);
    m_modules.prepend(module);
    m_compiling.push_back(Compiling{path, module});
    int ok = module->compile(path);
    m_compiling.pop_back();
    if (m_compiling.empty())
        releaseParsedRules();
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

GraphRule* dorvaModuleManager::loadExternalRule(const String& name, const String& graphClass)
{
    String extension = environmentValue(graphClass + "EXTRULE");
    String path = dorvaSearchFile(zx::dorvaPathForm(name) + "." + extension, "dorvaGraphRules");
    if (path.isEmpty())
        return nullptr;
    dorvaLibrary* handler = getHandler(graphClass);
    if (!handler)
        return nullptr;
    try {
        GraphRule* rule = readRule(handler, path, graphClass);
        if (!rule)
            return nullptr;
        addRule(rule);
        return rule;
    } catch (const dorvaException&) {
        *consoleStream << "Could not find the function 'gcLoadGraphRule' of graph class handler for '" << graphClass
                       << "' !!!" << '\n';
        return nullptr;
    }
}

// Outside a compilation the file is read. During one it is read once: each
// reference gets its own copy of that reading (the handler's
// gcCloneGraphRule), which costs far less than reading the file again. A
// handler without that export has the file read at every reference.
GraphRule* dorvaModuleManager::readRule(dorvaLibrary* handler, const String& path, const String& graphClass)
{
    auto load = reinterpret_cast<gcLoadGraphRuleFunction>(handler->getFunction("gcLoadGraphRule"));
    gcCloneGraphRuleFunction clone = nullptr;
    if (!m_compiling.empty()) {
        try {
            clone = reinterpret_cast<gcCloneGraphRuleFunction>(handler->getFunction("gcCloneGraphRule"));
        } catch (const dorvaException&) {
            clone = nullptr;
        }
    }
    String file = path;
    if (!clone)
        return load(&file);
    std::string key = std::string(graphClass.cstr()) + '\n' + path.cstr();
    auto parsed = m_parsedRules.find(key);
    if (parsed == m_parsedRules.end())
        parsed = m_parsedRules.emplace(key, load(&file)).first;
    if (!parsed->second)
        return nullptr;
    GraphRule* copy = clone(parsed->second);
    return copy ? copy : load(&file);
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

// The readings of one compilation go when it ends; the copies stay.
void dorvaModuleManager::releaseParsedRules()
{
    for (auto& parsed : m_parsedRules)
        delete parsed.second;
    m_parsedRules.clear();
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
