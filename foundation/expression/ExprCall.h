#pragma once

#include "foundation/SharedLibrary.h"
#include "foundation/String.h"
#include "foundation/expression/ExprValue.h"
#include "foundation/include/List.h"

class SymbolTable;

// The functions of a function library, called as "$(library.function)(...)".
//
// The library named L is the shared object "L.so", found by the platform's
// library search (see SharedLibrary); each function is exported under its
// plain name with C linkage:
//
//   extern "C" ExprValue* function(List<ExprValue*>* arguments, SymbolTable* context);
//
// arguments: the values of the argument expressions in written order (an
// empty list without arguments); they and the list stay the program's, which
// deletes them right after the call: the function reads them and keeps or
// deletes none. context: the table of the evaluation; its values are the
// table's. Result: a new value of one of the four kinds (ExprInteger, ExprReal,
// ExprBoolean, ExprString, or a class derived from one), or null for "no
// value". The program copies the result into a value of its own and deletes
// the library's object at once; a result whose type code is not 1 to 4, or
// whose class does not match its type code, counts as no value.
typedef ExprValue* (*ExprFunction)(List<ExprValue*>* arguments, SymbolTable* context);

// A call of a library function (kind 3, like an identifier).
//
// The node loads its library when it is made and releases it when it is
// deleted; every call node loads for itself (the platform counts the loads).
// Not thread-safe: used by one thread at a time.
class ExprCall : public ExprNode {
public:
    // name is "library.function" (split at the first full stop). Loads the
    // library and finds the function; raises code 7 when the library cannot be
    // loaded and code 6 when it lacks the function (the library is released
    // first).
    explicit ExprCall(const String& name);
    // Releases the library, then deletes the argument nodes.
    ~ExprCall() override;

    // Appends an argument node, which the call then owns.
    void addArgument(ExprNode* argument);

    // Evaluates the arguments in written order, calls the function and returns
    // a program-made copy of its result, or null when it gave no value. Code 1
    // when the node has no function or an argument yields no value.
    ExprValue* evaluate(SymbolTable* context) override;

    // "library.function" as written.
    const String& getName() const { return m_name; }
    // The argument nodes in written order (the call's; do not change them).
    List<ExprNode*>& getArguments() { return m_arguments; }

private:
    String m_name;
    SharedLibrary m_library;
    ExprFunction m_function;
    List<ExprNode*> m_arguments;
};
