// The dump of a syntax error as a report line shows it.

#include <gtest/gtest.h>

#include <string>

#include "foundation/parser/ErrorDump.h"

namespace {

TEST(ErrorDump, BytesOutsidePrintableAsciiAreEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"vertex x }", "vertex x }"},
        {"a\n\tb\r", "a\\n\\tb\\r"},
        {"\x01\x1f \x7f~", "\\x01\\x1F \\x7F~"},
        {"\x89PNG\x1a", "\\x89PNG\\x1A"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\\xC3\\xB6\\xC3\\x9Fe"},
        {"", ""},
    };
    for (const auto& [dump, shown] : cases)
        EXPECT_STREQ(zx::escapeDump(dump.c_str()).cstr(), shown.c_str()) << dump;
    EXPECT_TRUE(zx::escapeDump(nullptr).isEmpty());

    // At most four characters per byte.
    const std::string binary(22, '\x80');
    EXPECT_EQ(zx::escapeDump(binary.c_str()).length(), 4 * 22);
}

}  // namespace
