#include "views/ReadBackChecks.h"

#include <cstring>

#include "graph/AttributeText.h"
#include "graph/GraphFileFormat.h"
#include "graph/RuleFileFormat.h"

namespace zx {

namespace {

const char* const* keywordsOf(FileKind files)
{
    return files == FileKind::Rule ? ruleFileKeywords : graphFileKeywords;
}

const char* fileWord(FileKind files)
{
    return files == FileKind::Rule ? "a rule file" : "a graph file";
}

String quoted(const String& s)
{
    return String("'") + shortenForMessage(s) + "'";
}

// The keyword the name begins with, or null.
const char* leadingKeyword(const String& name, FileKind files)
{
    for (const char* const* k = keywordsOf(files); *k; k++)
        if (std::strncmp(name.cstr(), *k, std::strlen(*k)) == 0)
            return *k;
    return nullptr;
}

}  // namespace

String whyNameCannotBeStored(const String& name, const char* what, FileKind files)
{
    if (isReadableName(name, keywordsOf(files)))
        return String();
    const String head = String("The ") + what + " ";
    if (name.isEmpty())
        return head + "is empty.";
    const String cannot = head + quoted(name) + " cannot be stored in " + fileWord(files) + ":\n";
    if (!isIdentifier(name))
        return cannot + "a name is a letter followed by letters, digits and underscores.";
    if (const char* keyword = leadingKeyword(name, files))
        return cannot + "it begins with the keyword '" + keyword + "'.";
    return cannot + "it is too long.";
}

String whyLabelCannotBeStored(const String& label, FileKind files)
{
    if (label.isEmpty() || isReadableLabel(label, keywordsOf(files)))
        return String();
    const String cannot = String("The label ") + quoted(label) + " cannot be stored in " + fileWord(files) + ":\n";
    if (!isIdentifier(label))
        return cannot + "a label is \"*\" or a letter followed by letters, digits and underscores.";
    if (const char* keyword = leadingKeyword(label, files))
        return cannot + "it begins with the keyword '" + keyword + "'.";
    return cannot + "it is too long.";
}

String whyStringCannotBeStored(const String& value)
{
    if (isWritableString(value))
        return String();
    return String("The string ") + quoted(value)
        + " cannot be stored:\nit holds a double quote without a backslash before it, ends in a backslash or is too "
          "long.";
}

String whyExpressionCannotBeStored(const String& expression)
{
    if (isWritableExpression(expression))
        return String();
    return String("The expression ") + quoted(expression)
        + " cannot be stored in a rule file:\nit holds a closing bracket without a backslash before it, ends in a "
          "backslash or is too long.";
}

}  // namespace zx
