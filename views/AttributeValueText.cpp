#include "views/AttributeValueText.h"

#include "graph/FileTexts.h"
#include "views/DialogText.h"

namespace zx {

namespace {

String vectorText(const Vector<double>& v)
{
    String text("(");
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
    if (a->getType() == Attribute::VectorType)
        return vectorText(static_cast<const VectorAttribute*>(a)->value());
    if (withExpression && a->hasExpression())
        return String("[") + a->getExpression() + "]";
    switch (a->getType()) {
    case Attribute::BooleanType:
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
    return name.matches("__*__") || name == "representation" || (onVertex && name == "color");
}

bool isProtectedAttribute(const String& name)
{
    return name == "position" || name == "orientation" || name == "scale";
}

bool readVectorValue(const String& value, std::vector<double>* components)
{
    components->clear();
    if (value.isEmpty())
        return false;
    const std::string v(value.cstr(), static_cast<std::size_t>(value.length()));
    const std::size_t n = v.size();
    std::size_t p = v.find('(');
    p = p == std::string::npos ? 0 : p + 1;
    std::size_t e = 0;
    while (e >= n || v[e] != ')') {
        while (p < n && v[p] == ' ')
            p++;
        e = v.find(' ', p);
        if (e == std::string::npos)
            e = v.find(')', p);
        if (e == std::string::npos)
            return false;
        components->push_back(readLeadingReal(v.substr(p, e - p).c_str()));
        p = e;
    }
    return true;
}

}  // namespace zx
