#include "graph/internal/ConditionProgram.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <typeinfo>

namespace {

// The values the program reads itself: the parser's literals and the
// bindings are of these classes exactly.
bool isOwnValue(const ExprNode& n)
{
    const std::type_info& t = typeid(n);
    return t == typeid(ExprInteger) || t == typeid(ExprReal) || t == typeid(ExprBoolean) || t == typeid(ExprString);
}

// A name's value when bound to a symbol: failed for none, unknown for a
// value of a class other than the program's own.
ConditionProgram::Outcome symbolValue(const Symbol* s, ExprScalar& out)
{
    if (!s || !s->value)
        return ConditionProgram::Outcome::failed;
    if (!isOwnValue(*s->value))
        return ConditionProgram::Outcome::unknown;
    // Its fields alone (out is a fresh value): a string is borrowed, nothing
    // owned moves.
    const ExprScalar v = ExprScalar::of(*s->value);
    out.type = v.type;
    out.number = v.number;
    out.real = v.real;
    out.text = v.text;
    return ConditionProgram::Outcome::valued;
}

// Whether the symbol's value is an integer of the program's own class.
bool symbolInteger(const Symbol* s, std::int32_t& number)
{
    if (!s || !s->value || typeid(*s->value) != typeid(ExprInteger))
        return false;
    number = static_cast<const ExprInteger*>(s->value)->getValue();
    return true;
}

// The readers of the names' values: by symbol, or by input.
struct BySymbol {
    const Symbol* const* symbols;
    ConditionProgram::Outcome value(int slot, ExprScalar& out) const { return symbolValue(symbols[slot], out); }
    bool integer(int slot, std::int32_t& number) const { return symbolInteger(symbols[slot], number); }
};

struct ByInput {
    const ConditionProgram::Input* inputs;
    ConditionProgram::Outcome value(int slot, ExprScalar& out) const
    {
        const ConditionProgram::Input& v = inputs[slot];
        if (v.type == 0)
            return symbolValue(v.symbol, out);
        out.type = v.type;
        out.number = v.number;
        out.real = v.real;
        out.text = v.type == ExprValue::typeString ? v.text : nullptr;
        return ConditionProgram::Outcome::valued;
    }
    bool integer(int slot, std::int32_t& number) const
    {
        const ConditionProgram::Input& v = inputs[slot];
        if (v.type == 0)
            return symbolInteger(v.symbol, number);
        number = v.number;
        return v.type == ExprValue::typeInteger;
    }
};

}  // namespace

bool ConditionProgram::compile(const ExprNode* tree)
{
    m_nodes.clear();
    m_names.clear();
    m_root = tree ? add(tree) : -1;
    if (m_root < 0) {
        m_nodes.clear();
        m_names.clear();
    }
    return m_root >= 0;
}

// The node's index, or -1 for a node the program does not know (anywhere
// below it too). A missing node, and a node missing a part, fails when it is
// evaluated, as the tree's does.
int ConditionProgram::add(const ExprNode* node)
{
    Node n{Kind::missing, 0, {-1, -1, -1}, -1, ExprScalar()};
    if (node) {
        const std::type_info& t = typeid(*node);
        if (isOwnValue(*node)) {
            n.kind = Kind::literal;
            n.literal = ExprScalar::of(*static_cast<const ExprValue*>(node));
            if (n.literal.type == ExprValue::typeString) {
                n.literal.owned = n.literal.string();
                n.literal.text = nullptr;
            }
        } else if (t == typeid(ExprIdentifier)) {
            n.kind = Kind::name;
            n.slot = static_cast<int>(m_names.size());
            m_names.push_back(static_cast<const ExprIdentifier*>(node)->getName());
        } else if (t == typeid(ExprOperator)) {
            // A missing operand fails the operator before either is evaluated.
            auto* o = static_cast<const ExprOperator*>(node);
            n.op = o->getOperator();
            bool unary = ExprOperator::isUnary(n.op);
            if (o->getLeft() && (unary || o->getRight())) {
                n.kind = unary ? Kind::unary : Kind::binary;
                if ((n.part[0] = add(o->getLeft())) < 0 || (!unary && (n.part[1] = add(o->getRight())) < 0))
                    return -1;
            }
        } else if (t == typeid(ExprConditional)) {
            // So does a missing part the conditional.
            auto* c = static_cast<const ExprConditional*>(node);
            if (c->getCondition() && c->getThen() && c->getElse()) {
                n.kind = Kind::conditional;
                if ((n.part[0] = add(c->getCondition())) < 0 || (n.part[1] = add(c->getThen())) < 0
                    || (n.part[2] = add(c->getElse())) < 0)
                    return -1;
            }
        } else {
            return -1;
        }
    }
    m_nodes.push_back(std::move(n));
    return static_cast<int>(m_nodes.size()) - 1;
}

const Symbol* ConditionProgram::resolve(const SymbolTable& table, const String& name)
{
    const int length = name.length();
    for (auto* n = table.symbols().headNode(); n; n = n->next) {
        const String& s = n->item->name;
        if (s.length() == length && (length == 0 || std::memcmp(s.cstr(), name.cstr(), static_cast<std::size_t>(length)) == 0))
            return n->item;
    }
    return nullptr;
}

ConditionProgram::Outcome ConditionProgram::compute(const Symbol* const* symbols, ExprScalar& out) const
{
    return m_root < 0 ? Outcome::unknown : evaluate(m_root, BySymbol{symbols}, out);
}

ConditionProgram::Result ConditionProgram::run(const Symbol* const* symbols) const
{
    return verdict(BySymbol{symbols});
}

ConditionProgram::Result ConditionProgram::runWith(const Input* inputs) const
{
    return verdict(ByInput{inputs});
}

template <class Names>
ConditionProgram::Result ConditionProgram::verdict(const Names& names) const
{
    // The usual condition, one comparison of two integers, without a scalar.
    if (m_root >= 0) {
        const Node& n = m_nodes[static_cast<std::size_t>(m_root)];
        std::int32_t x, y;
        bool holds;
        if (n.kind == Kind::binary && integerLeaf(n.part[0], names, x) && integerLeaf(n.part[1], names, y)
            && compared(n.op, x, y, holds))
            return holds ? Result::holds : Result::fails;
    }
    ExprScalar value;
    switch (m_root < 0 ? Outcome::unknown : evaluate(m_root, names, value)) {
    case Outcome::unknown:
        return Result::unknown;
    case Outcome::failed:
        return Result::fails;
    default:
        return value.type == ExprValue::typeBoolean && value.number != 0 ? Result::holds : Result::fails;
    }
}

// An integer literal, or a name bound to an integer of the program's own
// class: its number (what evaluate() would give as an integer).
template <class Names>
bool ConditionProgram::integerLeaf(int index, const Names& names, std::int32_t& number) const
{
    const Node& n = m_nodes[static_cast<std::size_t>(index)];
    if (n.kind == Kind::literal) {
        number = n.literal.number;
        return n.literal.type == ExprValue::typeInteger;
    }
    return n.kind == Kind::name && names.integer(n.slot, number);
}

bool ConditionProgram::comparesTwoNames(int* left, int* right) const
{
    if (m_root < 0)
        return false;
    const Node& n = m_nodes[static_cast<std::size_t>(m_root)];
    bool ignored;
    if (n.kind != Kind::binary || !compared(n.op, 0, 0, ignored))
        return false;
    const Node& a = m_nodes[static_cast<std::size_t>(n.part[0])];
    const Node& b = m_nodes[static_cast<std::size_t>(n.part[1])];
    if (a.kind != Kind::name || b.kind != Kind::name)
        return false;
    *left = a.slot;
    *right = b.slot;
    return true;
}

// As the tree: an operator needs values of one type from both operands (no
// short cut) and an entry in the operator table; the conditional a boolean,
// and then only the chosen part is evaluated. Without side effects, the
// first failure decides.
template <class Names>
ConditionProgram::Outcome ConditionProgram::evaluate(int index, const Names& names, ExprScalar& out) const
{
    const Node& n = m_nodes[static_cast<std::size_t>(index)];
    switch (n.kind) {
    case Kind::missing:
        return Outcome::failed;
    case Kind::literal:
        out.type = n.literal.type;
        out.number = n.literal.number;
        out.real = n.literal.real;
        out.text = &n.literal.string();
        return Outcome::valued;
    case Kind::name:
        return names.value(n.slot, out);
    case Kind::unary: {
        ExprScalar a;
        Outcome o = evaluate(n.part[0], names, a);
        if (o != Outcome::valued)
            return o;
        return exprUnary(n.op, a, out) ? Outcome::valued : Outcome::failed;
    }
    case Kind::binary: {
        std::int32_t x, y;
        bool holds;
        if (integerLeaf(n.part[0], names, x) && integerLeaf(n.part[1], names, y)) {
            if (compared(n.op, x, y, holds)) {
                out.type = ExprValue::typeBoolean;
                out.number = holds ? 1 : 0;
                return Outcome::valued;
            }
            // Two integers as the general path below reads them.
            ExprScalar a, b;
            a.type = b.type = ExprValue::typeInteger;
            a.number = x;
            b.number = y;
            return exprBinary(n.op, a, b, out) ? Outcome::valued : Outcome::failed;
        }
        ExprScalar a, b;
        Outcome o = evaluate(n.part[0], names, a);
        if (o != Outcome::valued)
            return o;
        o = evaluate(n.part[1], names, b);
        if (o != Outcome::valued)
            return o;
        if (a.type != b.type)
            return Outcome::failed;
        return exprBinary(n.op, a, b, out) ? Outcome::valued : Outcome::failed;
    }
    case Kind::conditional: {
        ExprScalar c;
        Outcome o = evaluate(n.part[0], names, c);
        if (o != Outcome::valued)
            return o;
        if (c.type != ExprValue::typeBoolean)
            return Outcome::failed;
        return evaluate(c.number != 0 ? n.part[1] : n.part[2], names, out);
    }
    }
    return Outcome::failed;
}
