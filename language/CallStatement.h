#pragma once

#include "foundation/String.h"
#include "language/Library.h"
#include "language/Statement.h"

class Graph;
class GraphObserver;

// call library.function: runs an export of a function library on the graph.
//
// The function library protocol: each callable export is
//   extern "C" int function(Graph* graph, GraphObserver* observer);
// (observer may be null) and returns non-zero for success; it may change the
// graph and report through the observer. The export
//   extern "C" String Error(dorvaTransformationUnit* unit);
// gives the error text after a failure. The library is loaded when the call is
// built (that is, when its module is compiled) and stays loaded with it.
class dorvaCall : public dorvaStatement {
public:
    using Function = int (*)(Graph*, GraphObserver*);
    using ErrorFunction = String (*)(dorvaTransformationUnit*);

    // text: library name, ".", function name (cut at the first "."; the
    // function name may hold further dots). Loads the library by name (no
    // search path: see dorvaLibrary::load) and looks up the function and
    // "Error". Throws dorvaException ("dorvaLibrary", "Could not find the
    // character '.'") without a ".", and dorvaLibrary's exceptions; the library
    // is freed again then.
    explicit dorvaCall(const String& text);

    String getLibraryName() const { return m_libraryName; }
    String getFunctionName() const { return m_functionName; }

    // Event 4000 "CALL", then the function with graph and observer. Result 0
    // throws dorvaRuntimeException ("dorvaEvalCall", Error(unit), unit).
    void evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort) override;

private:
    String m_libraryName;
    String m_functionName;
    dorvaLibrary m_library;
    Function m_function = nullptr;
    ErrorFunction m_error = nullptr;
};
