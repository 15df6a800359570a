#pragma once

class String;

// Short texts that millions of graph elements carry (labels, attribute names)
// can point to one copy that lives as long as the process instead of a heap
// block each. Such a String must never be freed or assigned by String's own
// operations: its owner gives it a text only through assign() and forgets it
// with forget() before the String is destroyed. Only members that no code
// outside this library can reach may hold shared texts. Thread-safe.
namespace zx::sharedText {

// Gives target the text of source: the shared copy, or a heap copy when source
// is empty, too long or the pool is full (which may throw std::bad_alloc;
// target unchanged then). A shared text target held is forgotten, never freed.
// Attribute names and labels have a pool each, so that many different labels
// leave room for the names: assign() is for names, assignLabel() for labels.
void assign(String& target, const String& source);
void assignLabel(String& target, const String& source);
// Empties s without freeing its text when that is a shared one.
void forget(String& s);
// Whether s holds a shared text (assign() from it then needs no memory).
bool isShared(const String& s);

}  // namespace zx::sharedText
