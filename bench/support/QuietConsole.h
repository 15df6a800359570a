#pragma once

#include "foundation/MessageStream.h"

// Keeps the console's lines out of a benchmark's output while it lives: what
// the program would tell its user (a layout's notices, a load's messages)
// goes nowhere. One at a time, on the thread that reports.
class QuietConsole {
public:
    QuietConsole() : m_previous(consoleStream) { consoleStream = &m_quiet; }
    ~QuietConsole() { consoleStream = m_previous; }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    MessageStream m_quiet;
    MessageStream* m_previous;
};
