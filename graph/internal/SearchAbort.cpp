/*
 * Keeps a per-thread pointer to the current abort flag, which scopes bind and restore in nested
 * order and searches poll atomically.
 */
#include "graph/internal/SearchAbort.h"

#include <atomic>

namespace {

thread_local int* boundFlag = nullptr;

}  // namespace

namespace zx {

SearchAbortScope::SearchAbortScope(int* flag) : m_previous(boundFlag)
{
    boundFlag = flag;
}

SearchAbortScope::~SearchAbortScope()
{
    // Restoring the saved pointer undoes the binding correctly only when scopes on a thread end in
    // reverse order of creation.
    boundFlag = m_previous;
}

bool searchAbortRequested()
{
    return boundFlag && std::atomic_ref<int>(*boundFlag).load() == 1;
}

}  // namespace zx
