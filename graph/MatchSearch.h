#pragma once

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphMorphism.h"

// Free helpers of the match search. The searches themselves are operations of
// DirectedGraph (findMatch, completeMatch, findAllMatches, findPatternMatch,
// isIsomorphic, violatesDanglingCondition; see DirectedGraph.h).

// The sort predicate of the pattern order: non-zero when a's total degree (in
// plus out) is greater than b's. List::sort with it puts the vertices in
// non-increasing order of total degree; ties end where the sort leaves them.
int higherDegreeFirst(DirectedGraphVertex** a, DirectedGraphVertex** b);

// Partner lookups of a rule and a match into a host graph; each returns the host
// element or null. The left-side forms take a left-hand-side element and give its
// image under match; the right-side forms take a right-hand-side element, find
// its preimage in the left-hand side through the interface (null for a new
// element) and give that one's image; the plain forms choose by the side the
// element belongs to (null when it is on neither).
DirectedGraphVertex* hostVertexOfLeftSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphVertex* v);
DirectedGraphVertex* hostVertexOfRightSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphVertex* r);
DirectedGraphVertex* hostVertexOf(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphVertex* x);
DirectedGraphEdge* hostEdgeOfLeftSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphEdge* e);
DirectedGraphEdge* hostEdgeOfRightSide(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphEdge* f);
DirectedGraphEdge* hostEdgeOf(DirectedGraphRule* rule, GraphMorphism* match, DirectedGraphEdge* x);
