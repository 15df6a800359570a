#pragma once

// The callback through which graph rewriting and the interpreter tell a watcher
// what they do while a transformation runs. Senders call notify() synchronously
// on their own thread (the interpreter's worker on the main road), only when the
// observer they were given is not null, and go on when it returns.
//
// Events (every data slot not named is null):
//   2000 MatchFound         data1: the rule, a pointer to the whole
//                           DirectedGraphRule (cast void* to DirectedGraphRule*,
//                           never to GraphRule*); data2: the match, a
//                           GraphMorphism* from the rule's left-hand side into the
//                           host graph. Sent before the rewrite at that match.
//   2001 RuleApplied        the same rule and match, after a successful rewrite;
//                           all null after a rule with an empty left-hand side.
//                           Images of deleted elements in the match then point
//                           to freed objects: read only those of kept ones.
//   2002 IntermediateGraph  after the deletions of a rewriting step, before its
//                           additions.
//   4000 StatementReached   sent by the interpreter when a statement with a
//                           recorded source location is reached; data as the
//                           interpreter fixes it.
// The match is owned by the sender and valid only during the call. While
// notify() runs, the host graph is exactly in the state the event describes; the
// observer may read the graph and the match, take its own locks and block, but
// must not change them or start a rule application on the same graph. Receivers
// tell events apart by the number alone and ignore numbers they do not handle
// (layout plug-ins may send others).
//
// Binary layout (shared with plug-ins): no fields; one virtual operation,
// notify. There is no virtual destructor: an observer is a base of a window or
// statement object that its owner deletes as that type, never through a
// GraphObserver*.
class GraphObserver {
public:
    // ORDER: event numbers are part of the interface with the interpreter and
    // the application windows.
    enum Event {
        MatchFound = 2000,
        RuleApplied = 2001,
        IntermediateGraph = 2002,
        StatementReached = 4000,
    };

    GraphObserver() = default;

    // The base does nothing, for any event number.
    virtual void notify(int event, void* data1, void* data2, void* data3, void* data4);

protected:
    ~GraphObserver() = default;
    GraphObserver(const GraphObserver&) = default;
    GraphObserver& operator=(const GraphObserver&) = default;
};
