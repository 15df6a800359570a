#include "graph/internal/RuleAttributes.h"

#include "graph/GraphMorphism.h"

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

Expression* RuleExpressions::compiled(const String& text)
{
    std::string key(text.cstr(), static_cast<std::size_t>(text.length()));
    auto found = byText.find(key);
    if (found != byText.end())
        return found->second.get();
    // Texts a rule no longer holds (an editor changed them) are let go now and
    // then, so the store stays the size of the rule.
    if (byText.size() >= 1024)
        byText.clear();
    auto expression = std::make_unique<Expression>();
    try {
        expression->setText(text);
    } catch (exprException&) {
        return nullptr;
    }
    return byText.emplace(std::move(key), std::move(expression)).first->second.get();
}

void deleteAttributes(List<Attribute*>* list)
{
    for (auto* a : *list)
        delete a;
    list->clear();
}

namespace {

// An attribute of a's kind and name holding value, or null (value not of that
// kind). Raises nothing: the caller turns null into a failed computation.
Attribute* attributeFromValue(const Attribute* a, const ExprValue* value)
{
    switch (a->getType()) {
    case Attribute::IntegerType:
        if (value->isType(ExprValue::typeInteger))
            return new IntegerAttribute(a->name(), static_cast<const ExprInteger*>(value)->getValue());
        break;
    case Attribute::RealType:
        if (value->isType(ExprValue::typeReal))
            return new RealAttribute(a->name(), static_cast<const ExprReal*>(value)->getValue());
        break;
    case Attribute::BooleanType:
        if (value->isType(ExprValue::typeBoolean))
            return new BooleanAttribute(a->name(), static_cast<const ExprBoolean*>(value)->getValue());
        break;
    case Attribute::StringType:
        if (value->isType(ExprValue::typeString))
            return new StringAttribute(a->name(), static_cast<const ExprString*>(value)->text());
        break;
    default:
        break;
    }
    return nullptr;
}

// The value of a's expression text against context, or null when it cannot be
// computed. Evaluation failures of every code end here.
ExprValue* evaluateText(const Attribute* a, SymbolTable* context, RuleExpressions* expressions)
{
    try {
        if (!expressions)
            return Expression().evaluate(a->expression(), context);
        Expression* e = expressions->compiled(a->expression());
        return e ? e->evaluate(context) : nullptr;
    } catch (exprException&) {
        return nullptr;
    }
}

}  // namespace

bool computeRuleAttributes(const AttributedObject* source, SymbolTable* context, RuleExpressions* expressions,
                           List<Attribute*>* out)
{
    List<Attribute*> made;
    for (const Attribute* a : *source->getAttributes()) {
        Attribute* result = nullptr;
        if (a->hasExpression()) {
            ExprValue* value = evaluateText(a, context, expressions);
            result = value ? attributeFromValue(a, value) : nullptr;
            delete value;
        } else {
            result = a->clone();
        }
        if (!result) {
            deleteAttributes(&made);
            return false;
        }
        made.append(result);
    }
    for (auto* a : made)
        out->append(a);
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
