#include "views/ElementAttributes.h"

#include "graph/AttributedObject.h"
#include "views/SceneDocument.h"

namespace ElementAttributes {

const String position("position");
const String orientation("orientation");
const String scale("scale");
const String color("color");
const String representation("representation");
const String link("__link__");
const String mark("__mark__");
const String variable("__var__");
const String number("__NR__");

Attribute* find(const AttributedObject* element, const String& name, int type)
{
    Attribute* a = element->findAttribute(name);
    return a && a->getType() == type ? a : nullptr;
}

bool readPoint(const AttributedObject* element, const String& name, OVXp3& point, double missing)
{
    auto* v = static_cast<VectorAttribute*>(find(element, name, Attribute::VectorType));
    if (!v)
        return false;
    point = SceneDocument::vectorToPoint(v->value(), missing);
    return true;
}

bool readColor(const AttributedObject* element, const String& name, OVXcolor& colour)
{
    auto* v = static_cast<VectorAttribute*>(find(element, name, Attribute::VectorType));
    if (!v)
        return false;
    colour = SceneDocument::vectorToColor(v->value());
    return true;
}

bool readString(const AttributedObject* element, const String& name, String& value)
{
    auto* s = static_cast<StringAttribute*>(find(element, name, Attribute::StringType));
    if (!s)
        return false;
    value = s->value();
    return true;
}

bool appendPoint(AttributedObject* element, const String& name, const OVXp3& point)
{
    auto* a = new VectorAttribute(name, SceneDocument::pointToVector(point));
    if (element->addAttribute(a))
        return true;
    delete a;
    return false;
}

void writePoint(AttributedObject* element, const String& name, const OVXp3& point)
{
    if (auto* v = static_cast<VectorAttribute*>(find(element, name, Attribute::VectorType))) {
        v->getValue() = SceneDocument::pointToVector(point);
        return;
    }
    element->removeAttribute(name);
    appendPoint(element, name, point);
}

bool readLink(const AttributedObject* element, std::uint32_t& serial)
{
    auto* i = static_cast<IntegerAttribute*>(find(element, link, Attribute::IntegerType));
    if (!i)
        return false;
    serial = static_cast<std::uint32_t>(i->value());
    return true;
}

void writeLink(AttributedObject* element, std::uint32_t serial)
{
    auto value = static_cast<std::int32_t>(serial);
    if (auto* i = static_cast<IntegerAttribute*>(find(element, link, Attribute::IntegerType))) {
        i->getValue() = value;
        return;
    }
    element->removeAttribute(link);
    element->addAttribute(new IntegerAttribute(link, value));
}

}  // namespace ElementAttributes
