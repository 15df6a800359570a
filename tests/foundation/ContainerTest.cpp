/*
 * Checks the foundation containers: the cursor-driven doubly linked List, and the fixed-size
 * Vector and Matrix with their arithmetic and assertion failures. Most List tests build lists with
 * listOf and read them back through contents, which walks both ways and compares against count, so
 * every test also checks that the prev and next links agree. One cursor is shared by first, next,
 * prev, at, find and the remove calls, so many cases check where that cursor lands after a change.
 * The death tests check that failed assertions print the text of the failing expression.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/Random.h"
#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/include/Matrix.h"
#include "foundation/include/Vector.h"

namespace {

// Appends in order and returns the list by value, which also exercises the List's copy or move
// path.
List<int> listOf(std::initializer_list<int> xs)
{
    List<int> l;
    for (int x : xs)
        l.append(x);
    return l;
}

// Walks with the list's own cursor, so it takes a non-const reference and moves that cursor.
std::vector<int> contents(List<int>& l)
{
    std::vector<int> v;
    for (int* x = l.first(); x; x = l.next())
        v.push_back(*x);
    // walk back too: prev links must agree with next links
    std::vector<int> back;
    for (int* x = l.last(); x; x = l.prev())
        back.push_back(*x);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(v, back);
    EXPECT_EQ(static_cast<int>(v.size()), l.count());
    return v;
}

// The comparator gives 1 when a must come before b and 0 otherwise, including when the two are
// equal.
int ascending(int* a, int* b)
{
    return *a < *b;
}

}  // namespace

TEST(List, EmptyList)
{
    List<int> l;
    EXPECT_EQ(l.first(), nullptr);
    EXPECT_EQ(l.last(), nullptr);
    EXPECT_EQ(l.next(), nullptr);
    EXPECT_EQ(l.at(0), nullptr);
    // On an empty list the remove calls report 0 removed rather than failing.
    EXPECT_EQ(l.removeCurrent(), 0);
    EXPECT_EQ(l.removeFirst(), 0);
    EXPECT_EQ(l.removeLast(), 0);
    EXPECT_TRUE(l.isEmpty());
}

TEST(List, RemoveCurrentDuringWalkVisitsEachOnce)
{
    // Remove every element, or only the first, a middle or the last one.
    for (int drop : {-1, 0, 2, 4}) {
        List<int> l = listOf({0, 1, 2, 3, 4});
        std::vector<int> seen, kept;
        for (int* x = l.first(); x; x = l.next()) {
            seen.push_back(*x);
            if (drop == -1 || *x == drop) {
                // After removeCurrent, next() must go on to the node that followed the removed
                // one, which is why seen always holds all five.
                EXPECT_EQ(l.removeCurrent(), 1);
            }
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4})) << "drop " << drop;
        for (int i = 0; i < 5; i++)
            if (drop != -1 && i != drop)
                kept.push_back(i);
        EXPECT_EQ(contents(l), kept);
    }
}

TEST(List, CursorMarks)
{
    List<int> l = listOf({1, 2, 3, 4});
    l.first();
    l.next();
    l.next();  // on the third
    // The cursor was on 3; removing the head puts the cursor before the first node, so next()
    // gives 2.
    l.removeFirst();
    EXPECT_EQ(*l.next(), 2);  // before-first: next() gives the new head
    l.last();
    l.removeLast();
    EXPECT_EQ(*l.current(), 3);  // the new tail
    EXPECT_EQ(l.next(), nullptr);
    EXPECT_EQ(l.next(), nullptr);  // none stays none
    // Once the cursor has run past the end it stays there, and prev() does not bring it back.
    EXPECT_EQ(l.prev(), nullptr);

    List<int> one = listOf({9});
    one.last();
    one.removeLast();
    EXPECT_EQ(one.current(), nullptr);
    EXPECT_TRUE(one.isEmpty());
}

TEST(List, PositionalAccess)
{
    List<int> l;
    for (int i = 0; i < 10; i++)
        l.append(i);
    // An index out of range gives null and leaves the cursor where it was, here on index 3.
    l.at(3);
    auto c = l.getCursor();
    EXPECT_EQ(l.at(10), nullptr);
    EXPECT_EQ(l.at(-1), nullptr);
    EXPECT_EQ(l.getCursor(), c);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(*l.at(i), i);
    // at(4) walks from the head, at(5) from the tail; both land on the node.
    l.at(4);
    EXPECT_EQ(*l.next(), 5);
    l.at(5);
    EXPECT_EQ(*l.prev(), 4);

    // An inner walk restores the outer cursor.
    int pairs = 0;
    for (int* a = l.first(); a; a = l.next()) {
        auto saved = l.getCursor();
        for (int* b = l.first(); b; b = l.next())
            pairs++;
        l.setCursor(saved);
    }
    // Ten outer steps times ten inner steps; restoring the saved cursor lets the outer next()
    // carry on from where it was.
    EXPECT_EQ(pairs, 100);
}

TEST(List, PushPopPrependAndCopies)
{
    List<int> l = listOf({7, 8});
    // pop takes from the head; push also adds at the head, so push(6) and then prepend(5) give 5,
    // 6, 8.
    EXPECT_EQ(l.pop(), 7);
    EXPECT_EQ(contents(l), (std::vector<int>{8}));
    l.push(6);
    l.prepend(5);
    EXPECT_EQ(contents(l), (std::vector<int>{5, 6, 8}));

    l.at(1);
    List<int> copy(l);
    EXPECT_EQ(*l.current(), 6);  // the source's cursor stays
    EXPECT_EQ(contents(copy), (std::vector<int>{5, 6, 8}));
    *copy.first() = 99;
    EXPECT_EQ(*l.first(), 5);  // copies own their elements

    List<int>& self = l;
    // Assigning a list to itself must leave its contents intact.
    l = self;
    EXPECT_EQ(contents(l), (std::vector<int>{5, 6, 8}));
    l = listOf({1});
    EXPECT_EQ(contents(l), (std::vector<int>{1}));
}

TEST(List, SortAndFind)
{
    List<int> empty, one = listOf({3});
    empty.sort(ascending);
    one.sort(ascending);
    EXPECT_EQ(contents(one), (std::vector<int>{3}));

    // A fixed seed keeps the random lists the same from run to run; the result is checked against
    // std::sort, duplicates included.
    zx::randomSeed(12345);
    for (int n : {2, 3, 10, 101}) {
        List<int> l;
        std::vector<int> ref;
        for (int i = 0; i < n; i++) {
            int x = randomInt(20);
            l.append(x);
            ref.push_back(x);
        }
        l.sort(ascending);
        std::sort(ref.begin(), ref.end());
        EXPECT_EQ(contents(l), ref) << n;
    }

    List<String> names;
    names.append(String("b"));
    names.append(String("a"));
    // find leaves the cursor on the match it returns and gives null when nothing matches.
    String* hit = names.find(String("a"), [](String* s, const String& k) { return *s == k; });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(names.current(), hit);
    EXPECT_EQ(names.find(String("z"), [](String* s, const String& k) { return *s == k; }), nullptr);
}

TEST(List, ShuffleIsAPermutation)
{
    List<int> l;
    for (int i = 0; i < 50; i++)
        l.append(i);
    l.shuffle();
    // shuffle leaves the cursor on no node; sorting the result back to 0..49 shows that nothing
    // was lost or duplicated.
    EXPECT_EQ(l.current(), nullptr);
    std::vector<int> v = contents(l);
    std::sort(v.begin(), v.end());
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(v[i], i);
    List<int> none;
    none.shuffle();
    EXPECT_TRUE(none.isEmpty());
}

namespace {
struct Counted {
    // Counts live instances, copies included, so the test can tell when the list makes and
    // destroys its own copies.
    static int alive;
    Counted() { alive++; }
    Counted(const Counted&) { alive++; }
    ~Counted() { alive--; }
};
int Counted::alive = 0;
}  // namespace

TEST(List, OwnsElementCopies)
{
    {
        List<Counted> l;
        Counted c;
        l.append(c);
        l.append(c);
        // Three live: the local c and the two copies the list holds.
        EXPECT_EQ(Counted::alive, 3);
        l.removeFirst();
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

namespace {
// The 16-byte alignment checks that a node's copy is placed at the alignment its type requires.
struct alignas(16) Wide {
    double a, b;
};
// Its copy constructor throws while refuse is set, to test a copy that fails partway through an
// insert.
struct Refusing {
    static bool refuse;
    int value;
    explicit Refusing(int v) : value(v) {}
    Refusing(const Refusing& o) : value(o.value)
    {
        if (refuse)
            throw std::runtime_error("no copy");
    }
    Refusing& operator=(const Refusing&) = default;
};
bool Refusing::refuse = false;
}  // namespace

// Each node's block holds its element's copy too: the copy is aligned as its
// type asks, a copy that throws leaves the list as it was (and the block
// free: the sanitizer builds see a leak), and sorting moves the values, not
// the copies.
TEST(List, CopiesShareTheirNodesBlock)
{
    List<Wide> wide;
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(wide.append(Wide{double(5 - i), double(i)}), 1);
    // The a values are 5 down to 1, so sorting by a gives 1 to 5 in order.
    wide.sort([](Wide* x, Wide* y) { return int(x->a < y->a); });
    double expected = 1;
    for (Wide* w = wide.first(); w; w = wide.next()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % alignof(Wide), 0u);
        EXPECT_EQ(w->a, expected++);
    }

    List<Refusing> refusing;
    refusing.append(Refusing(1));
    Refusing* kept = refusing.first();
    Refusing::refuse = true;
    // A failed copy makes append and prepend return 0, while newDetached lets the exception
    // through.
    EXPECT_EQ(refusing.append(Refusing(2)), 0);
    EXPECT_EQ(refusing.prepend(Refusing(3)), 0);
    EXPECT_THROW(List<Refusing>::newDetached(Refusing(4)), std::runtime_error);
    Refusing::refuse = false;
    ASSERT_EQ(refusing.count(), 1);
    EXPECT_EQ(refusing.first(), kept);
    EXPECT_EQ(kept->value, 1);

    List<int> l = listOf({4, 2, 3});
    int* head = l.first();
    l.sort(ascending);
    // Sorting swaps values between nodes: the head node stays first and now holds 2.
    EXPECT_EQ(l.first(), head);
    EXPECT_EQ(*head, 2);
}

TEST(List, RangeForWalksHeadToTailAndLeavesTheCursor)
{
    List<int> l = listOf({3, 1, 2});
    l.at(1);
    std::vector<int> seen;
    // Writes go through the reference; reaching 2 appends 7, and the walk still visits it.
    for (int& x : l) {
        seen.push_back(x);
        x *= 10;
        if (x == 20)
            l.append(7);  // reached: the walk reads the next node after the body
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2, 7}));
    ASSERT_NE(l.current(), nullptr);
    // The range walk leaves the cursor where at(1) put it, on the old 1, now 10.
    EXPECT_EQ(*l.current(), 10);
    const List<int>& c = l;
    seen.clear();
    for (const int& x : c)
        seen.push_back(x);
    EXPECT_EQ(seen, (std::vector<int>{30, 10, 20, 70}));
    List<int> empty;
    EXPECT_TRUE(empty.begin() == empty.end());
    // Plug-ins share the layout: virtual table, head, tail, cursor, count, half.
    static_assert(sizeof(List<int>) == 4 * sizeof(void*) + 2 * sizeof(std::int32_t));
}

TEST(Vector, ValuesAndArithmetic)
{
    // A size alone gives zero-filled elements; a size and a value fill every element with it.
    Vector<int> v(3);
    EXPECT_EQ(v.size(), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(v[i], 0);
    Vector<double> a(2, 1.5), b(2, 2.0);
    Vector<double> s = a + b;
    EXPECT_EQ(s[1], 3.5);
    EXPECT_TRUE(a == Vector<double>(2, 1.5));
    // Equality also compares sizes, so equal fills of different lengths differ.
    EXPECT_FALSE(a == Vector<double>(3, 1.5));
    // Assigning a vector of a different size resizes the target.
    a = Vector<double>(4, 7.0);
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a[3], 7.0);
}

TEST(Matrix, ShapeCopyAndProduct)
{
    Matrix<double> m(2, 3);
    EXPECT_EQ(m.getX(), 2);
    EXPECT_EQ(m.getY(), 3);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++)
            m(i, j) = i * 3 + j;
    Matrix<double> t(3, 2);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            t(i, j) = (i == j) ? 1 : 0;
    // m holds i*3+j and t is a 3x2 identity, so p(1,1) equals m(1,1) = 4, and p.row(1)[0] is later
    // 3.
    Matrix<double> p = m * t;  // the 2x2 upper-left block of m
    EXPECT_EQ(p.getX(), 2);
    EXPECT_EQ(p.getY(), 2);
    EXPECT_EQ(p(1, 1), 4);
    EXPECT_EQ(p(0, 1), 1);
    Matrix<double>& self = m;
    m = self;
    EXPECT_EQ(m(1, 2), 5);
    Matrix<double> c(m);
    // Changing the copy leaves the source unchanged, so the two do not share storage.
    c(0, 0) = 42;
    EXPECT_EQ(m(0, 0), 0);
    m = p;
    EXPECT_EQ(m.getY(), 2);
    EXPECT_EQ(m.row(1)[0], 3);
}

TEST(ContainerDeathTest, AssertionsNameTheirExpression)
{
    // The threadsafe style runs each death case in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Vector<int>(0), "size > 0");
    EXPECT_DEATH(Vector<int>(0, 1), "size > 0");
    EXPECT_DEATH(
        {
            Vector<int> v(3);
            v[3] = 1;
        },
        "\\(index>=0\\) && \\(index<m_size\\).*Vector\\.h");
    EXPECT_DEATH(
        {
            const Vector<int> v(3);
            (void)v[-1];
        },
        "\\(index>=0\\) && \\(index<m_size\\)");
    EXPECT_DEATH(Vector<int>(2) + Vector<int>(3), "m_size == v.m_size");
    EXPECT_DEATH(Matrix<int>(0, 2), "x > 0");
    EXPECT_DEATH(Matrix<int>(2, 0), "y > 0");
}
