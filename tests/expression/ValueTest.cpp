// Values, the symbol table and the exception of the expression language.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/expression/Expression.h"

namespace {

// An integer that counts its own deletions.
class CountedInteger : public ExprInteger {
public:
    CountedInteger(int v, int* deleted) : ExprInteger(v), m_deleted(deleted) {}
    ~CountedInteger() override { ++*m_deleted; }

private:
    // Points at a counter the test owns, so the count outlives the object; each destructor run
    // adds one, which makes a second deletion of the same value show up as an extra count.
    int* m_deleted;
};

// Uses non-fatal checks so it can sit inside an expression; on null it returns 0, which makes the
// caller's comparison fail as well.
int integerOf(ExprValue* v)
{
    EXPECT_NE(v, nullptr);
    EXPECT_TRUE(v && v->isType(ExprValue::typeInteger));
    return v ? static_cast<ExprInteger*>(v)->getValue() : 0;
}

// Reads a T at a byte offset with memcpy, so the read needs no alignment and bypasses the type of
// the object; the layout test uses it to look at raw fields.
template <class T>
T field(const void* object, int offset)
{
    T t;
    std::memcpy(&t, static_cast<const char*>(object) + offset, sizeof t);
    return t;
}

}  // namespace

TEST(ExprValue, KindsTypesAndCopies)
{
    ExprInteger i(7);
    ExprReal r(2.5);
    ExprBoolean b(2);
    ExprString s(String("abc"));
    const ExprValue* all[] = {&i, &r, &b, &s};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(all[k]->getKind(), ExprNode::kindValue);
        EXPECT_TRUE(all[k]->isKind(0));
        // The array is in type-code order, integer 1, real 2, boolean 3, string 4, so k + 1 is
        // each value's code; isKind(0) passing shows kindValue is 0.
        EXPECT_EQ(all[k]->getType(), k + 1);
        EXPECT_TRUE(all[k]->isType(k + 1));
    }

    // Evaluating a value gives a fresh copy; deleting it leaves the node.
    std::unique_ptr<ExprValue> copy(i.evaluate(nullptr));
    // Fatal here, because later lines would otherwise be comparing the original with itself.
    ASSERT_NE(copy.get(), &i);
    EXPECT_EQ(integerOf(copy.get()), 7);
    copy.reset();
    EXPECT_EQ(i.getValue(), 7);

    std::unique_ptr<ExprValue> sc(s.clone());
    EXPECT_STREQ(static_cast<ExprString*>(sc.get())->getValue().cstr(), "abc");
    // Changing the source after cloning leaves the clone's text alone, so the clone holds its own
    // string.
    s.setValue(String("xyz"));
    EXPECT_STREQ(static_cast<ExprString*>(sc.get())->getValue().cstr(), "abc");
    std::unique_ptr<ExprValue> rc(r.clone()), bc(b.clone());
    EXPECT_EQ(static_cast<ExprReal*>(rc.get())->getValue(), 2.5);
    EXPECT_EQ(static_cast<ExprBoolean*>(bc.get())->getValue(), 2);

    // A bare ExprValue with only a type code can neither clone nor evaluate; both give null.
    ExprValue base(ExprValue::typeInteger);
    EXPECT_EQ(base.clone(), nullptr);
    EXPECT_EQ(base.evaluate(nullptr), nullptr);
}

// Function libraries read the fields directly: kind, then type code, then the
// value, after the table of virtual operations.
TEST(ExprValue, FieldOrderOfTheLibraryInterface)
{
    ExprInteger i(-5);
    ExprReal r(0.25);
    // On a 64-bit build p is 8, so the kind is at byte 8, the type code at 12 and the value at 16,
    // where a double or a pointer is naturally aligned.
    const int p = sizeof(void*);
    EXPECT_EQ(field<std::int32_t>(&i, p), 0);
    EXPECT_EQ(field<std::int32_t>(&i, p + 4), 1);
    EXPECT_EQ(field<std::int32_t>(&i, p + 8), -5);
    EXPECT_EQ(field<std::int32_t>(&r, p + 4), 2);
    EXPECT_EQ(field<double>(&r, p + 8), 0.25);
    ExprString s(String("ab"));
    EXPECT_EQ(field<std::int32_t>(&s, p + 4), 4);
    // A string's value field is a pointer to its characters, not the characters themselves.
    EXPECT_STREQ(field<const char*>(&s, p + 8), "ab");
}

TEST(SymbolTable, DefineReplacesOnlyValuesOfTheSameType)
{
    int deleted = 0;
    {
        SymbolTable t;
        // Two defines of the same name and type: the second replaces the first, and the table
        // deletes the old value, so the counter reaches 1 with one entry left.
        EXPECT_TRUE(t.define(String("x"), new CountedInteger(1, &deleted)));
        EXPECT_TRUE(t.define(String("x"), new CountedInteger(2, &deleted)));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(t.count(), 1);
        EXPECT_EQ(integerOf(t.lookup(String("x"))), 2);

        // Another type: refused, the caller keeps the value.
        auto* real = new ExprReal(1.5);
        // On refusal the table takes no ownership, which is why the test deletes the real itself.
        EXPECT_FALSE(t.define(String("x"), real));
        EXPECT_EQ(integerOf(t.lookup(String("x"))), 2);
        delete real;

        // The stored value itself again: kept, not deleted.
        EXPECT_TRUE(t.define(String("x"), t.lookup(String("x"))));
        // Redefining with the pointer already stored must not delete it; the counter stays at 1.
        EXPECT_EQ(deleted, 1);
        // A null value is refused and creates no entry.
        EXPECT_FALSE(t.define(String("y"), nullptr));
        EXPECT_EQ(t.lookup(String("y")), nullptr);

        t.clear();
        // clear deletes the stored value; the table remains usable afterwards.
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(t.lookup(String("x")), nullptr);
        EXPECT_TRUE(t.define(String("x"), new CountedInteger(3, &deleted)));
    }
    EXPECT_EQ(deleted, 3);  // the destructor clears
}

TEST(SymbolTable, NamesAreExactAndNewestFirst)
{
    SymbolTable t;
    EXPECT_EQ(t.lookup(String("a")), nullptr);
    EXPECT_EQ(t.lookup(String()), nullptr);
    t.define(String("a"), new ExprInteger(1));
    t.define(String("A"), new ExprInteger(2));
    t.define(String("a.b"), new ExprInteger(3));
    t.define(String("a"), new ExprInteger(4));  // keeps its place
    EXPECT_EQ(integerOf(t.lookup(String("a"))), 4);
    EXPECT_EQ(integerOf(t.lookup(String("A"))), 2);
    // Lookup is exact: it matches no prefix, no longer name and no other case.
    EXPECT_EQ(t.lookup(String("a.")), nullptr);
    EXPECT_EQ(t.lookup(String("ab")), nullptr);
    // a.b was defined last and comes first; redefining a kept it at its oldest place, so a is
    // listed last.
    const char* order[] = {"a.b", "A", "a"};
    int k = 0;
    for (auto& symbol : t.symbols())
        EXPECT_STREQ(symbol.name.cstr(), order[k++]);
    EXPECT_EQ(k, 3);
}

TEST(exprException, OwnsOnlyValues)
{
    int deleted = 0;
    {
        // Values handed to the exception are owned by it: both counted integers are deleted when
        // it goes out of scope.
        exprException e(2, new CountedInteger(1, &deleted), new CountedInteger(2, &deleted));
        EXPECT_EQ(e.getCode(), 2);
        EXPECT_EQ(integerOf(static_cast<ExprValue*>(e.getFirst())), 1);
        EXPECT_EQ(integerOf(static_cast<ExprValue*>(e.getSecond())), 2);
    }
    EXPECT_EQ(deleted, 2);

    // A tree node is only pointed to.
    ExprIdentifier id(String("x"));
    {
        // A tree node such as an identifier is only referenced; the identifier is still readable
        // after the exception is gone.
        exprException e(5, &id, nullptr);
        EXPECT_EQ(e.getFirst(), &id);
        EXPECT_EQ(e.getSecond(), nullptr);
    }
    EXPECT_STREQ(id.getName().cstr(), "x");
}

TEST(exprException, CopiesCloneValuesAndMovesHandThemOver)
{
    ExprIdentifier id(String("x"));
    exprException a(1, new ExprInteger(7), &id);
    // A copy clones its owned value (a different pointer holding 7) but shares the pointer to the
    // tree node.
    exprException copy(a);
    EXPECT_NE(copy.getFirst(), a.getFirst());
    EXPECT_EQ(integerOf(static_cast<ExprValue*>(copy.getFirst())), 7);
    EXPECT_EQ(copy.getSecond(), &id);

    ExprNode* first = a.getFirst();
    // Moving hands over the owned value and leaves the source's first pointer null, so the value
    // is not deleted twice.
    exprException moved(std::move(a));
    EXPECT_EQ(moved.getFirst(), first);
    EXPECT_EQ(a.getFirst(), nullptr);  // NOLINT: moved-from state is part of the contract

    // forgetTreeNodes drops only the pointer to the tree node and keeps the owned value.
    moved.forgetTreeNodes();
    EXPECT_EQ(moved.getFirst(), first);
    EXPECT_EQ(moved.getSecond(), nullptr);

    try {
        throw exprException(3, new ExprInteger(1), nullptr);
    } catch (const exprException& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(integerOf(static_cast<ExprValue*>(e.getFirst())), 1);
    }
}
