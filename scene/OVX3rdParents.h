#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/String.h"

class OVXobject;

// The objects a .3rd reader has made, by name, for the parents that later
// objects name. The parent of a name is the object the format's search meets
// first: the top-level objects newest first, each followed by what hangs below
// it depth first (its children, newest first, each with what hangs below it,
// then its siblings the same way: the order of OVXwalkBelow). The table keeps
// every object's place in that order as objects are added, so finding a parent
// costs no walk over the trees however deep they are, and adding an object
// costs on average a work that grows with the logarithm of the objects made.
//
// Each object holds two places: its own, and the one after everything attached
// to it as a child, where its siblings begin. Places are ordered by labels
// that are spread out again locally when two neighbours leave no room between
// them (the list-labelling scheme of order-maintenance structures).
//
// Not thread-safe; one table serves one reader.
class OVX3rdParents {
public:
    OVX3rdParents();
    OVX3rdParents(const OVX3rdParents&) = delete;
    OVX3rdParents& operator=(const OVX3rdParents&) = delete;

    // Notes obj, just listed as the newest top-level object. Throws
    // std::bad_alloc when memory runs out (nothing is noted then).
    void addTopLevel(OVXobject* obj);
    // Notes obj, just attached to parent (an object find() gave) as a child or
    // as a sibling. false when parent is not the object find() gives for its
    // name. Throws std::bad_alloc as above.
    bool addBelow(OVXobject* obj, const OVXobject* parent, bool asSibling);
    // The object the search meets first with that name, or 0.
    OVXobject* find(const String& name) const;

private:
    using Place = std::uint32_t;

    // A place and its neighbours in the order; m_places[0] is the head before
    // every object, with label 0.
    struct Entry {
        std::uint64_t label;
        Place prev, next;
    };
    struct Named {
        OVXobject* object;
        Place place;  // its own place; the place where its siblings begin is place + 1
    };

    // Two new places right after `after`: the object's own, then its
    // siblings' (nothing hangs below a new object yet).
    Place insertPair(Place after);
    Place insertAfter(Place after);
    // Makes room after `at` by spreading the labels of its neighbourhood.
    void spread(Place at);
    std::uint64_t labelAfter(Place p) const;
    void note(OVXobject* obj, Place place);

    std::vector<Entry> m_places;
    std::unordered_map<std::string, Named> m_names;
};
