// Where function libraries are searched: this test runs with LD_LIBRARY_PATH
// naming bin/exprpath, which holds "zxexprpath.so" and which nothing else
// names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "foundation/SharedLibrary.h"
#include "foundation/expression/Expression.h"
#include "tests/expression/TreeText.h"

namespace fs = std::filesystem;

TEST(LibrarySearch, LibraryPathIsSearched)
{
    std::unique_ptr<ExprValue> v(Expression().evaluate(String("$(zxexprpath.sum)(1, 2)")));
    EXPECT_EQ(zxtest::valueText(v.get()), "3");
}

TEST(LibrarySearch, TheCurrentDirectoryIsNot)
{
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path dir = fs::temp_directory_path() / ("zx-exprcwd-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(bin / "zxexprtest.so", dir / "zxexprcwd.so", fs::copy_options::overwrite_existing);
    fs::path old = fs::current_path();
    fs::current_path(dir);

    EXPECT_FALSE(SharedLibrary("zxexprcwd.so").isOpen());
    EXPECT_THROW(Expression(String("$(zxexprcwd.sum)")), exprException);
    // The file itself is a good library: named by its path, it loads.
    EXPECT_TRUE(SharedLibrary((dir / "zxexprcwd.so").c_str()).isOpen());

    fs::current_path(old);
    fs::remove_all(dir);
}
