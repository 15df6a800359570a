/*
 * Tests SharedLibrary, a handle on one loaded shared object: opening it by file name, looking up
 * symbols, the error text every failure leaves, closing in the destructor, and handing the handle
 * over by move. isLoaded checks the process state without loading anything.
 */
#include <gtest/gtest.h>

#include <utility>

#include "foundation/SharedLibrary.h"
#include "tests/expression/LibraryTestSupport.h"

using zxtest::isLoaded;

TEST(SharedLibrary, OpensLooksUpAndCloses)
{
    {
        SharedLibrary lib("zxexprtest.so");
        ASSERT_TRUE(lib.isOpen()) << lib.errorText().cstr();
        EXPECT_TRUE(lib.errorText().isEmpty());
        EXPECT_STREQ(lib.getName().cstr(), "zxexprtest.so");
        // The test library exports sum with C linkage, so the plain name resolves; a successful
        // lookup leaves the error text empty.
        EXPECT_NE(lib.symbol("sum"), nullptr);
        EXPECT_TRUE(lib.errorText().isEmpty());
        EXPECT_EQ(lib.symbol("nosuch"), nullptr);
        EXPECT_FALSE(lib.errorText().isEmpty());
        EXPECT_TRUE(isLoaded("zxexprtest.so"));
    }
    EXPECT_FALSE(isLoaded("zxexprtest.so"));  // the destructor closed it
}

TEST(SharedLibrary, FailuresSayWhy)
{
    SharedLibrary lib;
    EXPECT_FALSE(lib.isOpen());
    EXPECT_EQ(lib.symbol("sum"), nullptr);
    EXPECT_FALSE(lib.errorText().isEmpty());
    // A missing file, an empty name and a null name each fail, leaving the handle closed with an
    // error text.
    for (const char* name : {"zxnosuchlibrary.so", "", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(lib.open(name));
        EXPECT_FALSE(lib.isOpen());
        EXPECT_FALSE(lib.errorText().isEmpty());
    }
    EXPECT_NE(std::string(SharedLibrary("zxnosuchlibrary.so").errorText().cstr()).find("zxnosuchlibrary"),
              std::string::npos);
}

TEST(SharedLibrary, MovingHandsTheLibraryOver)
{
    SharedLibrary a("zxexprtest.so");
    SharedLibrary b(std::move(a));
    EXPECT_FALSE(a.isOpen());  // NOLINT: the moved-from state is part of the contract
    EXPECT_TRUE(b.isOpen());
    SharedLibrary c;
    c = std::move(b);
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(isLoaded("zxexprtest.so"));
    // Opening another library releases the one held.
    EXPECT_FALSE(c.open("zxnosuchlibrary.so"));
    EXPECT_FALSE(isLoaded("zxexprtest.so"));
}
