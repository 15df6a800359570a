#include "graph/internal/RuleAttributes.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "graph/GraphMorphism.h"
#include "graph/internal/ListNodes.h"

AttributedObject* imageUnderMatch(GraphMorphism* match, const AttributedObject* element)
{
    if (!match || !element)
        return nullptr;
    if (MorphismPair* p = match->findVertexPairFrom(element))
        return p->to;
    if (MorphismPair* p = match->findEdgePairFrom(element))
        return p->to;
    return nullptr;
}

RuleExpressions::Compiled* RuleExpressions::compiled(const String& text)
{
    std::string_view key(text.cstr() ? text.cstr() : "", static_cast<std::size_t>(text.length()));
    auto found = byText.find(key);
    if (found != byText.end())
        return found->second.get();
    // Texts a rule no longer holds (an editor changed them) are let go now and
    // then, so the store stays the size of the rule.
    if (byText.size() >= 1024) {
        byAttribute.reset();
        byText.clear();
    }
    auto c = std::make_unique<Compiled>();
    try {
        c->tree.setText(text);
    } catch (exprException&) {
        return nullptr;
    }
    c->hasProgram = c->program.compile(c->tree.getTree());
    auto placed = byText.emplace(std::string(key), std::move(c)).first;
    placed->second->text = placed->first;
    return placed->second.get();
}

std::uint64_t RuleExpressions::stampFor(const SymbolTable* context)
{
    if (!context || context != bindingsTable)
        return 0;
    if (!stampKnown) {
        stampKnown = true;
        tableStamp = 0;
        if (!bindings.valid)
            return 0;
        std::size_t k = 0;
        for (auto* n = context->symbols().headNode(); n; n = n->next, k++)
            if (k >= bindings.symbols.size() || n->item != bindings.symbols[k])
                return 0;
        tableStamp = k == bindings.symbols.size() ? bindings.serial : 0;
    }
    return tableStamp;
}

// An editor may change the attribute's text, or free the attribute and make
// another at its address: the text decides.
RuleExpressions::Compiled* RuleExpressions::compiledFor(const Attribute* a)
{
    const String& text = a->expression();
    const std::size_t length = static_cast<std::size_t>(text.length());
    if (Compiled** known = byAttribute.find(a)) {
        const std::string_view k = (*known)->text;
        if (k.size() == length && (length == 0 || std::memcmp(k.data(), text.cstr(), length) == 0))
            return *known;
    }
    Compiled* c = compiled(text);
    if (c)
        byAttribute.insert(a, c);
    return c;
}

void deleteAttributes(List<Attribute*>* list)
{
    for (auto* a : *list)
        delete a;
    list->clear();
}

namespace {

// A new K holding value with a's name (shared with the other attributes of
// that name where it can be).
template <class K, class V>
Attribute* named(const Attribute* a, const V& value)
{
    std::unique_ptr<K> k(new K(String(), value));
    k->takeNameOf(*a);
    return k.release();
}

// An attribute of a's kind and name holding value, or null (value not of that
// kind). Raises nothing: the caller turns null into a failed computation.
Attribute* attributeFromValue(const Attribute* a, const ExprScalar& value)
{
    switch (a->getType()) {
    case Attribute::IntegerType:
        if (value.type == ExprValue::typeInteger)
            return named<IntegerAttribute>(a, value.number);
        break;
    case Attribute::RealType:
        if (value.type == ExprValue::typeReal)
            return named<RealAttribute>(a, value.real);
        break;
    case Attribute::BooleanType:
        if (value.type == ExprValue::typeBoolean)
            return named<BooleanAttribute>(a, value.number);
        break;
    case Attribute::StringType:
        if (value.type == ExprValue::typeString)
            return named<StringAttribute>(a, value.string());
        break;
    default:
        break;
    }
    return nullptr;
}

// The most names a text's program resolves on the stack; a text with more is
// left to its tree.
constexpr std::size_t programNames = 16;

// The attribute computed from a's expression text against context by the
// text's program: false when the tree must compute it (no program, too many
// names, a binding the program cannot read); else true with the attribute,
// or null when it cannot be computed.
bool computeByProgram(const Attribute* a, RuleExpressions::Compiled& c, const SymbolTable& context, std::uint64_t stamp,
                      Attribute*& result)
{
    const std::vector<String>& names = c.program.names();
    if (!c.hasProgram || names.size() > programNames)
        return false;
    const Symbol* looked[programNames];
    const Symbol* const* symbols = looked;
    if (stamp != 0 && c.resolvedFor == stamp) {
        symbols = c.resolved.data();
    } else {
        for (std::size_t k = 0; k < names.size(); k++)
            looked[k] = ConditionProgram::resolve(context, names[k]);
        if (stamp != 0) {
            c.resolved.assign(looked, looked + names.size());
            c.resolvedFor = stamp;
        }
    }
    ExprScalar value;
    switch (c.program.compute(symbols, value)) {
    case ConditionProgram::Outcome::unknown:
        return false;
    case ConditionProgram::Outcome::failed:
        result = nullptr;
        return true;
    default:
        result = attributeFromValue(a, value);
        return true;
    }
}

// The value of a's expression text against context, or null when it cannot be
// computed. Evaluation failures of every code end here.
ExprValue* evaluateText(const Attribute* a, SymbolTable* context, RuleExpressions::Compiled* c)
{
    try {
        if (!c)
            return Expression().evaluate(a->expression(), context);
        return c->tree.evaluate(context);
    } catch (exprException&) {
        return nullptr;
    }
}

}  // namespace

Attribute* computeRuleAttribute(const Attribute* a, SymbolTable* context, RuleExpressions* expressions)
{
    if (!a->hasExpression())
        return a->clone();
    RuleExpressions::Compiled* c = nullptr;
    if (expressions) {
        c = expressions->compiledFor(a);
        if (!c)
            return nullptr;
        Attribute* result = nullptr;
        if (context && computeByProgram(a, *c, *context, expressions->stampFor(context), result))
            return result;
        // A library call may change the table.
        expressions->stampKnown = false;
    }
    std::unique_ptr<ExprValue> value(evaluateText(a, context, c));
    return value ? attributeFromValue(a, ExprScalar::of(*value)) : nullptr;
}

// Memory running out (std::bad_alloc from anywhere inside) also leaves out as
// it was, and passes on.
bool computeRuleAttributes(const AttributedObject* source, SymbolTable* context, RuleExpressions* expressions,
                           List<Attribute*>* out)
{
    const int before = out->count();
    auto dropNew = [&] {
        while (out->count() > before) {
            delete *out->last();
            out->removeLast();
        }
    };
    try {
        for (const Attribute* a : *source->getAttributes()) {
            std::unique_ptr<Attribute> result(computeRuleAttribute(a, context, expressions));
            if (!result) {
                dropNew();
                return false;
            }
            zx::ReadyNode<Attribute*> node(result.get());
            out->appendDetached(node.take());
            result.release();
        }
    } catch (...) {
        dropNew();
        throw;
    }
    return true;
}

// A target without attributes takes the computed ones themselves: what
// setAttributes would make of them are equal copies.
void applyRuleAttributes(AttributedObject* target, List<Attribute*>* computed)
{
    List<Attribute*>* own = target->getAttributes();
    if (own->isEmpty()) {
        for (auto* n = computed->headNode(); n; n = n->next)
            if (!own->append(*n->item))
                delete *n->item;
        computed->clear();
        return;
    }
    target->mergeAttributes(computed);
    deleteAttributes(computed);
}

bool evaluateRuleAttributes(AttributedObject* target, AttributedObject* source, SymbolTable* context)
{
    if (!target || !source)
        return false;
    List<Attribute*> computed;
    if (!computeRuleAttributes(source, context, nullptr, &computed))
        return false;
    applyRuleAttributes(target, &computed);
    return true;
}

namespace {

template <class K>
bool swapKind(Attribute* a, Attribute* b, bool exchange)
{
    K* x = dynamic_cast<K*>(a);
    K* y = dynamic_cast<K*>(b);
    if (!x || !y)
        return false;
    if (exchange)
        std::swap(x->getValue(), y->getValue());
    return true;
}

template <>
bool swapKind<VectorAttribute>(Attribute* a, Attribute* b, bool exchange)
{
    auto* x = dynamic_cast<VectorAttribute*>(a);
    auto* y = dynamic_cast<VectorAttribute*>(b);
    if (!x || !y)
        return false;
    if (exchange)
        x->getValue().swap(y->getValue());
    return true;
}

bool exchangeValues(Attribute* a, Attribute* b, bool exchange)
{
    if (!a || !b || a->getType() != b->getType())
        return false;
    switch (a->getType()) {
    case Attribute::BooleanType:
        return swapKind<BooleanAttribute>(a, b, exchange);
    case Attribute::IntegerType:
        return swapKind<IntegerAttribute>(a, b, exchange);
    case Attribute::RealType:
        return swapKind<RealAttribute>(a, b, exchange);
    case Attribute::StringType:
        return swapKind<StringAttribute>(a, b, exchange);
    case Attribute::VectorType:
        return swapKind<VectorAttribute>(a, b, exchange);
    default:
        return false;
    }
}

}  // namespace

bool canExchangeAttributeValues(const Attribute* a, const Attribute* b)
{
    return exchangeValues(const_cast<Attribute*>(a), const_cast<Attribute*>(b), false);
}

bool exchangeAttributeValues(Attribute* a, Attribute* b)
{
    return exchangeValues(a, b, true);
}
