#pragma once

#include "foundation/String.h"

namespace zx {

// The text around a syntax error (the dump of Parser::parseFile) as a report
// line shows it: line feeds, tabs and carriage returns as \n, \t and \r, and
// every other byte outside printable ASCII (below 32, 127 and above) as \x
// and two upper-case hex digits, so that a binary file puts no raw bytes on
// the console. The result is at most four times as long as the dump. Null
// gives the empty string.
String escapeDump(const char* dump);

}  // namespace zx
