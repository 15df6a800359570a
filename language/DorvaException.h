#pragma once

#include "foundation/String.h"

class dorvaTransformationUnit;

// The language system's exceptions. Thrown by value, caught by reference.
// Every exception names the operation that raised it (where) and says what
// went wrong (what); the run-time ones also carry the unit whose body was
// running. The worker prints its own fixed lines for the two condition
// violations, whose where and what are empty.
//
// Where texts in use: "dorvaLibrary" (plug-in loading, export lookup, the
// library and function names of a call), "dorvaEvaluate", "dorvaEvalIf",
// "dorvaEvalApply", "dorvaEvalCall" (run-time failures of statements).
class dorvaException {
public:
    dorvaException(const String& where, const String& what) : m_where(where), m_what(what) {}
    virtual ~dorvaException();
    dorvaException(const dorvaException&) = default;
    dorvaException& operator=(const dorvaException&) = default;

    String getWhere() const { return m_where; }
    String getWhat() const { return m_what; }

private:
    String m_where;
    String m_what;
};

// A statement failed while unit's body ran (the unit is not owned).
class dorvaRuntimeException : public dorvaException {
public:
    dorvaRuntimeException(const String& where, const String& what, dorvaTransformationUnit* unit)
        : dorvaException(where, what), m_unit(unit)
    {
    }
    dorvaTransformationUnit* getUnit() const { return m_unit; }

private:
    dorvaTransformationUnit* m_unit;
};

// unit's initial condition did not hold while the run was not aborted.
class dorvaInitialConditionViolated : public dorvaException {
public:
    explicit dorvaInitialConditionViolated(dorvaTransformationUnit* unit)
        : dorvaException(String(), String()), m_unit(unit)
    {
    }
    dorvaTransformationUnit* getUnit() const { return m_unit; }

private:
    dorvaTransformationUnit* m_unit;
};

// unit's terminal condition did not hold while the run was not aborted.
class dorvaTerminalConditionViolated : public dorvaException {
public:
    explicit dorvaTerminalConditionViolated(dorvaTransformationUnit* unit)
        : dorvaException(String(), String()), m_unit(unit)
    {
    }
    dorvaTransformationUnit* getUnit() const { return m_unit; }

private:
    dorvaTransformationUnit* m_unit;
};
