#pragma once

#include <memory>
#include <vector>

#include "foundation/String.h"
#include "language/Library.h"

class Graph;
class GraphObserver;

// Layout plug-ins: shared objects named "<name>.layout" that arrange the
// vertices of a graph in space. A plug-in exports, with C linkage and these
// undecorated names, any of:
//
//   const char* lyDescription();
//       A text that describes the layout; the plug-in keeps owning it.
//       Called by the layout chooser when its entry is selected.
//   void lyConfigure();
//       Called on the GUI thread: by the graph editor before each layout run,
//       by the interpreter window once after the plug-in was chosen and on
//       its configure command.
//   void lyCompleteLayout(Graph* graph, GraphObserver* observer);
//       Changes attributes (above all "position", a vector of three doubles)
//       of the graph's existing vertices in place and returns when done. It
//       may call observer->notify any number of times on the calling thread;
//       with a null observer it reports nothing. The graph editor calls it on
//       a thread of its own, with an observer that shows each report on the
//       GUI thread while the calling thread waits; the interpreter window on
//       its worker thread, with a null observer and without the render lock.
//       Either window's GUI thread meanwhile draws the scene, which holds
//       copies of the positions, and leaves the graph alone. A call that
//       never returns holds its window, but not the program (see MainFrame).
//
// Graph and GraphObserver cross the boundary in the layout of the core
// library's headers, so plug-ins are built against those headers with the
// same compiler. A plug-in runs inside the program's process: one that
// crashes takes the program with it.
//
// Where they are found: the environment variable ZentabrixLayout. The layout
// chooser lists the "*.layout" files of the one directory it names
// (listLayouts); the chosen name is located along the same variable read as a
// ";"-separated search path (findLayout). An unset or empty variable lists
// nothing and locates nothing: a plug-in is never taken from the current
// directory.

using LayoutDescriptionFunction = const char* (*)();
using LayoutConfigureFunction = void (*)();
using LayoutCompleteFunction = void (*)(Graph* graph, GraphObserver* observer);

// The environment variable that names where the layout plug-ins are.
constexpr const char* layoutVariable = "ZentabrixLayout";

// The chooser's entries for the directory named by ZentabrixLayout: the names
// of its regular files that end in ".layout", each cut at its last "." (a.b
// for a.b.layout), sorted by name. The variable names one directory, with or
// without a closing "/" or "\" (a ";"-separated list names no directory and
// lists nothing). Empty when the variable is unset or empty, or the directory
// cannot be read.
std::vector<String> listLayouts();
// The same for a directory given by name (empty for an empty name).
std::vector<String> listLayoutsIn(const String& directory);

// The path of name + ".layout" in the first directory of ZentabrixLayout (a
// ";"-separated search path) that holds it; empty when none does, or when
// the variable is unset or empty.
String findLayout(const String& name);

// One loaded layout plug-in and its exports. Not copyable. A plug-in is used
// by one thread at a time, except that lyCompleteLayout may run on a worker
// while nothing else is called.
class LayoutPlugin {
public:
    // Loads the plug-in at path (a path with a "/", as findLayout gives it).
    // Throws dorvaException ("dorvaLibrary", "Could not load the library '" +
    // path + "' !!!") when it does not load, also for an empty path or one
    // without "/" (which the platform would search for elsewhere).
    explicit LayoutPlugin(const String& path);
    ~LayoutPlugin();
    LayoutPlugin(const LayoutPlugin&) = delete;
    LayoutPlugin& operator=(const LayoutPlugin&) = delete;

    // The plug-in at path, or null when it cannot be loaded; never throws.
    static std::unique_ptr<LayoutPlugin> open(const String& path);

    // The description copied into text (a null text gives ""); false, with
    // text unchanged, when the plug-in has no lyDescription.
    bool describe(String& text) const;
    // Calls lyConfigure; false when the plug-in has none.
    bool configure() const;
    // Calls lyCompleteLayout(graph, observer); false when the plug-in has none.
    bool completeLayout(Graph* graph, GraphObserver* observer) const;

    bool hasDescription() const { return m_describe != nullptr; }
    bool hasConfigure() const { return m_configure != nullptr; }
    bool hasCompleteLayout() const { return m_complete != nullptr; }
    const String& path() const { return m_path; }

private:
    String m_path;
    dorvaLibrary m_library;
    LayoutDescriptionFunction m_describe = nullptr;
    LayoutConfigureFunction m_configure = nullptr;
    LayoutCompleteFunction m_complete = nullptr;
};
