#pragma once

#include "foundation/String.h"
#include "foundation/include/List.h"

class Graph;
class GraphRule;
class dorvaLibrary;

// The one keeper of everything the language system reads from disk: the
// graph-class handler libraries, the external graph rules and (see below) the
// compiled modules. Everything found stays loaded until the manager is
// destroyed; nothing is read twice (except as noted).
//
// Environment variables (read at each use; unset counts as empty):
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
// Thread safety: none; used by one thread at a time (the main thread's
// commands and compilations). A running unit calls no operation of it.
class dorvaModuleManager {
public:
    dorvaModuleManager();
    virtual ~dorvaModuleManager();
    dorvaModuleManager(const dorvaModuleManager&) = delete;
    dorvaModuleManager& operator=(const dorvaModuleManager&) = delete;

    // The class's handler library, loaded on first use; null (after "Could
    // not open the graph class handler for '<Class>' !!!") when it cannot be
    // loaded; the next request tries again.
    dorvaLibrary* getHandler(const String& graphClass);
    // The external rule of that dotted name and class: one loaded before whose
    // name is the name's last component and whose class name is graphClass,
    // else read now through the handler's gcLoadGraphRule. Null when there is
    // no file (silently), no handler, or the handler gives none.
    GraphRule* findExternalRule(const String& name, const String& graphClass);
    // A new graph read through the class's handler from name + "." +
    // <Class>EXTGRAPH (name used as a path as it stands); the caller owns it.
    // Null on failure.
    Graph* loadGraph(const String& name, const String& graphClass);
    // Writes graph through the handler of its class; the handler's result, 0
    // on failure.
    int saveGraph(Graph* graph, const String& file);

    // The external rules, the most recently loaded first.
    List<GraphRule*>* getExternalRules() { return &m_rules; }
    // 1 when a module or rule was added since the last call; resets it.
    int takeChanged();

protected:
    // The library of a handler, or throws dorvaException.
    dorvaLibrary* loadHandler(const String& graphClass);
    GraphRule* loadExternalRule(const String& name, const String& graphClass);

private:
    struct HandlerRecord {
        dorvaLibrary* library;
        String graphClass;
    };

    List<HandlerRecord> m_handlers;
    List<GraphRule*> m_rules;
    int m_changed = 0;
};

// The program's module manager.
extern dorvaModuleManager theModuleManager;

namespace zx {
// The path form of a dotted name: every "." becomes "/".
String dorvaPathForm(const String& dottedName);
// Its key: the last dotted component.
String dorvaKey(const String& dottedName);
}
