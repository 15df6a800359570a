// The GL-context registry and the render lock, with counting callbacks in
// place of GL windows (no GL context is involved).

#include <gtest/gtest.h>

#include <vector>

#include "scene/OVXcontext.h"
#include "scene/OVXlibrary.h"

namespace {

std::vector<OVXcontext*> calls;

int recordCall(OVXcontext* c)
{
    calls.push_back(c);
    return 1;
}

class ContextTest : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override
    {
        for (OVXcontext* c : made)
            OVXunregisterContext(c);
    }
    OVXcontext* make(void* userData = nullptr)
    {
        OVXcontext* c = OVXregisterContext(nullptr, recordCall, userData);
        made.push_back(c);
        return c;
    }
    std::vector<OVXcontext*> made;
};

}  // namespace

TEST_F(ContextTest, RecordsKeepTheirUserData)
{
    int a = 0, b = 0;
    OVXcontext* c = make(&a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->scene, nullptr);
    EXPECT_EQ(c->makeCurrent, &recordCall);
    EXPECT_EQ(OVXgetUserData(c), &a);
    EXPECT_EQ(OVXsetUserData(c, &b), 1);
    EXPECT_EQ(OVXgetUserData(c), &b);
    EXPECT_EQ(OVXgetUserData(nullptr), nullptr);
    EXPECT_EQ(OVXsetUserData(nullptr, &a), 0);
    EXPECT_TRUE(calls.empty());  // registering makes nothing current
}

TEST_F(ContextTest, NullRecordsTouchNothing)
{
    EXPECT_EQ(OVXmakeCurrent(nullptr), 0);
    EXPECT_EQ(OVXrender(nullptr), 0);
    EXPECT_EQ(OVXpick(nullptr, 1, 2, 4, 4), nullptr);
    EXPECT_EQ(OVXunregisterContext(nullptr), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(OVXcurrentContext(), nullptr);
}

TEST_F(ContextTest, UnregisteringTwiceGivesOneThenZero)
{
    OVXcontext* c = OVXregisterContext(nullptr, recordCall, nullptr);
    EXPECT_EQ(OVXunregisterContext(c), 1);
    EXPECT_EQ(OVXunregisterContext(c), 0);
}

TEST_F(ContextTest, LockMakesCurrentAndNestedUnlocksRestore)
{
    OVXcontext* a = make();
    OVXcontext* b = make();
    EXPECT_EQ(OVXlock(a), 1);
    EXPECT_EQ(OVXcurrentContext(), a);
    EXPECT_EQ(OVXlock(nullptr), 0);  // held all the same, nothing changes
    EXPECT_EQ(OVXcurrentContext(), a);
    EXPECT_EQ(OVXlock(b), 1);
    EXPECT_EQ(OVXcurrentContext(), b);
    OVXunlock();
    EXPECT_EQ(OVXcurrentContext(), a);  // brought back through a's callback
    OVXunlock();
    EXPECT_EQ(OVXcurrentContext(), a);
    OVXunlock();
    EXPECT_EQ(OVXcurrentContext(), nullptr);  // the outermost unlock releases
    EXPECT_EQ(calls, (std::vector<OVXcontext*>{a, b, a}));
}

TEST_F(ContextTest, MakeCurrentRecordsAndCallsBack)
{
    OVXcontext* a = make();
    OVXlock(nullptr);
    EXPECT_EQ(OVXmakeCurrent(a), 1);
    EXPECT_EQ(OVXcurrentContext(), a);
    EXPECT_EQ(calls, std::vector<OVXcontext*>{a});
    OVXinit();  // forgets the record (no GL context is current here)
    EXPECT_EQ(OVXcurrentContext(), nullptr);
    OVXunlock();
}

TEST_F(ContextTest, UnregisteringTheCurrentRecordForgetsIt)
{
    OVXcontext* a = make();
    OVXcontext* b = OVXregisterContext(nullptr, recordCall, nullptr);
    OVXlock(a);
    OVXlock(b);
    EXPECT_EQ(OVXunregisterContext(b), 1);
    EXPECT_EQ(OVXcurrentContext(), nullptr);
    OVXunlock();  // back to a, never to the deleted b
    EXPECT_EQ(OVXcurrentContext(), a);
    OVXunlock();
    EXPECT_EQ(OVXcurrentContext(), nullptr);
}

TEST_F(ContextTest, ExitDeletesEveryRecord)
{
    OVXcontext* a = OVXregisterContext(nullptr, recordCall, nullptr);
    OVXcontext* b = OVXregisterContext(nullptr, recordCall, nullptr);
    ASSERT_TRUE(a && b);
    OVXexit();
    // Gone: an unregistration afterwards finds nothing (the pointers are
    // only compared).
    EXPECT_EQ(OVXunregisterContext(a), 0);
    EXPECT_EQ(OVXunregisterContext(b), 0);
    EXPECT_TRUE(calls.empty());
}
