#pragma once

#include <charconv>
#include <memory>
#include <string>

#include "foundation/expression/Expression.h"

// Writes an expression tree as a compact text for the tests' tables:
//   values        17   2.5   true/false   "text"   (booleans other than 0/1: bool(2))
//   identifiers   the name
//   operators     +(a,b)  -(a,b)  *(a,b)  /(a,b)  neg(a)  not(a)  &&(a,b)  ||(a,b)
//                 ==(a,b) !=(a,b) <(a,b) <=(a,b) >(a,b) >=(a,b)
//   conditionals  ?(condition,then,else)
//   calls         lib.fn[argument,...]
// A missing child is written as _.
namespace zxtest {

// The shortest text that reads back as d, with ".0" on whole numbers ("3.0",
// "2.5", "inf", "-inf"; every NaN is "nan"), whatever the locale.
inline std::string numberText(double d)
{
    if (d != d)
        return "nan";  // whatever its sign bit
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".ein") == std::string::npos)
        s += ".0";
    return s;
}

inline std::string valueText(const ExprValue* v)
{
    switch (v->getType()) {
    case ExprValue::typeInteger: return std::to_string(static_cast<const ExprInteger*>(v)->getValue());
    case ExprValue::typeReal: return numberText(static_cast<const ExprReal*>(v)->getValue());
    case ExprValue::typeBoolean: {
        int b = static_cast<const ExprBoolean*>(v)->getValue();
        return b == 1 ? "true" : b == 0 ? "false" : "bool(" + std::to_string(b) + ")";
    }
    case ExprValue::typeString:
        return "\"" + std::string(static_cast<const ExprString*>(v)->getValue().cstr()) + "\"";
    default: return "type(" + std::to_string(v->getType()) + ")";
    }
}

inline std::string treeText(ExprNode* n)
{
    static const char* const ops[] = {"+", "-", "/", "*", "neg", "&&", "||", "not",
                                      "==", "!=", "<", "<=", ">", ">="};
    if (!n)
        return "_";
    if (n->isKind(ExprNode::kindValue))
        return valueText(static_cast<ExprValue*>(n));
    if (auto* o = dynamic_cast<ExprOperator*>(n)) {
        std::string s = std::string(ops[o->getOperator()]) + "(" + treeText(o->getLeft());
        if (!ExprOperator::isUnary(o->getOperator()))
            s += "," + treeText(o->getRight());
        return s + ")";
    }
    if (auto* c = dynamic_cast<ExprConditional*>(n))
        return "?(" + treeText(c->getCondition()) + "," + treeText(c->getThen()) + "," + treeText(c->getElse()) + ")";
    if (auto* call = dynamic_cast<ExprCall*>(n)) {
        std::string s = std::string(call->getName().cstr()) + "[";
        bool first = true;
        for (auto* a : call->getArguments()) {
            s += (first ? "" : ",") + treeText(a);
            first = false;
        }
        return s + "]";
    }
    if (auto* id = dynamic_cast<ExprIdentifier*>(n))
        return id->getName().cstr();
    return "?";
}

// The value of text evaluated against table as valueText writes it, "null" for
// no value, or "error <code>" for the exception it raised.
inline std::string evaluatedText(const char* text, SymbolTable& table)
{
    try {
        std::unique_ptr<ExprValue> v(Expression().evaluate(String(text), &table));
        return v ? valueText(v.get()) : "null";
    } catch (const exprException& e) {
        return "error " + std::to_string(e.getCode());
    }
}

}  // namespace zxtest
