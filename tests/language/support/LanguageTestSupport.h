#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graph/Graph.h"
#include "graph/GraphObserver.h"
#include "language/Condition.h"
#include "language/SourceLocation.h"
#include "language/Statement.h"
#include "tests/graph/support/GraphTestSupport.h"

namespace zxtest {

// Sets (or unsets, for a null value) an environment variable while it lives.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string m_name, m_old;
    bool m_had;
};

// Records the events it receives: for 4000 the location's key, else the
// number. onEvent (if set) runs after each record, on the sending thread.
class StatementRecorder : public GraphObserver {
public:
    void notify(int event, void* d1, void*, void*, void*) override
    {
        if (event == StatementReached)
            trace.push_back(static_cast<dorvaSourceLocation*>(d1)->key.cstr());
        else
            trace.push_back(std::to_string(event));
        if (onEvent)
            onEvent(event, d1);
    }
    std::vector<std::string> trace;
    std::function<void(int, void*)> onEvent;
};

// A condition that gives scripted results (the last one repeats) and counts
// its tests; `destroyed` (if set) is raised by its destructor.
class ScriptedCondition : public dorvaCondition {
public:
    explicit ScriptedCondition(std::deque<int> results, int* destroyed = nullptr)
        : m_results(std::move(results)), m_destroyed(destroyed)
    {
    }
    ~ScriptedCondition() override
    {
        if (m_destroyed)
            (*m_destroyed)++;
    }
    int test(Graph*, int* abort) override
    {
        tests++;
        if (onTest)
            onTest(abort);
        int r = m_results.front();
        if (m_results.size() > 1)
            m_results.pop_front();
        return r;
    }
    int tests = 0;
    std::function<void(int*)> onTest;

private:
    std::deque<int> m_results;
    int* m_destroyed;
};

// A statement that records its evaluations into a shared trace and may run a
// hook (e.g. to set the abort flag).
class TraceStatement : public dorvaStatement {
public:
    TraceStatement(std::vector<std::string>* trace, std::string name)
        : dorvaStatement(kindCall), m_trace(trace), m_name(std::move(name))
    {
    }
    void evaluate(Graph*, dorvaTransformationUnit*, GraphObserver*, int* abort) override
    {
        m_trace->push_back(m_name);
        if (hook)
            hook(abort);
    }
    std::function<void(int*)> hook;

private:
    std::vector<std::string>* m_trace;
    std::string m_name;
};

// A graph whose apply(rule, mode, observer) answers scripted codes per rule
// name (the last one repeats) and records the names tried.
class ScriptedGraph : public Graph {
public:
    ScriptedGraph() : Graph("ScriptedGraph") {}
    int apply(GraphRule* rule, int mode, GraphObserver*) override;
    void script(const std::string& rule, std::deque<int> codes) { m_codes[rule] = std::move(codes); }
    std::vector<std::string> tried;
    std::vector<int> modes;

private:
    std::map<std::string, std::deque<int>> m_codes;
};

}  // namespace zxtest
