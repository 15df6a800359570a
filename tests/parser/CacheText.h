#pragma once

#include <string>

#include "foundation/parser/Cache.h"

// Every character of a Cache's text, read from position 0.
inline std::string readAll(Cache& c)
{
    std::string s;
    c.setPos(0);
    for (char ch; (ch = c.getChar()) != 0;)
        s += ch;
    return s;
}
