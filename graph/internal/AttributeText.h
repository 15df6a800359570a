#pragma once

#include <functional>
#include <string>

#include "foundation/String.h"
#include "graph/Attribute.h"
#include "graph/FileTexts.h"

class ReplacingFile;

// How graph files (.dg) and rule files (.drl) write one attribute line:
//   <keyword> <name> = <value>
// shared by the graph writer and the rule writer.
namespace zx {

// Appends the value text of a (true/false, the integer, the shortest exact
// real, the string in double quotes, "(x y z)") to a writer's text, which
// grows amortised however long the value (a vector of a million reals). False
// when it cannot be written so that it reads back; *whyNot then says why,
// naming the attribute and `what` (the element it belongs to, e.g. "vertex
// 3"), and out may hold part of the value. what is asked for only then, so a
// writer builds no message text for the elements it writes.
bool appendAttributeValue(const Attribute* a, const std::function<String()>& what, std::string* out, String* whyNot);

// The room putReal needs at its out.
constexpr int realTextRoom = 400;

// Writes the text appendReal (GraphFileFormat.h) appends for d, the shortest
// fixed notation that reads back to exactly d, at out (realTextRoom
// characters of room); returns the end of the text written, or null for
// infinities and not-a-number (nothing written then). Numbers with at most 15
// significant digits (2, 0.5, 0.677734375, -1e14) are written without the
// general search for the shortest digits.
char* putReal(double d, char* out);

// Opens file for a writer of `kind` ("Graph", "Rule") saving to fileName.
// False when it cannot: a target that is no regular file is refused with a
// message naming it (errno 0); otherwise errno is the system's reason and
// nothing is printed (the caller reports it).
bool openForSaving(ReplacingFile& file, const char* kind, const String& fileName);

}  // namespace zx
