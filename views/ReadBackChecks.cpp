/*
 * Turns the read-back tests on names, labels, strings and expressions into reasons worded for the
 * user. Each public function returns the empty string when the text passes its test. Otherwise it
 * returns a sentence that quotes the shortened text and names the first fault found. The keyword
 * list and the file wording follow the FileKind.
 */
#include "views/ReadBackChecks.h"

#include <cstring>

#include "graph/FileTexts.h"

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
    // Walks the null-terminated list and returns the first keyword that is a prefix of the name,
    // so with "ab" in the list the name "abc1" is refused for it.
    for (const char* const* k = keywordsOf(files); *k; k++)
        if (std::strncmp(name.cstr(), *k, std::strlen(*k)) == 0)
            return *k;
    return nullptr;
}

}  // namespace

namespace {

// Why a text that is no readable name is refused: `cannot`, then the fault.
String nameFault(const String& text, const String& cannot, const char* form, FileKind files)
{
    // Faults are tried in order: a text that is no identifier gets the form sentence even if it
    // also begins with a keyword, and "too long" is what remains for an identifier refused without
    // a leading keyword.
    if (!isIdentifier(text))
        return cannot + form;
    if (const char* keyword = leadingKeyword(text, files))
        return cannot + "it begins with the keyword '" + keyword + "'.";
    return cannot + "it is too long.";
}

// Why a text written between delimiters is refused.
String delimitedFault(const char* what, const String& text, const char* where, const char* closing)
{
    return String("The ") + what + " " + quoted(text) + " cannot be stored" + where + ":\nit holds " + closing
        + " without a backslash before it, ends in a backslash or is too long.";
}

}  // namespace

String whyNameCannotBeStored(const String& name, const char* what, FileKind files)
{
    if (isReadableName(name, keywordsOf(files)))
        return String();
    const String head = String("The ") + what + " ";
    // Tested only after the readability test, so an empty name gets this short reason instead of
    // an empty quote.
    if (name.isEmpty())
        return head + "is empty.";
    return nameFault(name, head + quoted(name) + " cannot be stored in " + fileWord(files) + ":\n",
                     "a name is a letter followed by letters, digits and underscores.", files);
}

String whyLabelCannotBeStored(const String& label, FileKind files)
{
    if (label.isEmpty() || isReadableLabel(label, keywordsOf(files)))
        return String();
    return nameFault(label, String("The label ") + quoted(label) + " cannot be stored in " + fileWord(files) + ":\n",
                     "a label is \"*\" or a letter followed by letters, digits and underscores.", files);
}

String whyStringCannotBeStored(const String& value)
{
    return isWritableString(value) ? String() : delimitedFault("string", value, "", "a double quote");
}

String whyExpressionCannotBeStored(const String& expression)
{
    return isWritableExpression(expression) ? String()
                                            : delimitedFault("expression", expression, " in a rule file",
                                                             "a closing bracket");
}

}  // namespace zx
