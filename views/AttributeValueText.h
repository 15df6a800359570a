#pragma once

#include <vector>

#include "foundation/String.h"
#include "graph/Attribute.h"

// How the attribute dialogs show attributes and read values back.
namespace zx {

// The value text of an attribute: "true" for a boolean holding 1, else
// "false"; an integer as "%i"; a real as "%lf" (six decimals); a string as it
// is, without quotes; a vector as "(" + its components as "%lf", one blank
// apart, + ")". With `withExpression`, an attribute that carries an expression
// shows "[" + expression + "]" instead (a vector never does). An attribute of
// no known kind shows "".
String attributeValueText(const Attribute* a, bool withExpression);

// The line of the attribute list: the type's name ("boolean", "integer",
// "real", "string", "vector"), the name, " = " and the value text:
// "integer k = [n+1]", "real weight = 0.500000".
String attributeLine(const Attribute* a, bool withExpression);

// Whether the attribute list leaves the attribute out: a name framed by two
// underscores (the system's own), "representation", and a vertex's "color".
bool isHiddenAttribute(const String& name, bool onVertex);

// Whether the dialog keeps the attribute from being deleted: "position",
// "orientation" and "scale".
bool isProtectedAttribute(const String& name);

// How a text reads as a vector value.
enum class VectorText {
    read,        // *components holds the vector
    notAVector,  // the text is something else
    outOfRange,  // a component is a number that a double cannot hold
};

// The components of a vector value written as whole real numbers (as
// readWholeReal reads them) separated by blanks, between "(" and ")": "(1 2.5
// -3)". The "(" may be left out, blanks may stand before and after each
// component, and nothing may follow the ")". "(1,2,3)", "(1 x)", "()" and
// "(1 2" are not vectors. *components is emptied first.
VectorText readVectorValue(const String& value, std::vector<double>* components);

}  // namespace zx
