#pragma once

#include "foundation/String.h"
#include "graph/Attribute.h"
#include "graph/FileTexts.h"

// How graph files (.dg) and rule files (.drl) write one attribute line:
//   <keyword> <name> = <value>
// shared by the graph writer and the rule writer.
namespace zx {

// The value text of a (true/false, the integer, the shortest exact real, the
// string in double quotes, "(x y z)"). False when it cannot be written so that
// it reads back; *whyNot then says why, naming the attribute and `what` (the
// element it belongs to, e.g. "vertex 3").
bool formatAttributeValue(const Attribute* a, const String& what, String* text, String* whyNot);

}  // namespace zx
