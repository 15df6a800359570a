/*
 * Turns attributes into the texts the attribute dialogs show, and reads vector texts back.
 * attributeValueText picks the text by type, and attributeLine puts the type keyword and name
 * before it. readVectorValue reads the form that vectorText writes, parsing each component with
 * readWholeReal.
 */
#include "views/AttributeValueText.h"

#include <algorithm>

#include "graph/FileTexts.h"
#include "views/DialogText.h"

namespace zx {

namespace {

String vectorText(const Vector<double>& v)
{
    String text("(");
    // Components are joined by single blanks inside parentheses, the form readVectorValue reads
    // back.
    for (int i = 0; i < v.size(); i++) {
        if (i > 0)
            text += " ";
        text += String(v[i]);
    }
    return text + ")";
}

}  // namespace

String attributeValueText(const Attribute* a, bool withExpression)
{
    if (!hasValueOfKnownKind(a))
        return String();
    // Vectors are tested before the expression, so a vector never shows brackets, even with
    // withExpression.
    if (a->getType() == Attribute::VectorType)
        return vectorText(static_cast<const VectorAttribute*>(a)->value());
    if (withExpression && a->hasExpression())
        return String("[") + a->getExpression() + "]";
    switch (a->getType()) {
    case Attribute::BooleanType:
        // Any value other than 1 shows as "false".
        return static_cast<const BooleanAttribute*>(a)->value() == 1 ? "true" : "false";
    case Attribute::IntegerType:
        return String(static_cast<int>(static_cast<const IntegerAttribute*>(a)->value()));
    case Attribute::RealType:
        return String(static_cast<const RealAttribute*>(a)->value());
    default:
        return static_cast<const StringAttribute*>(a)->value();
    }
}

String attributeLine(const Attribute* a, bool withExpression)
{
    const char* keyword = attributeKeyword(a->getType());  // "integer " with its blank
    return String(keyword ? keyword : "") + a->getName() + " = " + attributeValueText(a, withExpression);
}

bool isHiddenAttribute(const String& name, bool onVertex)
{
    // matches compares against the wildcard pattern, so every name that starts and ends with two
    // underscores is hidden.
    return name.matches("__*__") || name == "representation" || (onVertex && name == "color");
}

bool isProtectedAttribute(const String& name)
{
    return name == "position" || name == "orientation" || name == "scale";
}

VectorText readVectorValue(const String& value, std::vector<double>* components)
{
    components->clear();
    const std::string v(value.cstr(), static_cast<std::size_t>(value.length()));
    // Leading blanks are skipped and the "(" is optional, but the ")" must be the very last
    // character, so "(1 2) " with a trailing blank is refused.
    std::size_t p = v.find_first_not_of(' ');
    if (p == std::string::npos)
        return VectorText::notAVector;
    if (v[p] == '(')
        p++;
    const std::size_t close = v.find(')', p);
    if (close == std::string::npos || close + 1 != v.size())
        return VectorText::notAVector;
    bool outOfRange = false;
    // Each pass skips blanks and reads one component up to the next blank or the ")": "(1  2.5)"
    // gives 1 and 2.5.
    while (true) {
        p = v.find_first_not_of(' ', p);
        if (p == close)
            break;
        // find gives npos when no blank follows, so min picks close for the last component.
        const std::size_t end = std::min(v.find(' ', p), close);
        double x = 0;
        switch (readWholeReal(v.substr(p, end - p).c_str(), &x)) {
        case WholeNumber::read:
            components->push_back(x);
            break;
        case WholeNumber::outOfRange:
            // An out-of-range component does not stop the scan, so a later malformed component
            // still gives notAVector.
            outOfRange = true;
            break;
        default:
            return VectorText::notAVector;
        }
        p = end;
    }
    if (outOfRange)
        return VectorText::outOfRange;
    // Empty parentheses give no components and so are not a vector.
    return components->empty() ? VectorText::notAVector : VectorText::read;
}

}  // namespace zx
