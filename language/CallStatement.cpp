/*
 * Builds and runs a "call" statement. The constructor splits the text at the first dot, loads the
 * named library, and looks up the function and its "Error" export. evaluate announces the call,
 * runs the function with the abort flag bound, and turns a zero result into a runtime exception
 * with the library's error text.
 */
#include "language/CallStatement.h"

#include "graph/internal/SearchAbort.h"
#include "language/DorvaException.h"

dorvaCall::dorvaCall(const String& text) : dorvaStatement(kindCall)
{
    int dot = text.find('.', 0);
    if (dot < 0)
        throw dorvaException("dorvaLibrary", "Could not find the character '.'");
    // The end index is inclusive, as in the scanner's quote stripping. For "lib.fn" the dot is at
    // 3, so 0..2 gives "lib" and 4..5 gives "fn".
    m_libraryName = text.substring(0, dot - 1);
    m_functionName = text.substring(dot + 1, text.length() - 1);
    m_library.load(m_libraryName);
    m_function = reinterpret_cast<Function>(m_library.getFunction(m_functionName));
    m_error = reinterpret_cast<ErrorFunction>(m_library.getFunction("Error"));
}

void dorvaCall::evaluate(Graph* graph, dorvaTransformationUnit* unit, GraphObserver* observer, int* abort)
{
    notify("CALL", observer);
    int result;
    {
        // A function that searches the graph through the core library stops
        // searching on abort like the statements' own searches.
        zx::SearchAbortScope bound(abort);
        result = m_function(graph, observer);
    }
    if (result != 0)
        return;
    throw dorvaRuntimeException("dorvaEvalCall", m_error(unit), unit);
}
