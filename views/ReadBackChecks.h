#pragma once

#include "foundation/String.h"

// The checks a dialog makes before it stores a name, a label, a string value
// or an expression in a graph or a rule: the graph files (.dg) and rule files
// (.drl) must read back what was written. Each gives the reason, worded for
// the user, why the text cannot be stored, or the empty string when it can.
namespace zx {

enum class FileKind {
    Graph,  // graph files
    Rule,   // rule files, whose keywords are more
};

// A name (of an attribute or a variable): a letter followed by letters,
// digits and underscores, beginning with none of the file's keywords. `what`
// names it in the reason, e.g. "attribute name".
String whyNameCannotBeStored(const String& name, const char* what, FileKind files);

// A label: empty (no label), "*", or a name as above.
String whyLabelCannotBeStored(const String& label, FileKind files);

// A string value, written between double quotes.
String whyStringCannotBeStored(const String& value);

// An expression text of a rule, written between brackets.
String whyExpressionCannotBeStored(const String& expression);

}  // namespace zx
