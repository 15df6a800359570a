#pragma once

#include "foundation/String.h"
#include "graph/Attribute.h"

// What graph files (.dg) and rule files (.drl) can hold. A name, label, string
// or expression that passes these checks is written and read back as it is;
// a window that lets the user type one checks it here before storing it, and
// the writers refuse what fails them.
namespace zx {

// The keywords of the graph-file and the rule-file tokens, null-terminated.
// The scanner takes the first definition that matches without looking for the
// end of a word, so a name that begins with one of them is read as that
// keyword.
extern const char* const graphFileKeywords[];
extern const char* const ruleFileKeywords[];

// A letter, then letters, digits and underscores (ASCII).
bool isIdentifier(const String& s);
// Whether the reader reads s back as the name it is: an identifier that begins
// with none of the keywords (null-terminated list) and fits one token.
bool isReadableName(const String& s, const char* const* keywords = graphFileKeywords);
// A readable name, or "*".
bool isReadableLabel(const String& s, const char* const* keywords = graphFileKeywords);
// Whether a string value written between double quotes reads back as it is:
// every double quote and the last character must not stand where the reader
// takes them for the end (a quote not escaped by a backslash pair, a final
// backslash), and the quoted text must fit one token.
bool isWritableString(const String& s);
// Whether an expression text written between brackets reads back as it is:
// every closing bracket must stand where the reader keeps it (after a backslash
// that begins a pair), the text may not end in a backslash, and the bracketed
// text must fit one token.
bool isWritableExpression(const String& s);

// "boolean ", "integer ", "real ", "string " or "vector " (with the blank) for
// the five type codes; null for any other.
const char* attributeKeyword(int type);
// Whether a is one of the five kinds holding the value its type code names; a
// plain attribute has no value to write.
bool hasValueOfKnownKind(const Attribute* a);
// s, cut to 39 characters and "..." when it is longer than 40: for refusals.
String shortenForMessage(const String& s);

}  // namespace zx
