/*
 * Implements ScriptedGraph::apply, which records each rule it is given with its mode and answers
 * that rule's scripted codes in order, repeating the last.
 */
#include "tests/language/support/LanguageTestSupport.h"

#include "graph/GraphRule.h"

namespace zxtest {

int ScriptedGraph::apply(GraphRule* rule, int mode, GraphObserver*)
{
    if (!rule)
        return 1;
    std::string name = rule->getName().cstr();
    tried.push_back(name);
    modes.push_back(mode);
    auto& codes = m_codes[name];
    // A rule that was never scripted, or scripted with no codes, answers 3.
    if (codes.empty())
        return 3;
    int c = codes.front();
    if (codes.size() > 1)
        codes.pop_front();
    return c;
}

}  // namespace zxtest
