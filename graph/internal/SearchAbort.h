#pragma once

// The abort flag a match search obeys: the interpreter's worker binds its flag
// to its thread while a statement hands the graph to something that may
// search (a condition test, an apply, a call), and every MatchEngine run on
// that thread reads it now and then. A search that finds the flag at 1 gives
// up: it returns as if the search space were exhausted, so whoever bound the
// flag must check it before reading a negative result as "no match".
//
// Thread safety: the binding is per thread; the flag itself is written by
// another thread and read here atomically.
namespace zx {

// Binds flag (null: none) to the calling thread while the object lives; the
// binding before it comes back afterwards.
class SearchAbortScope {
public:
    explicit SearchAbortScope(int* flag);
    ~SearchAbortScope();
    SearchAbortScope(const SearchAbortScope&) = delete;
    SearchAbortScope& operator=(const SearchAbortScope&) = delete;

private:
    int* m_previous;
};

// Whether the flag bound to the calling thread holds 1 (false without one).
bool searchAbortRequested();

}  // namespace zx
