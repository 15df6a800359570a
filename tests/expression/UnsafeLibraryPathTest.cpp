// Function libraries when LD_LIBRARY_PATH holds entries the loader would read
// against the current directory: this test runs with
// LD_LIBRARY_PATH=":exprrel:<bin>/exprpath:" (an empty entry at each end, as
// "$LD_LIBRARY_PATH:/x" gives when the variable was unset, and a relative
// one). Only the absolute entry may be searched.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "foundation/SharedLibrary.h"
#include "foundation/expression/Expression.h"
#include "language/DorvaException.h"
#include "language/Library.h"
#include "tests/expression/TreeText.h"

namespace fs = std::filesystem;

TEST(UnsafeLibraryPath, EmptyAndRelativeEntriesNameNoDirectory)
{
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path dir = fs::temp_directory_path() / ("zx-exprunsafe-" + std::to_string(getpid()));
    fs::create_directories(dir / "exprrel");
    fs::copy_file(bin / "zxexprtest.so", dir / "zxexprcwd.so", fs::copy_options::overwrite_existing);
    fs::copy_file(bin / "zxexprtest.so", dir / "exprrel" / "zxexprrel.so", fs::copy_options::overwrite_existing);
    fs::path old = fs::current_path();
    fs::current_path(dir);

    for (const char* library : {"zxexprcwd", "zxexprrel"}) {
        std::string name = std::string(library) + ".so";
        EXPECT_FALSE(SharedLibrary(name.c_str()).isOpen()) << name;
        EXPECT_THROW(Expression(String(("$(" + std::string(library) + ".sum)").c_str())), exprException) << name;
        EXPECT_THROW(dorvaLibrary l{String(library)}, dorvaException) << name;
    }
    // The absolute entry is searched, and the file found is opened by its path.
    std::unique_ptr<ExprValue> v(Expression().evaluate(String("$(zxexprpath.sum)(1, 2)")));
    EXPECT_EQ(zxtest::valueText(v.get()), "3");

    fs::current_path(old);
    fs::remove_all(dir);
}
