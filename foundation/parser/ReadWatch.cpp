/*
 * Keeps each thread's watch in a thread_local pointer. A new watch remembers the previous one in
 * m_outer and takes its place, and its destructor puts the previous one back.
 */
#include "foundation/parser/ReadWatch.h"

#include <utility>

namespace {

thread_local ReadWatch* t_watch = nullptr;

}  // namespace

ReadWatch::ReadWatch(Report report) : m_report(std::move(report)), m_outer(t_watch) { t_watch = this; }

ReadWatch::~ReadWatch() { t_watch = m_outer; }

ReadWatch* ReadWatch::current() { return t_watch; }

bool ReadWatch::stopRequested() { return t_watch && t_watch->m_stopped; }

bool ReadWatch::beforeBlock(std::int64_t done, std::int64_t total)
{
    if (!m_stopped && m_report && !m_report(done, total))
        m_stopped = true;
    return !m_stopped;
}
