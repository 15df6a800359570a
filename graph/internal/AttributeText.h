#pragma once

#include "foundation/String.h"
#include "graph/Attribute.h"

// How graph files (.dg) and rule files (.drl) write one attribute line:
//   <keyword> <name> = <value>
// shared by the graph writer and the rule writer.
namespace zx {

// "boolean ", "integer ", "real ", "string " or "vector " (with the blank) for
// the five type codes; null for any other.
const char* attributeKeyword(int type);

// Whether a is one of the five kinds holding the value its type code names; a
// plain attribute has no value to write.
bool hasValueOfKnownKind(const Attribute* a);

// The value text of a (true/false, the integer, the shortest exact real, the
// string in double quotes, "(x y z)"). False when it cannot be written so that
// it reads back; *whyNot then says why, naming the attribute and `what` (the
// element it belongs to, e.g. "vertex 3").
bool formatAttributeValue(const Attribute* a, const String& what, String* text, String* whyNot);

// s, cut to 39 characters and "..." when it is longer than 40: for refusals.
String shortenForMessage(const String& s);

}  // namespace zx
