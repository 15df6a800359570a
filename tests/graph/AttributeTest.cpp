/*
 * Checks the attribute kinds and the attribute lists of graph vertices and edges. For kinds:
 * equality across kinds, what clone and the copy constructor carry, assignAttributeValue, short
 * names shared between clones and factories, and a subclass that writes its own name. For lists:
 * add, find and remove, setAttributes, mergeAttributes, and labels of every length. The helpers
 * build a Vector<double> from literals, set an expression on a new attribute before handing it to
 * a unique_ptr, and list an object's attribute names in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "graph/Attribute.h"
#include "graph/AttributedObject.h"
#include "graph/Graph.h"

namespace {

Vector<double> vec(std::initializer_list<double> xs)
{
    // Sized from the list's count, then filled by index.
    Vector<double> v(static_cast<int>(xs.size()));
    int i = 0;
    for (double x : xs)
        v[i++] = x;
    return v;
}

std::unique_ptr<Attribute> withExpression(Attribute* a, const char* text)
{
    // Sets the expression while the pointer is still raw, then takes ownership, so table rows can
    // carry attributes that have expressions.
    a->setExpression(text);
    return std::unique_ptr<Attribute>(a);
}

std::vector<std::string> names(const AttributedObject& o)
{
    std::vector<std::string> n;
    for (auto* a : *o.getAttributes())
        n.push_back(a->getName().cstr());
    return n;
}

}  // namespace

TEST(Attribute, Equality)
{
    struct Case {
        const char* what;
        std::unique_ptr<Attribute> a, b;
        bool equal;
    };
    // Equality is asked from a's side. Kinds must match, so integer 1 differs from boolean 1, and
    // integer 3 differs from real 3.0. An expression does not count, and reals compare exactly, so
    // 0.1 + 0.2 differs from 0.3. A plain Attribute as a matches any kind with the same name, but
    // an IntegerAttribute as a does not match a plain one, even one holding the integer type code.
    Case cases[] = {
        {"integer and boolean with value 1", std::make_unique<IntegerAttribute>("n", 1),
         std::make_unique<BooleanAttribute>("n", 1), false},
        {"integers, one with an expression", std::make_unique<IntegerAttribute>("n", 4),
         withExpression(new IntegerAttribute("n", 4), "v.n + 1"), true},
        {"integers of other names", std::make_unique<IntegerAttribute>("n", 4),
         std::make_unique<IntegerAttribute>("N", 4), false},
        {"reals 0.1 + 0.2 and 0.3", std::make_unique<RealAttribute>("r", 0.1 + 0.2),
         std::make_unique<RealAttribute>("r", 0.3), false},
        {"equal reals", std::make_unique<RealAttribute>("r", 2.5), std::make_unique<RealAttribute>("r", 2.5), true},
        {"integer 3 and real 3.0", std::make_unique<IntegerAttribute>("n", 3),
         std::make_unique<RealAttribute>("n", 3.0), false},
        {"strings", std::make_unique<StringAttribute>("s", "a b"), std::make_unique<StringAttribute>("s", "a b"), true},
        {"other strings", std::make_unique<StringAttribute>("s", "a"), std::make_unique<StringAttribute>("s", "b"),
         false},
        {"vectors (1 2) and (1 2 0)", std::make_unique<VectorAttribute>("v", vec({1, 2})),
         std::make_unique<VectorAttribute>("v", vec({1, 2, 0})), false},
        {"equal vectors", std::make_unique<VectorAttribute>("v", vec({1, 2})),
         std::make_unique<VectorAttribute>("v", vec({1, 2})), true},
        {"booleans 1 and 2", std::make_unique<BooleanAttribute>("b", 1), std::make_unique<BooleanAttribute>("b", 2),
         false},
        {"plain attribute, any kind of the same name", std::make_unique<Attribute>("n", 7),
         std::make_unique<RealAttribute>("n", 1.0), true},
        {"integer and a plain attribute with its type code", std::make_unique<IntegerAttribute>("n", 0),
         std::make_unique<Attribute>("n", Attribute::IntegerType), false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.a->equals(c.b.get()), c.equal) << c.what;
        // differs must be exactly the negation of equals in every case.
        EXPECT_EQ(c.a->differs(c.b.get()), !c.equal) << c.what;
    }
}

TEST(Attribute, CloneKeepsValueOrExpression)
{
    IntegerAttribute plain("n", 5);
    std::unique_ptr<Attribute> a(plain.clone());
    EXPECT_EQ(static_cast<IntegerAttribute*>(a.get())->getValue(), 5);
    EXPECT_FALSE(a->hasExpression());

    IntegerAttribute computed("n", 5);
    computed.setExpression("v.n + 1");
    std::unique_ptr<Attribute> b(computed.clone());
    // A clone of an integer that has an expression keeps the expression but not the value, which
    // reads 0.
    EXPECT_EQ(static_cast<IntegerAttribute*>(b.get())->getValue(), 0);
    EXPECT_EQ(b->getExpression(), String("v.n + 1"));

    struct Case {
        std::unique_ptr<Attribute> a;
        bool keepsExpression;
    };
    // With an expression set, boolean, real and string clones keep it, while vector and plain
    // clones drop it.
    Case kinds[] = {
        {withExpression(new BooleanAttribute("b", 1), "x"), true},
        {withExpression(new RealAttribute("r", 2.5), "x"), true},
        {withExpression(new StringAttribute("s", "t"), "x"), true},
        {withExpression(new VectorAttribute("v", vec({1, 2})), "x"), false},
        {withExpression(new Attribute("p", 9), "x"), false},
    };
    for (Case& k : kinds) {
        std::unique_ptr<Attribute> c(k.a->clone());
        EXPECT_EQ(c->getName(), k.a->getName());
        EXPECT_EQ(c->getType(), k.a->getType());
        EXPECT_EQ(c->hasExpression(), k.keepsExpression) << k.a->getName().cstr();
    }
    // A vector clone takes its value along; scalars with an expression drop theirs.
    std::unique_ptr<Attribute> v(kinds[3].a->clone());
    // The vector clone carries its value along, so it equals the original.
    EXPECT_TRUE(v->equals(kinds[3].a.get()));
    std::unique_ptr<Attribute> s(kinds[2].a->clone());
    // The string clone keeps the expression, and its value is the empty String.
    EXPECT_EQ(static_cast<StringAttribute*>(s.get())->getValue(), String());
}

TEST(Attribute, CopyConstructorCopiesEverything)
{
    RealAttribute r("w", 1.5);
    r.setExpression("v.w * 2");
    RealAttribute copy(r);
    EXPECT_EQ(copy.getValue(), 1.5);
    EXPECT_EQ(copy.getExpression(), String("v.w * 2"));
    // getValue gives a writable reference. Writing 3 through the copy leaves r at 1.5, so the copy
    // holds a value of its own.
    copy.getValue() = 3;  // a writable reference to the value field
    EXPECT_EQ(copy.getValue(), 3.0);
    EXPECT_EQ(r.getValue(), 1.5);
}

TEST(AttributedObject, AddFindRemove)
{
    GraphVertex o("DirectedGraphVertex");
    EXPECT_TRUE(o.isA("DirectedGraphVertex"));
    EXPECT_EQ(o.getLabel(), String());
    EXPECT_TRUE(o.addAttribute(new IntegerAttribute("n", 1)));
    auto* second = new IntegerAttribute("n", 2);
    // A name already taken is refused and the attribute is not adopted, so the test deletes it.
    // Attributes that are accepted belong to the object.
    EXPECT_FALSE(o.addAttribute(second));  // taken: the caller still owns it
    delete second;
    EXPECT_EQ(static_cast<IntegerAttribute*>(o.findAttribute("n"))->getValue(), 1);
    EXPECT_TRUE(o.addAttribute(new RealAttribute("w", 2.5)));
    EXPECT_TRUE(o.addAttribute(new IntegerAttribute("m", 3)));
    // Gives the first attribute of that type in list order ("w" is the only real), and null when
    // there is none.
    EXPECT_EQ(o.findAttributeByType(Attribute::RealType)->getName(), String("w"));
    EXPECT_EQ(o.findAttributeByType(Attribute::VectorType), nullptr);
    List<Attribute*> ints = o.getAttributesByType(Attribute::IntegerType);
    EXPECT_EQ(ints.count(), 2);
    EXPECT_EQ(o.getAttributesByType(Attribute::StringType).count(), 0);
    EXPECT_TRUE(o.removeAttribute("n"));
    EXPECT_FALSE(o.removeAttribute("n"));
    // Removing "n" keeps the rest in the order they were added.
    EXPECT_EQ(names(o), (std::vector<std::string>{"w", "m"}));
    o.clearAttributes();
    EXPECT_TRUE(o.getAttributes()->isEmpty());
}

TEST(AttributedObject, LookupsKeepAnIterationGoing)
{
    GraphEdge o("DirectedGraphEdge");
    for (const char* n : {"a", "b", "c"})
        o.addAttribute(new IntegerAttribute(n, 0));
    std::vector<std::string> seen;
    // The walk uses the list's own first()/next() cursor while both lookups run inside it. It must
    // still visit a, b and c once each, so the lookups must leave that cursor where it was.
    for (Attribute** a = o.getAttributes()->first(); a; a = o.getAttributes()->next()) {
        seen.push_back((*a)->getName().cstr());
        o.findAttribute("c");
        o.findAttributeByType(Attribute::IntegerType);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AttributedObject, SetAttributesClonesAsTheyAre)
{
    GraphVertex source("DirectedGraphVertex"), target("DirectedGraphVertex");
    source.addAttribute(new IntegerAttribute("n", 1));
    // append goes around addAttribute's check on names, which leaves two attributes named "n".
    source.getAttributes()->append(new IntegerAttribute("n", 2));  // a duplicate, as a plug-in may leave one
    target.addAttribute(new StringAttribute("old", "x"));
    // Replaces target's "old" with clones of every source attribute, duplicates included. The next
    // check shows the first one is a new object, not the source's.
    target.setAttributes(source.getAttributes());
    EXPECT_EQ(names(target), (std::vector<std::string>{"n", "n"}));
    EXPECT_NE(*target.getAttributes()->first(), *source.getAttributes()->first());
    GraphVertex empty("DirectedGraphVertex");
    // An empty source empties the target.
    target.setAttributes(empty.getAttributes());
    EXPECT_TRUE(target.getAttributes()->isEmpty());
    // Its own list is not a valid source and changes nothing.
    source.setAttributes(source.getAttributes());
    // Passing an object its own list leaves both of its attributes in place.
    EXPECT_EQ(source.getAttributes()->count(), 2);
}

TEST(AttributedObject, MergeCopiesValuesOfTheSameKindOnly)
{
    GraphVertex host("DirectedGraphVertex");
    host.addAttribute(new IntegerAttribute("n", 5));
    host.findAttribute("n")->setExpression("kept");
    host.addAttribute(new IntegerAttribute("k", 1));
    host.addAttribute(new VectorAttribute("v", vec({1})));

    GraphVertex rhs("DirectedGraphVertex");
    rhs.addAttribute(new IntegerAttribute("n", 6));
    rhs.addAttribute(new RealAttribute("k", 9.5));       // other kind: no change
    rhs.addAttribute(new VectorAttribute("v", vec({1, 2, 3})));
    rhs.addAttribute(new StringAttribute("s", "new"));    // new name: appended
    // Same name and kind: the value is copied while the host's expression stays ("kept"). Same
    // name, other kind: nothing changes. A new name is appended at the end. The vector takes rhs's
    // length of 3.
    host.mergeAttributes(rhs.getAttributes());

    auto* n = static_cast<IntegerAttribute*>(host.findAttribute("n"));
    EXPECT_EQ(n->getValue(), 6);
    EXPECT_EQ(n->getExpression(), String("kept"));
    EXPECT_TRUE(host.findAttribute("k")->isType(Attribute::IntegerType));
    EXPECT_EQ(static_cast<IntegerAttribute*>(host.findAttribute("k"))->getValue(), 1);
    EXPECT_EQ(static_cast<VectorAttribute*>(host.findAttribute("v"))->getValue().size(), 3);
    EXPECT_EQ(names(host), (std::vector<std::string>{"n", "k", "v", "s"}));
}

TEST(Attribute, AssignValueNeedsTheSameKind)
{
    VectorAttribute target("v", vec({1}));
    VectorAttribute source("w", vec({4, 5, 6}));
    // The value is copied but target keeps its name "v". Different kinds, or a plain Attribute on
    // either side, return false and leave the value as it was.
    EXPECT_TRUE(assignAttributeValue(&target, &source));
    EXPECT_TRUE(target.getValue() == vec({4, 5, 6}));
    EXPECT_EQ(target.getName(), String("v"));
    IntegerAttribute i("i", 1);
    RealAttribute r("r", 2.5);
    EXPECT_FALSE(assignAttributeValue(&i, &r));
    EXPECT_EQ(i.getValue(), 1);
    Attribute plain("p", Attribute::IntegerType);
    EXPECT_FALSE(assignAttributeValue(&plain, &i));
    EXPECT_FALSE(assignAttributeValue(&i, &plain));
}

// Short labels share one copy of their text; long ones, and texts with a 0
// inside, are copies of their own. Every kind replaces every other, through
// both setLabel forms, and a label read from an object outlives it.
TEST(AttributedObject, LabelsOfEveryLengthReplaceEachOther)
{
    // Covers empty, 1, 2, 15 and 16 characters, a long text, and the one-character '\0'. Every
    // pair from→to is set on a through a named String and on b through a temporary.
    const String labels[] = {String(), "P", "p1", "fifteen chars!!", "sixteen chars!!!",
                             "a label much longer than any shared one", String('\0')};
    for (const String& from : labels)
        for (const String& to : labels) {
            String kept;
            {
                GraphVertex a("GraphVertex");
                GraphVertex b("GraphVertex");
                a.setLabel(from);
                b.setLabel(String(from));
                a.setLabel(to);
                b.setLabel(String(to));
                for (const GraphVertex* o : {&a, &b}) {
                    // Length is checked first so the '\0' label is compared in full.
                    ASSERT_EQ(o->label().length(), to.length());
                    EXPECT_EQ(o->label(), to);
                }
                // Read inside the scope and compared after a and b are destroyed, so the text read
                // must outlive the object it came from.
                kept = a.getLabel();
            }
            EXPECT_EQ(kept, to);
        }
    GraphEdge a("GraphEdge");
    GraphEdge b("GraphEdge");
    a.setLabel("p2");
    b.setLabel("p2");
    // Two edges given the same short label hold the very same text pointer.
    EXPECT_EQ(a.label().cstr(), b.label().cstr());  // one shared copy
}

namespace {

// A plug-in's own kind: it may rename itself, and copies of it are its own.
class RenamingAttribute : public IntegerAttribute {
public:
    explicit RenamingAttribute(const IntegerAttribute& from) : IntegerAttribute(from) {}
    // Writes the name field directly. The tests below check that this leaves every other
    // attribute's name untouched.
    void rename(const String& name) { m_name = name; }
};

}  // namespace

TEST(Attribute, ClonesShareShortNamesAndOtherClassesKeepTheirOwn)
{
    // Lengths 1 and 15 should share. 16 characters and the empty name should not, and neither
    // should the one-character '\0', which has a 0 inside its text.
    const String names[] = {"x", "fifteen chars!!", "sixteen chars!!!", String(), String('\0')};
    for (const String& name : names) {
        std::unique_ptr<Attribute> kinds[] = {
            std::make_unique<Attribute>(name, 7),           std::make_unique<BooleanAttribute>(name, 1),
            std::make_unique<IntegerAttribute>(name, 2),    std::make_unique<RealAttribute>(name, 2.5),
            std::make_unique<StringAttribute>(name, "t"),   std::make_unique<VectorAttribute>(name, vec({1})),
        };
        for (auto& k : kinds) {
            std::unique_ptr<Attribute> a(k->clone());
            // b is a clone of a clone, so sharing means the second clone reuses the text the first
            // one got.
            std::unique_ptr<Attribute> b(a->clone());
            ASSERT_EQ(b->name().length(), name.length());
            EXPECT_EQ(b->name(), name);
            EXPECT_TRUE(b->equals(k.get()));
            // Sharing is checked only for non-empty names, since empty names have no text and two
            // null pointers would compare equal.
            bool shared = name.length() > 0 && name.length() < 16 && a->name().cstr() == b->name().cstr();
            EXPECT_EQ(shared, name == "x" || name == "fifteen chars!!") << name.cstr();
        }
    }
    // A subclass's names are copies of their own however they were given,
    // so it may assign them; its clone is a library attribute again.
    IntegerAttribute original("x", 3);
    std::unique_ptr<Attribute> clone(original.clone());
    // Built from a library clone, the subclass must still hold a name text of its own, and taking
    // the clone's name keeps it separate.
    RenamingAttribute own(*static_cast<IntegerAttribute*>(clone.get()));
    EXPECT_NE(own.name().cstr(), clone->name().cstr());
    own.takeNameOf(*clone);
    EXPECT_NE(own.name().cstr(), clone->name().cstr());
    // Taking its own name must leave an attribute's name readable and unchanged.
    clone->takeNameOf(*clone);
    EXPECT_EQ(clone->name(), String("x"));
    // Renaming the subclass changes only its own text, and the clone keeps "x".
    own.rename("y");
    EXPECT_EQ(own.name(), String("y"));
    EXPECT_EQ(clone->name(), String("x"));
    std::unique_ptr<Attribute> again(own.clone());
    const Attribute& copy = *again;
    // Cloning the subclass gives a plain IntegerAttribute that carries the renamed "y".
    EXPECT_EQ(typeid(copy), typeid(IntegerAttribute));
    EXPECT_EQ(again->name(), String("y"));
}

// A name taken from a text is the shared copy when short (the same copy a
// clone takes), a copy of its own when long or empty; a later name replaces
// it either way, and a subclass always gets a copy it may assign.
TEST(Attribute, SharedNamesTakenFromTexts)
{
    const String names[] = {"position", "fifteen chars!!", "sixteen chars!!!", String()};
    for (const String& name : names) {
        SCOPED_TRACE(name.cstr());
        const bool shareable = name.length() > 0 && name.length() < 16;
        VectorAttribute a(String(), vec({1, 2}));
        // The attribute starts with an empty name, then takes the given one.
        a.takeSharedName(name);
        EXPECT_EQ(a.name(), name);
        std::unique_ptr<Attribute> clone(a.clone());
        // (Empty names have no text at all.)
        auto sameText = [](const Attribute& x, const Attribute& y) {
            return !x.name().isEmpty() && x.name().cstr() == y.name().cstr();
        };
        EXPECT_EQ(sameText(a, *clone), shareable);
        StringAttribute b("old name", "v");
        b.takeSharedName(name);
        EXPECT_EQ(b.name(), name);
        // Two attributes of different kinds that take the same short name through takeSharedName
        // point at one text.
        EXPECT_EQ(sameText(a, b), shareable);
        // Replacing b's name must not change a's, even where the two had shared one text.
        b.takeSharedName("another");
        EXPECT_EQ(b.name(), String("another"));
        EXPECT_EQ(a.name(), name);
        b.takeSharedName(b.name());
        EXPECT_EQ(b.name(), String("another"));
    }
    IntegerAttribute original("x", 3);
    RenamingAttribute own(original);
    // The subclass gets a copy of its own: its pointer differs from another attribute's shared
    // "position", and renaming it leaves that one alone.
    own.takeSharedName("position");
    VectorAttribute shared(String(), vec({1}));
    shared.takeSharedName("position");
    EXPECT_EQ(own.name(), String("position"));
    EXPECT_NE(own.name().cstr(), shared.name().cstr());
    own.rename("y");
    EXPECT_EQ(own.name(), String("y"));
    EXPECT_EQ(shared.name(), String("position"));
}

// Each kind's factory gives the attribute a constructor would make with that
// name and value, its name the same shared text takeSharedName gives (a copy
// of its own when long or empty), and nothing else.
TEST(Attribute, KindsMadeWithSharedNames)
{
    const String names[] = {"position", "fifteen chars!!", "sixteen chars!!!", String()};
    for (const String& name : names) {
        SCOPED_TRACE(name.cstr());
        const bool shareable = name.length() > 0 && name.length() < 16;
        // Each pair holds an attribute made by the factory and the one the constructor makes with
        // the same name and value.
        std::pair<std::unique_ptr<Attribute>, std::unique_ptr<Attribute>> cases[] = {
            {std::unique_ptr<Attribute>(BooleanAttribute::withSharedName(name, 1)),
             std::make_unique<BooleanAttribute>(name, 1)},
            {std::unique_ptr<Attribute>(IntegerAttribute::withSharedName(name, -4)),
             std::make_unique<IntegerAttribute>(name, -4)},
            {std::unique_ptr<Attribute>(RealAttribute::withSharedName(name, 2.5)),
             std::make_unique<RealAttribute>(name, 2.5)},
            {std::unique_ptr<Attribute>(StringAttribute::withSharedName(name, "text")),
             std::make_unique<StringAttribute>(name, "text")},
            {std::unique_ptr<Attribute>(VectorAttribute::withSharedName(name, vec({1, 2, 3}))),
             std::make_unique<VectorAttribute>(name, vec({1, 2, 3}))},
        };
        VectorAttribute taker(String(), vec({0}));
        // taker holds the shared text for this name, and each factory-made name must point at that
        // same text when shareable.
        taker.takeSharedName(name);
        for (auto& [made, expected] : cases) {
            const Attribute& m = *made;
            const Attribute& e = *expected;
            // typeid on the references compares the dynamic types, so a factory must return the
            // kind itself, not a subclass.
            EXPECT_EQ(typeid(m), typeid(e));
            EXPECT_EQ(made->getType(), expected->getType());
            EXPECT_EQ(made->name(), name);
            EXPECT_TRUE(made->equals(expected.get()));
            // Equality is checked in both directions, since equals is asked from its receiver's
            // side.
            EXPECT_TRUE(expected->equals(made.get()));
            EXPECT_FALSE(made->hasExpression());
            EXPECT_EQ(!name.isEmpty() && made->name().cstr() == taker.name().cstr(), shareable);
            // A shared name is left alone when another replaces it.
            made->takeSharedName("other");
            EXPECT_EQ(made->name(), String("other"));
            EXPECT_EQ(taker.name(), name);
        }
    }
}
