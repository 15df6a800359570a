#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/String.h"
#include "graph/Attribute.h"
#include "graph/FileTexts.h"

class ReplacingFile;

// How graph files (.dg) and rule files (.drl) write one attribute line:
//   <keyword> <name> = <value>
// shared by the graph writer and the rule writer.
namespace zx {

// Appends the value text of a (true/false, the integer, the shortest exact
// real, the string in double quotes, "(x y z)") to a writer's text, which
// grows amortised however long the value (a vector of a million reals). False
// when it cannot be written so that it reads back; *whyNot then says why,
// naming the attribute and `what` (the element it belongs to, e.g. "vertex
// 3"), and out may hold part of the value. what is asked for only then, so a
// writer builds no message text for the elements it writes.
bool appendAttributeValue(const Attribute* a, const std::function<String()>& what, std::string* out, String* whyNot);

// Writes the decimal digits of v (below 10^15) at out and returns how many
// (out has room for 16; nothing beyond the digits is written).
inline int putDecimalDigits(char* out, std::uint64_t v)
{
    static constexpr char pairs[] = "0001020304050607080910111213141516171819"
                                    "2021222324252627282930313233343536373839"
                                    "4041424344454647484950515253545556575859"
                                    "6061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    static constexpr std::uint64_t tens[] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000};
    // (bit width * log10 2) + 1 is the number of digits or one more.
    const int t = static_cast<int>((std::bit_width(v | 1) * 1233) >> 12);
    const int n = t + 1 - ((v | 1) < tens[t]);
    char* at = out + n;
    // Eight digits at a time in 32 bits, then two at a time.
    while (v >= 100000000) {
        std::uint32_t low = static_cast<std::uint32_t>(v % 100000000);
        v /= 100000000;
        for (int i = 0; i < 4; i++, low /= 100) {
            at -= 2;
            std::memcpy(at, pairs + 2 * (low % 100), 2);
        }
    }
    std::uint32_t high = static_cast<std::uint32_t>(v);
    while (high >= 100) {
        at -= 2;
        std::memcpy(at, pairs + 2 * (high % 100), 2);
        high /= 100;
    }
    if (high >= 10)
        std::memcpy(at - 2, pairs + 2 * high, 2);
    else
        at[-1] = static_cast<char>('0' + high);
    return n;
}

// The room putReal needs at its out.
constexpr int realTextRoom = 400;

// Writes the text appendReal (GraphFileFormat.h) appends for d, the shortest
// fixed notation that reads back to exactly d, at out (realTextRoom
// characters of room); returns the end of the text written, or null for
// infinities and not-a-number (nothing written then). Numbers with at most 15
// significant digits (2, 0.5, 0.677734375, -1e14) are written without the
// general search for the shortest digits.
char* putReal(double d, char* out);

// Opens file for a writer of `kind` ("Graph", "Rule") saving to fileName.
// False when it cannot: a target that is no regular file is refused with a
// message naming it (errno 0); otherwise errno is the system's reason and
// nothing is printed (the caller reports it).
bool openForSaving(ReplacingFile& file, const char* kind, const String& fileName);

}  // namespace zx
