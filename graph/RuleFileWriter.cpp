// Writing .drl files: DirectedGraphRule::save.
//
// Layout, each line ending in a line feed:
//   directed graphrule <name>
//   {
//   TAB "left-hand side" / TAB "{" / <the side> / TAB "}"
//   TAB "interface" / TAB "{"
//   <TAB TAB "vertex " l " <-> " r, one line per vertex pair, then "edge " lines>
//   TAB "}" / <an empty line>
//   TAB "right-hand side" / TAB "{" / <the side> / TAB "}"
//   <TAB "application condition = [" text "]", when there is a condition>
//   }
// A side: for each vertex an empty line, then TAB TAB "vertex " ["@ "] n
// [" @ " m] [" = " variable], and when the vertex has a label or attributes a
// line " " TAB TAB "{", the body and TAB TAB "}"; for each edge TAB TAB "edge "
// n " : " s " -> " t [" = " variable], and when it has a label or attributes an
// empty line, TAB TAB "{", the body and TAB TAB "}". A body is TAB TAB TAB
// "label " label and one TAB TAB TAB line per attribute whose name is not framed
// by "__", with "[" text "]" for an expression.
//
// "@" marks a referenced left-hand-side vertex, "@ m" after a right-hand-side
// vertex the referenced vertex numbered m. Elements are numbered from 1 in file
// order (left-hand-side vertices, its edges, right-hand-side vertices, its
// edges). The interface lines are written from the last pair to the first: the
// reader puts each pair in front, so the pairs read back in their order.

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "foundation/MessageStream.h"
#include "graph/DirectedGraphRule.h"
#include "graph/ReplacingFile.h"
#include "graph/internal/AttributeText.h"
#include "graph/internal/ElementKeys.h"
#include "graph/internal/GraphFileFormat.h"
#include "graph/internal/PointerMap.h"
#include "graph/internal/RuleFileFormat.h"

namespace {

String shorten(const String& s)
{
    return zx::shortenForMessage(s);
}

bool readable(const String& name)
{
    return zx::isReadableName(name, zx::ruleFileKeywords);
}

}  // namespace

class RuleFileWriter {
public:
    RuleFileWriter(DirectedGraphRule& rule, const String& fileName) : m_rule(rule), m_fileName(fileName) {}

    // The whole file in text; false when the rule cannot be written (reported).
    bool write(std::string* text);

private:
    bool number();
    bool checkVariables();
    bool checkReferences();
    bool writeSide(DirectedGraph* side, bool left, const char* title);
    bool writeInterface();
    bool writeVertex(DirectedGraphVertex* v, bool left);
    bool writeEdge(DirectedGraphEdge* e, bool left);
    bool writeBody(const AttributedObject* x, bool left, const String& what);
    bool writeAttribute(const Attribute* a, bool left, const String& what);
    String describe(const AttributedObject* x, bool left, bool vertex) const;
    bool refuse(const String& reason);
    void put(const char* s) { m_text += s; }
    void put(const String& s) { m_text.append(s.cstr(), static_cast<std::size_t>(s.length())); }
    void putNumber(const AttributedObject* x) { put(zx::formatInt(*m_numbers.find(x))); }

    DirectedGraphRule& m_rule;
    const String& m_fileName;
    std::string m_text;
    PointerMap<const AttributedObject*, long> m_numbers;
    PointerMap<const AttributedObject*, const String*> m_variables;      // element -> its variable's name
    PointerMap<const AttributedObject*, const AttributedObject*> m_refers;  // referring -> referenced
    PointerMap<const AttributedObject*, char> m_referenced;
    bool m_hasExpressions = false;
};

bool RuleFileWriter::refuse(const String& reason)
{
    *consoleStream << "Rule not written to '" << m_fileName << "': " << reason << "!!!" << '\n';
    return false;
}

String RuleFileWriter::describe(const AttributedObject* x, bool left, bool vertex) const
{
    const long* n = m_numbers.find(x);
    return String(left ? "left-hand-side " : "right-hand-side ") + (vertex ? "vertex " : "edge ")
        + zx::formatInt(n ? *n : 0);
}

bool RuleFileWriter::write(std::string* text)
{
    if (!m_rule.m_lhs || !m_rule.m_rhs || !m_rule.m_interface)
        return refuse("the rule has no left-hand side, interface or right-hand side");
    if (!readable(m_rule.getName()))
        return refuse(String("the rule name '") + shorten(m_rule.getName()) + "' cannot be read back");
    if (!number() || !checkVariables() || !checkReferences())
        return false;
    put("directed graphrule ");
    put(m_rule.getName());
    put("\n{\n");
    if (!writeSide(m_rule.m_lhs, true, "left-hand side") || !writeInterface()
        || !writeSide(m_rule.m_rhs, false, "right-hand side"))
        return false;
    if (m_hasExpressions && m_rule.getVariables().isEmpty())
        return refuse("the right-hand side has expressions but the rule has no variables");
    const String& condition = m_rule.getCondition();
    if (!condition.isEmpty()) {
        if (!zx::isWritableExpression(condition))
            return refuse("the application condition cannot be read back");
        put("\tapplication condition = [");
        put(condition);
        put("]\n");
    }
    put("}\n");
    text->swap(m_text);
    return true;
}

bool RuleFileWriter::number()
{
    long next = 1;
    for (DirectedGraph* side : {m_rule.m_lhs, m_rule.m_rhs}) {
        m_numbers.reserve(static_cast<std::size_t>(side->vertexCount() + side->edgeCount()));
        for (auto* v : *side->getVertices())
            m_numbers.insert(v, next++);
        for (auto* e : *side->getEdges())
            m_numbers.insert(e, next++);
    }
    if (next - 1 > 2147483647L)
        return refuse("the rule has too many elements");
    return true;
}

// A variable must be bound to a left-hand-side element, and an element can
// carry one variable in the file.
bool RuleFileWriter::checkVariables()
{
    DirectedGraph* left = m_rule.m_lhs;
    for (const RuleVariable& v : m_rule.getVariables()) {
        if (!readable(v.name))
            return refuse(String("the variable name '") + shorten(v.name) + "' cannot be read back");
        if (!zx::vertexIn(left, v.element) && !zx::edgeIn(left, v.element))
            return refuse(String("the variable '") + v.name + "' is not bound to an element of the left-hand side");
        if (m_variables.contains(v.element))
            return refuse(String("an element is bound to the variables '") + v.name + "' and '"
                          + **m_variables.find(v.element) + "'");
        m_variables.insert(v.element, &v.name);
    }
    return true;
}

// A reference's vertex must be on the left-hand side, its referring vertices
// on the right-hand side, each referring to one vertex only.
bool RuleFileWriter::checkReferences()
{
    for (auto& reference : *m_rule.getReferences()) {
        if (!zx::vertexIn(m_rule.m_lhs, reference.vertex))
            return refuse("a reference names a vertex that is not on the left-hand side");
        m_referenced.insert(reference.vertex, 1);
        for (auto* w : reference.referring) {
            if (!zx::vertexIn(m_rule.m_rhs, w))
                return refuse("a referring vertex is not on the right-hand side");
            if (m_refers.contains(w))
                return refuse(describe(w, false, true) + " refers to more than one vertex");
            m_refers.insert(w, reference.vertex);
        }
    }
    return true;
}

bool RuleFileWriter::writeSide(DirectedGraph* side, bool left, const char* title)
{
    put("\t");
    put(title);
    put("\n\t{\n");
    for (auto* v : *side->getVertices())
        if (!writeVertex(v, left))
            return false;
    for (auto* e : *side->getEdges())
        if (!writeEdge(e, left))
            return false;
    put("\t}\n");
    return true;
}

bool RuleFileWriter::writeVertex(DirectedGraphVertex* v, bool left)
{
    put("\n\t\tvertex ");
    if (m_referenced.contains(v))
        put("@ ");
    putNumber(v);
    if (const AttributedObject** referenced = m_refers.find(v)) {
        put(" @ ");
        putNumber(*referenced);
    }
    if (const String** name = m_variables.find(v)) {
        put(" = ");
        put(**name);
    }
    put("\n");
    if (v->label().isEmpty() && v->getAttributes()->isEmpty())
        return true;
    put(" \t\t{\n");
    if (!writeBody(v, left, describe(v, left, true)))
        return false;
    put("\t\t}\n");
    return true;
}

bool RuleFileWriter::writeEdge(DirectedGraphEdge* e, bool left)
{
    const long* source = m_numbers.find(e->getSource());
    const long* target = m_numbers.find(e->getTarget());
    DirectedGraph* side = left ? m_rule.m_lhs : m_rule.m_rhs;
    if (!source || !target || !side->containsVertex(e->getSource()) || !side->containsVertex(e->getTarget()))
        return refuse(describe(e, left, false) + " has an end that is not a vertex of its side");
    put("\t\tedge ");
    putNumber(e);
    put(" : ");
    put(zx::formatInt(*source));
    put(" -> ");
    put(zx::formatInt(*target));
    if (const String** name = m_variables.find(e)) {
        put(" = ");
        put(**name);
    }
    put("\n");
    if (e->label().isEmpty() && e->getAttributes()->isEmpty())
        return true;
    put("\n\t\t{\n");
    if (!writeBody(e, left, describe(e, left, false)))
        return false;
    put("\t\t}\n");
    return true;
}

bool RuleFileWriter::writeInterface()
{
    put("\tinterface\n\t{\n");
    GraphMorphism* interface = m_rule.m_interface;
    for (int kind = 0; kind < 2; kind++) {
        bool vertices = kind == 0;
        List<MorphismPair>* pairs = vertices ? interface->getVertexPairs() : interface->getEdgePairs();
        std::vector<const MorphismPair*> inOrder;
        for (auto* n = pairs->headNode(); n; n = n->next)
            inOrder.push_back(n->item);
        for (auto it = inOrder.rbegin(); it != inOrder.rend(); ++it) {
            const MorphismPair& p = **it;
            bool fits = vertices ? zx::vertexIn(m_rule.m_lhs, p.from) && zx::vertexIn(m_rule.m_rhs, p.to)
                                 : zx::edgeIn(m_rule.m_lhs, p.from) && zx::edgeIn(m_rule.m_rhs, p.to);
            if (!fits)
                return refuse("an interface pair has an end that is not an element of its side");
            put(vertices ? "\t\tvertex " : "\t\tedge ");
            putNumber(p.from);
            put(" <-> ");
            putNumber(p.to);
            put("\n");
        }
    }
    put("\t}\n\n");
    return true;
}

bool RuleFileWriter::writeBody(const AttributedObject* x, bool left, const String& what)
{
    if (!x->label().isEmpty()) {
        if (!zx::isReadableLabel(x->label(), zx::ruleFileKeywords))
            return refuse(String("the label '") + shorten(x->label()) + "' of " + what + " cannot be read back");
        put("\t\t\tlabel ");
        put(x->label());
        put("\n");
    }
    static const String systemNames("__*__");
    for (auto* a : *x->getAttributes())
        if (!a->name().matches(systemNames) && !writeAttribute(a, left, what))
            return false;
    return true;
}

bool RuleFileWriter::writeAttribute(const Attribute* a, bool left, const String& what)
{
    if (!readable(a->name()))
        return refuse(String("the attribute name '") + shorten(a->name()) + "' of " + what + " cannot be read back");
    if (!zx::hasValueOfKnownKind(a))
        return refuse(String("the attribute '") + shorten(a->name()) + "' of " + what + " has no value of a known kind");
    int type = a->getType();
    put("\t\t\t");
    put(zx::attributeKeyword(type));
    put(a->name());
    put(" = ");
    // A vector's expression text is not part of the format.
    if (a->hasExpression() && type != Attribute::VectorType) {
        if (left)
            return refuse(String("the attribute '") + shorten(a->name()) + "' of " + what
                          + " has an expression on the left-hand side");
        if (!zx::isWritableExpression(a->expression()))
            return refuse(String("the expression of '") + shorten(a->name()) + "' of " + what + " cannot be read back");
        m_hasExpressions = true;
        put("[");
        put(a->expression());
        put("]");
    } else {
        String whyNot;
        if (!zx::appendAttributeValue(a, [&what] { return what; }, &m_text, &whyNot))
            return refuse(whyNot);
    }
    put("\n");
    return true;
}

// errno is set last, after the messages: the caller reads it.
bool DirectedGraphRule::save(const String& fileName)
{
    try {
        ReplacingFile file(fileName.cstr());
        if (!zx::openForSaving(file, "Rule", fileName))
            return false;
        std::string text;
        RuleFileWriter writer(*this, fileName);
        if (!writer.write(&text)) {
            errno = 0;
            return false;
        }
        if (!file.write(text) || !file.commit()) {
            *consoleStream << "Rule not written to '" << fileName << "': writing the file failed!!!" << '\n';
            errno = file.error();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Saying so would need memory too: the caller learns it from errno.
        errno = ENOMEM;
        return false;
    }
}
