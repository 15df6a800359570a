#pragma once

#include <string>

#include "foundation/String.h"
#include "graph/Attribute.h"
#include "graph/FileTexts.h"

// How graph files (.dg) and rule files (.drl) write one attribute line:
//   <keyword> <name> = <value>
// shared by the graph writer and the rule writer.
namespace zx {

// Appends the value text of a (true/false, the integer, the shortest exact
// real, the string in double quotes, "(x y z)") to a writer's text, which
// grows amortised however long the value (a vector of a million reals). False
// when it cannot be written so that it reads back; *whyNot then says why,
// naming the attribute and `what` (the element it belongs to, e.g. "vertex
// 3"), and out may hold part of the value.
bool appendAttributeValue(const Attribute* a, const String& what, std::string* out, String* whyNot);

}  // namespace zx
