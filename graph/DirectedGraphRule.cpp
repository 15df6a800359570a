#include "graph/DirectedGraphRule.h"

#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "graph/internal/ElementKeys.h"
#include "graph/internal/PointerMap.h"

// ---- the scanner ---------------------------------------------------------------------

int RuleScanner::onToken(int number)
{
    m_kinds[m_count % remembered] = number;
    m_count++;
    return GraphScanner::onToken(number);
}

int RuleScanner::kind(int i) const
{
    if (i < 0 || i >= remembered || i >= m_count)
        return -1;
    return m_kinds[(m_count - 1 - i) % remembered];
}

void RuleScanner::forgetKinds()
{
    m_count = 0;
}

// ---- construction ----------------------------------------------------------------------

// The Parser base only keeps the scanner's address here; the scanner member is
// built right after the bases.
DirectedGraphRule::DirectedGraphRule()
    : Parser(&m_scanner),
      GraphRule("DirectedGraphRule"),
      m_currentGraph(nullptr),
      m_currentElement(nullptr),
      m_lhs(nullptr),
      m_interface(nullptr),
      m_rhs(nullptr),
      m_reading(nullptr),
      m_readerReady(false)
{
}

DirectedGraphRule::DirectedGraphRule(const String& name, DirectedGraph* lhs, GraphMorphism* interface,
                                     DirectedGraph* rhs)
    : DirectedGraphRule()
{
    setName(name);
    m_lhs = lhs;
    m_interface = interface;
    m_rhs = rhs;
}

DirectedGraphRule::~DirectedGraphRule()
{
    delete m_lhs;
    delete m_interface;
    delete m_rhs;
}

DirectedGraphRule* toDirectedGraphRule(GraphRule* rule)
{
    // The class name says what the object claims to be; the cast checks that it
    // is one (a plug-in's rule of another class could carry the name). A rule of
    // exactly this class (the usual case, asked several times per rewriting
    // step) carries its name from construction on, which nothing changes: its
    // type alone answers, with no text compared and no search of the class
    // hierarchy. The name to compare with is made once.
    if (!rule)
        return nullptr;
    if (typeid(*rule) == typeid(DirectedGraphRule))
        return static_cast<DirectedGraphRule*>(rule);
    static const String className("DirectedGraphRule");
    if (!rule->isA(className))
        return nullptr;
    return dynamic_cast<DirectedGraphRule*>(rule);
}

Graph* DirectedGraphRule::lhs()
{
    return m_lhs;
}

GraphMorphism* DirectedGraphRule::interface()
{
    return m_interface;
}

Graph* DirectedGraphRule::rhs()
{
    return m_rhs;
}

// ---- consistency --------------------------------------------------------------------------

namespace {

bool hasVertexPairExactly(const GraphMorphism& m, const AttributedObject* from, const AttributedObject* to)
{
    for (auto& pair : *const_cast<GraphMorphism&>(m).getVertexPairs())
        if (pair.from == from && pair.to == to)
            return true;
    return false;
}

}  // namespace

// Beyond the pairs' ends, a rule must keep the ends of every edge it keeps and
// may only make new vertices refer to deleted or kept left-side vertices: a rule
// that kept an edge but deleted its end would leave a host edge pointing to a
// deleted vertex.
int DirectedGraphRule::isConsistent()
{
    if (!m_lhs || !m_rhs || !m_interface)
        return 0;
    for (auto& pair : *m_interface->getVertexPairs())
        if (!zx::vertexIn(m_lhs, pair.from) || !zx::vertexIn(m_rhs, pair.to))
            return 0;
    for (auto& pair : *m_interface->getEdgePairs()) {
        DirectedGraphEdge* from = zx::edgeIn(m_lhs, pair.from);
        DirectedGraphEdge* to = zx::edgeIn(m_rhs, pair.to);
        if (!from || !to)
            return 0;
        if (!hasVertexPairExactly(*m_interface, from->getSource(), to->getSource())
            || !hasVertexPairExactly(*m_interface, from->getTarget(), to->getTarget()))
            return 0;
    }
    // The kept right-side vertices are gathered only for a rule with references.
    if (getReferences()->isEmpty())
        return 1;
    PointerMap<const AttributedObject*, char> keptRight;
    for (auto& pair : *m_interface->getVertexPairs())
        keptRight.insert(pair.to, 1);
    for (auto& reference : *getReferences()) {
        if (!zx::vertexIn(m_lhs, reference.vertex))
            return 0;
        for (auto* w : reference.referring)
            if (!zx::vertexIn(m_rhs, w) || keptRight.contains(w))
                return 0;
    }
    return 1;
}

// ---- replacing the content ------------------------------------------------------------

// The side and interface objects stay (views may hold them); their content is
// replaced by other's elements, which the moved variables, references and
// interface pairs point to.
void DirectedGraphRule::takeContentOf(DirectedGraphRule& other)
{
    takeRuleContentOf(other);
    if (m_lhs && other.m_lhs)
        m_lhs->takeContentOf(*other.m_lhs);
    else
        std::swap(m_lhs, other.m_lhs);
    if (m_rhs && other.m_rhs)
        m_rhs->takeContentOf(*other.m_rhs);
    else
        std::swap(m_rhs, other.m_rhs);
    if (m_interface && other.m_interface)
        *m_interface = *other.m_interface;
    else
        std::swap(m_interface, other.m_interface);
}

// ---- copying ----------------------------------------------------------------------------

namespace {

typedef PointerMap<const AttributedObject*, AttributedObject*> Copies;

// The copy of x (null stays null); false when x has none.
bool copyOf(Copies& copies, const AttributedObject* x, AttributedObject** copy)
{
    if (!x) {
        *copy = nullptr;
        return true;
    }
    AttributedObject** found = copies.find(x);
    *copy = found ? *found : nullptr;
    return found != nullptr;
}

bool copyPairs(Copies& copies, List<MorphismPair>* from, List<MorphismPair>* to)
{
    for (const MorphismPair& p : *from) {
        MorphismPair pair{nullptr, nullptr};
        if (!copyOf(copies, p.from, &pair.from) || !copyOf(copies, p.to, &pair.to))
            return false;
        if (!to->append(pair))
            throw std::bad_alloc();
    }
    return true;
}

}  // namespace

DirectedGraphRule* DirectedGraphRule::clone()
{
    if (!m_lhs || !m_rhs || !m_interface)
        return nullptr;
    try {
        auto copy = std::make_unique<DirectedGraphRule>(getName(), new DirectedGraph(), new GraphMorphism(),
                                                        new DirectedGraph());
        Copies copies;
        if (!m_lhs->copyInto(*copy->m_lhs, copies) || !m_rhs->copyInto(*copy->m_rhs, copies)
            || !copyPairs(copies, m_interface->getVertexPairs(), copy->m_interface->getVertexPairs())
            || !copyPairs(copies, m_interface->getEdgePairs(), copy->m_interface->getEdgePairs()))
            return nullptr;
        // The variables go to the front one by one: the oldest first.
        std::vector<const RuleVariable*> variables;
        for (const RuleVariable& v : getVariables())
            variables.push_back(&v);
        for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
            AttributedObject* element;
            if (!copyOf(copies, (*it)->element, &element) || !copy->addVariable((*it)->name, element))
                return nullptr;
        }
        for (const ReferenceRecord& r : *getReferences()) {
            AttributedObject* vertex;
            if (!copyOf(copies, r.vertex, &vertex) || !copy->addReference(static_cast<DirectedGraphVertex*>(vertex)))
                return nullptr;
            for (GraphVertex* w : r.referring) {
                AttributedObject* referring;
                if (!copyOf(copies, w, &referring)
                    || !copy->addReferring(static_cast<DirectedGraphVertex*>(vertex),
                                           static_cast<DirectedGraphVertex*>(referring)))
                    return nullptr;
            }
        }
        if (!copy->setCondition(getCondition()))
            return nullptr;
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
