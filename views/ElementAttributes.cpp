#include "views/ElementAttributes.h"

#include <cstddef>

#include "graph/Attribute.h"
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

bool readPoint(const Attribute* a, OVXp3& point, double missing)
{
    if (!a || a->getType() != Attribute::VectorType)
        return false;
    point = SceneDocument::vectorToPoint(static_cast<const VectorAttribute*>(a)->value(), missing);
    return true;
}

bool readColor(const Attribute* a, OVXcolor& colour)
{
    if (!a || a->getType() != Attribute::VectorType)
        return false;
    colour = SceneDocument::vectorToColor(static_cast<const VectorAttribute*>(a)->value());
    return true;
}

bool readString(const Attribute* a, String& value)
{
    if (!a || a->getType() != Attribute::StringType)
        return false;
    value = static_cast<const StringAttribute*>(a)->value();
    return true;
}

bool readPoint(const AttributedObject* element, const String& name, OVXp3& point, double missing)
{
    return readPoint(element->findAttribute(name), point, missing);
}

bool readColor(const AttributedObject* element, const String& name, OVXcolor& colour)
{
    return readColor(element->findAttribute(name), colour);
}

bool readString(const AttributedObject* element, const String& name, String& value)
{
    return readString(element->findAttribute(name), value);
}

namespace {

// ORDER: the names above, as holders() numbers them.
enum Known : std::size_t {
    Position,
    Orientation,
    Scale,
    Color,
    Representation,
    Link,
    Mark,
    Variable,
    Number,
    KnownCount
};
const String* const known[KnownCount] = {&position, &orientation, &scale,    &color, &representation,
                                         &link,     &mark,        &variable, &number};

// The names above as attributes hold them: each one's shared text, which a
// new attribute takes by its address alone (finding it from a text of its own
// hashes and compares that text, once for every attribute a view makes). The
// holders are made on first use, thread-safely, and never destroyed, since a
// shared text must never reach String's destructor.
Attribute* const* holders()
{
    static Attribute* const* const made = [] {
        auto** h = new Attribute*[KnownCount];
        for (std::size_t i = 0; i < KnownCount; i++) {
            h[i] = new Attribute(String(), Attribute::IntegerType);
            h[i]->takeSharedName(*known[i]);
        }
        return h;
    }();
    return made;
}

// The shared text of one of the names above; any other name is its own source.
const String& nameSource(const String& name)
{
    Attribute* const* h = holders();
    for (std::size_t i = 0; i < KnownCount; i++)
        if (&name == known[i])
            return h[i]->name();
    return name;
}

// Whether a is named name (a shared text, see nameSource).
bool isNamed(const Attribute* a, const String& name)
{
    const String& own = a->name();
    if (static_cast<const char*>(own) == static_cast<const char*>(name))
        return true;
    return own.length() == name.length() && own == name;
}

}  // namespace

// Most names stand in the shared pool, where a text is held once: a name the
// view or the rewriting gave is the very text of its holder, told by its
// address. Any other text is compared whole.
Found collect(const AttributedObject* element)
{
    Attribute* const* h = holders();
    const String& representationName = h[Representation]->name();
    const String& positionName = h[Position]->name();
    const String& orientationName = h[Orientation]->name();
    const String& scaleName = h[Scale]->name();
    const String& colorName = h[Color]->name();
    const String& linkName = h[Link]->name();
    const String& markName = h[Mark]->name();
    const String& variableName = h[Variable]->name();
    Found found;
    auto take = [](Attribute*& slot, Attribute* a, const String& name) {
        if (!slot && isNamed(a, name))
            slot = a;
    };
    for (Attribute* a : *element->getAttributes()) {
        // The first character picks the names it can be.
        switch (a->name().cstr()[0]) {
        case 'r':
            take(found.representation, a, representationName);
            break;
        case 'p':
            take(found.position, a, positionName);
            break;
        case 'o':
            take(found.orientation, a, orientationName);
            break;
        case 's':
            take(found.scale, a, scaleName);
            break;
        case 'c':
            take(found.color, a, colorName);
            break;
        case '_':
            if (isNamed(a, linkName)) {
                if (!found.link)
                    found.link = a;
            } else if (isNamed(a, markName)) {
                if (!found.mark)
                    found.mark = a;
            } else {
                take(found.variable, a, variableName);
            }
            break;
        default:
            break;
        }
    }
    return found;
}

namespace {

// A new attribute of kind A named name (its shared text), made with value:
// the kind's own factory knows its class, which takeSharedName would ask for.
template <class A, class V>
A* sharedNamed(const String& name, const V& value)
{
    return A::withSharedName(nameSource(name), value);
}

}  // namespace

StringAttribute* newString(const String& name, const String& value)
{
    return sharedNamed<StringAttribute>(name, value);
}

// The components are written into the attribute's own vector, made at its
// size: no vector of the point's own to copy from.
VectorAttribute* newPoint(const String& name, const OVXp3& point)
{
    static const Vector<double> three(3);
    VectorAttribute* a = sharedNamed<VectorAttribute>(name, three);
    Vector<double>& v = a->getValue();
    v[0] = point.x;
    v[1] = point.y;
    v[2] = point.z;
    return a;
}

IntegerAttribute* newInteger(const String& name, int value) { return sharedNamed<IntegerAttribute>(name, value); }

bool appendPoint(AttributedObject* element, const String& name, const OVXp3& point)
{
    auto* a = newPoint(name, point);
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

// Every lookup of a scene object by its element reads this, so the walk looks
// at a name's length (kept beside the attribute) and then its first three
// characters before comparing it whole: the names of other lengths cost no
// visit to their text.
bool readLink(const AttributedObject* element, std::uint32_t& serial)
{
    const int length = link.length();
    for (const Attribute* a : *element->getAttributes()) {
        if (a->name().length() != length)
            continue;
        const char* name = a->name().cstr();
        if (name[0] != '_' || name[1] != '_' || name[2] != 'l' || !(a->name() == link))
            continue;
        if (a->getType() != Attribute::IntegerType)
            return false;
        serial = static_cast<std::uint32_t>(static_cast<const IntegerAttribute*>(a)->value());
        return true;
    }
    return false;
}

bool readLink(const Attribute* found, std::uint32_t& serial)
{
    if (!found || found->getType() != Attribute::IntegerType)
        return false;
    serial = static_cast<std::uint32_t>(static_cast<const IntegerAttribute*>(found)->value());
    return true;
}

void writeLink(AttributedObject* element, std::uint32_t serial)
{
    writeLink(element, element->findAttribute(link), serial);
}

void writeLink(AttributedObject* element, Attribute* found, std::uint32_t serial)
{
    auto value = static_cast<std::int32_t>(serial);
    if (found && found->getType() == Attribute::IntegerType) {
        static_cast<IntegerAttribute*>(found)->getValue() = value;
        return;
    }
    // found is the first attribute of that name: without one there is none
    // to remove, and appending needs no search for one.
    if (found)
        element->removeAttribute(link);
    auto* a = newInteger(link, value);
    if (!element->getAttributes()->append(a))
        delete a;
}

}  // namespace ElementAttributes
