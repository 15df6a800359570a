// The rule document: the rule, its two views, the edit mode, interface
// numbering, deleting elements without leaving pairs behind, and .drl files.

#include "app/RuleDocument.h"

#include <vector>

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphMorphism.h"
#include "scene/OVXobject.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/SceneNavigator.h"
#include "views/UndoHistory.h"

namespace {

// "n:", the text both partners of pair n show before their labels.
String markOf(int n)
{
    return zx::formatInt(n) + ":";
}

// Removes every entry of the list for which drop holds.
template <class T, class Drop>
void removeWhere(List<T>& list, Drop drop)
{
    for (T* x = list.first(); x; x = list.next())
        if (drop(*x))
            list.removeCurrent();
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------

RuleDocument::RuleDocument(OVXscene* leftWorld, OVXcontext* leftContext, OVXscene* rightWorld,
                           OVXcontext* rightContext)
    : SceneDocument(nullptr, nullptr),
      m_leftView(nullptr),
      m_rightView(nullptr),
      m_mode(LeftHandSide),
      m_rule(nullptr),
      m_nextMark(1)
{
    auto* left = new DirectedGraph();
    auto* right = new DirectedGraph();
    m_rule = new DirectedGraphRule("unnamed", left, new GraphMorphism(), right);
    m_leftView = new GraphView(left, leftWorld, leftContext);
    m_rightView = new GraphView(right, rightWorld, rightContext);
}

// The rule owns the graphs: the views let go of them before they are deleted.
RuleDocument::~RuleDocument()
{
    for (GraphView* view : {m_leftView, m_rightView}) {
        view->releaseGraph();
        delete view;
    }
    delete m_rule;
}

GraphView* RuleDocument::getActiveView() const
{
    switch (m_mode) {
    case LeftHandSide:
        return m_leftView;
    case RightHandSide:
        return m_rightView;
    default:
        return nullptr;
    }
}

GraphView* RuleDocument::getView(int side) const
{
    return side == LeftHandSide ? m_leftView : (side == RightHandSide ? m_rightView : nullptr);
}

bool RuleDocument::isModified() const
{
    return m_leftView->isModified() || m_rightView->isModified();
}

// ---- the interface -----------------------------------------------------------------------------

void RuleDocument::linkSelected()
{
    // The number is used up whatever the interface says to the pair.
    const String mark = markOf(m_nextMark++);
    OVXobject* a = m_leftView->getNavigator() ? m_leftView->getNavigator()->getSelected() : nullptr;
    OVXobject* b = m_rightView->getNavigator() ? m_rightView->getNavigator()->getSelected() : nullptr;
    if (!a || !b)
        return;
    m_leftView->setMark(a, mark);
    m_rightView->setMark(b, mark);
    GraphMorphism* interface = m_rule->getInterface();
    if (a->getType() == OVX_SHAPE) {
        DirectedGraphVertex* from = m_leftView->findVertex(a);
        DirectedGraphVertex* to = m_rightView->findVertex(b);
        if (from && to)
            interface->addVertexPair(from, to);
    } else {
        DirectedGraphEdge* from = m_leftView->findEdge(a);
        DirectedGraphEdge* to = m_rightView->findEdge(b);
        if (from && to)
            interface->addEdgePair(from, to);
    }
}

void RuleDocument::markPair(AttributedObject* left, AttributedObject* right)
{
    const String mark = markOf(m_nextMark++);
    // A pair read from a file may lack an end (a number its side does not have).
    if (OVXobject* object = left ? m_leftView->objectOf(left) : nullptr)
        m_leftView->setMark(object, mark);
    if (OVXobject* object = right ? m_rightView->objectOf(right) : nullptr)
        m_rightView->setMark(object, mark);
}

// In the order the pairs were added, which is the order of the file's lines:
// the interface puts each new pair in front, so its lists are walked from the
// back. The lists are walked by their nodes: the interface's cursors stay
// where they are.
void RuleDocument::numberPairs()
{
    GraphMorphism* interface = m_rule->getInterface();
    for (auto* n = interface->getVertexPairs()->tailNode(); n; n = n->prev)
        markPair(n->item->from, n->item->to);
    for (auto* n = interface->getEdgePairs()->tailNode(); n; n = n->prev)
        markPair(n->item->from, n->item->to);
}

// ---- deleting ------------------------------------------------------------------------------------

bool RuleDocument::deleteObject(int side, OVXobject* object)
{
    GraphView* view = getView(side);
    if (!view || !object)
        return false;
    DirectedGraphVertex* vertex = object->getType() == OVX_SHAPE ? view->findVertex(object) : nullptr;
    DirectedGraphEdge* edge = vertex ? nullptr : view->findEdge(object);
    if (!vertex && !edge)
        return false;
    if (SceneNavigator* navigator = view->getNavigator())
        navigator->clearTargets();
    const bool left = side == LeftHandSide;
    if (vertex) {
        // The vertex takes its edges along.
        std::vector<DirectedGraphEdge*> edges;
        for (auto* n = view->getGraph()->getEdges()->headNode(); n; n = n->next)
            if ((*n->item)->getSource() == vertex || (*n->item)->getTarget() == vertex)
                edges.push_back(*n->item);
        for (DirectedGraphEdge* e : edges)
            forgetElement(e, left);
        forgetElement(vertex, left);
        view->deleteVertex(object);
    } else {
        forgetElement(edge, left);
        view->deleteEdge(object);
    }
    return true;
}

// Everything of the rule that names element, which is about to be deleted.
void RuleDocument::forgetElement(AttributedObject* element, bool onLeftSide)
{
    GraphMorphism* interface = m_rule->getInterface();
    GraphView* partnerView = onLeftSide ? m_rightView : m_leftView;
    auto partnerOf = [&](MorphismPair* p) { return onLeftSide ? p->to : p->from; };
    while (MorphismPair* p = onLeftSide ? interface->findVertexPairFrom(element) : interface->findVertexPairTo(element)) {
        AttributedObject* partner = partnerOf(p);
        interface->removeVertexPair(element);
        dropMark(partner, partnerView);
    }
    while (MorphismPair* p = onLeftSide ? interface->findEdgePairFrom(element) : interface->findEdgePairTo(element)) {
        AttributedObject* partner = partnerOf(p);
        interface->removeEdgePair(element);
        dropMark(partner, partnerView);
    }
    while (m_rule->removeVariable(element)) {
    }
    List<ReferenceRecord>* references = m_rule->getReferences();
    removeWhere(*references, [&](const ReferenceRecord& r) { return r.vertex == element; });
    for (auto* n = references->headNode(); n; n = n->next)
        removeWhere(n->item->referring, [&](GraphVertex* v) { return v == element; });
}

void RuleDocument::dropMark(AttributedObject* partner, GraphView* view)
{
    if (!partner || !partner->removeAttribute(ElementAttributes::mark))
        return;
    // The partner's side had snapshots with the mark: undoing them would bring it back.
    view->getHistory()->clear();
    view->update(partner);
}

// ---- files ---------------------------------------------------------------------------------------------

void RuleDocument::rebuild()
{
    m_leftView->buildScene();
    m_rightView->buildScene();
    m_nextMark = 1;
    numberPairs();
}

bool RuleDocument::load(const String& fileName)
{
    // The reader replaces the rule's content only when the whole file reads,
    // so a failure leaves elements, scenes and numbers as they were.
    if (!m_rule->load(fileName))
        return false;
    rebuild();
    return true;
}

bool RuleDocument::save(const String& fileName)
{
    if (!m_rule->save(fileName))
        return false;
    m_leftView->clearModified();
    m_rightView->clearModified();
    return true;
}

void RuleDocument::clear()
{
    // Variables and references first: they point into the graphs.
    while (!m_rule->getVariables().isEmpty())
        if (!m_rule->removeVariable(m_rule->getVariables().headNode()->item->element))
            break;
    m_rule->getReferences()->clear();
    m_rule->getInterface()->clear();
    m_rule->leftSide()->clear();
    m_rule->rightSide()->clear();
    m_rule->setCondition(String());
    m_rule->setName("unnamed");
    rebuild();
    m_leftView->clearModified();
    m_rightView->clearModified();
}
