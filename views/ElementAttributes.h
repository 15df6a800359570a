#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class Attribute;
class AttributedObject;
class IntegerAttribute;
class StringAttribute;
class VectorAttribute;

// The system attributes that tie a vertex or an edge to what a 3D view shows,
// and typed access to them. An attribute of the right name but another kind
// than the view expects counts as absent when read; writing one replaces it.
namespace ElementAttributes {

extern const String position;        // vector: the vertex object's position
extern const String orientation;     // vector: Euler angles in degrees
extern const String scale;           // vector: vertex scale, or an edge's arrow-head scale
extern const String color;           // vector: r, g, b in 0..1
extern const String representation;  // string: "sphere", "cone", "cylinder", "cube" or a .3rd file
extern const String link;            // integer: the serial of the element's scene object
extern const String mark;            // string: shown before the label
extern const String variable;        // string: shown after the label, in brackets
extern const String number;          // integer: the element's number in undo snapshots

// The attribute of that name when it is of that kind (Attribute::Type), else null.
Attribute* find(const AttributedObject* element, const String& name, int type);

// The vector attribute as a point; false (point unchanged) when there is none.
// Missing components read as `missing`, extra ones are ignored.
bool readPoint(const AttributedObject* element, const String& name, OVXp3& point, double missing = 0.0);
bool readColor(const AttributedObject* element, const String& name, OVXcolor& colour);
bool readString(const AttributedObject* element, const String& name, String& value);

// New attributes (the caller owns them) whose name is the one shared copy of
// its text (Attribute::takeSharedName): thousands of elements carry the same
// few names, which then cost no heap block each. May throw std::bad_alloc.
StringAttribute* newString(const String& name, const String& value);
VectorAttribute* newPoint(const String& name, const OVXp3& point);
IntegerAttribute* newInteger(const String& name, int value);

// The vector attribute takes the three values (a vector of three elements);
// it is appended when missing and replaced in place when of another kind.
void writePoint(AttributedObject* element, const String& name, const OVXp3& point);
// Appends a new vector attribute; false (nothing changes) when the name is taken.
bool appendPoint(AttributedObject* element, const String& name, const OVXp3& point);

// The first attribute of each name the view reads (what find gives before
// it checks the kind), taken in one walk over the element's attributes. Valid
// until the element's attributes change.
struct Found {
    Attribute* representation = nullptr;
    Attribute* position = nullptr;
    Attribute* orientation = nullptr;
    Attribute* scale = nullptr;
    Attribute* color = nullptr;
    Attribute* link = nullptr;
    Attribute* mark = nullptr;
    Attribute* variable = nullptr;
};
Found collect(const AttributedObject* element);

// The reads above on an attribute collect found (null when there was none).
bool readPoint(const Attribute* a, OVXp3& point, double missing = 0.0);
bool readColor(const Attribute* a, OVXcolor& colour);
bool readString(const Attribute* a, String& value);

// "__link__": the serial of the element's scene object.
bool readLink(const AttributedObject* element, std::uint32_t& serial);
// The same from the element's first "__link__" (collect), or null.
bool readLink(const Attribute* found, std::uint32_t& serial);
// Sets the value of an integer "__link__", appending one when missing (an
// attribute of that name of another kind is replaced).
void writeLink(AttributedObject* element, std::uint32_t serial);
// The same, with found the element's first "__link__" (collect), or null.
void writeLink(AttributedObject* element, Attribute* found, std::uint32_t serial);

}  // namespace ElementAttributes
