#include "graph/internal/AttributeText.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "foundation/MessageStream.h"
#include "graph/ReplacingFile.h"
#include "graph/internal/GraphFileFormat.h"

namespace zx {

const char* attributeKeyword(int type)
{
    static const char* const keywords[] = {"boolean ", "integer ", "real ", "string ", "vector "};
    return (type >= Attribute::BooleanType && type <= Attribute::VectorType) ? keywords[type] : nullptr;
}

namespace {

// Whether a is a K: an object of exactly that class is told by its type
// alone, without the search of the checked cast (which a plug-in's subclass
// still gets).
template <class K>
bool isOfKind(const Attribute* a)
{
    return typeid(*a) == typeid(K) || dynamic_cast<const K*>(a) != nullptr;
}

}  // namespace

bool hasValueOfKnownKind(const Attribute* a)
{
    switch (a->getType()) {
    case Attribute::BooleanType:
        return isOfKind<BooleanAttribute>(a);
    case Attribute::IntegerType:
        return isOfKind<IntegerAttribute>(a);
    case Attribute::RealType:
        return isOfKind<RealAttribute>(a);
    case Attribute::StringType:
        return isOfKind<StringAttribute>(a);
    case Attribute::VectorType:
        return isOfKind<VectorAttribute>(a);
    }
    return false;
}

String shortenForMessage(const String& s)
{
    return s.length() > 40 ? s.substring(0, 39) + "..." : s;
}

bool appendAttributeValue(const Attribute* a, const std::function<String()>& what, std::string* out, String* whyNot)
{
    auto name = [a] { return shortenForMessage(a->name()); };
    if (!hasValueOfKnownKind(a)) {
        *whyNot = String("the attribute '") + name() + "' of " + what() + " has no value of a known kind";
        return false;
    }
    auto notFinite = [&] {
        *whyNot = String("the value of '") + name() + "' of " + what() + " is not a finite number";
        return false;
    };
    switch (a->getType()) {
    case Attribute::BooleanType:
        out->append(static_cast<const BooleanAttribute*>(a)->value() == 1 ? "true" : "false");
        return true;
    case Attribute::IntegerType: {
        char digits[16];
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<const IntegerAttribute*>(a)->value());
        out->append(digits, r.ptr);
        return true;
    }
    case Attribute::RealType:
        return appendReal(static_cast<const RealAttribute*>(a)->value(), out) || notFinite();
    case Attribute::StringType: {
        const String& value = static_cast<const StringAttribute*>(a)->value();
        if (!isWritableString(value)) {
            *whyNot = String("the string '") + name() + "' of " + what()
                + " holds a double quote without a backslash before it, ends in a backslash or is too long";
            return false;
        }
        out->append("\"").append(value.cstr(), static_cast<std::size_t>(value.length())).append("\"");
        return true;
    }
    default: {
        const Vector<double>& value = static_cast<const VectorAttribute*>(a)->value();
        out->append("(");
        for (int i = 0; i < value.size(); i++) {
            if (i > 0)
                out->append(" ");
            if (!appendReal(value[i], out))
                return notFinite();
        }
        out->append(")");
        return true;
    }
    }
}

namespace {

constexpr std::uint64_t exactLimit = 1000000000000000;  // 10^15

// 5^m for m up to 21, the largest power below exactLimit.
constexpr std::uint64_t powerOfFive(int m)
{
    std::uint64_t p = 1;
    for (int i = 0; i < m; i++)
        p *= 5;
    return p;
}

constexpr int maxExactFraction = 21;
// At least the digits below exactLimit.
constexpr std::size_t copied = 16;

// |d| = digits / 10^fraction exactly, with digits below 10^15; false when d
// has no such form or is not a normal number or zero.
bool exactDecimal(std::uint64_t bits, std::uint64_t* digits, int* fraction)
{
    static constexpr auto powers = [] {
        struct {
            std::uint64_t of[maxExactFraction + 1];
        } t{};
        for (int m = 0; m <= maxExactFraction; m++)
            t.of[m] = powerOfFive(m);
        return t;
    }();
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if ((bits << 1) == 0) {  // zero, either sign
        *digits = 0;
        *fraction = 0;
        return true;
    }
    if (biased == 0 || biased == 0x7ff)
        return false;
    std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    int exponent = biased - 1075;  // d = mantissa * 2^exponent
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
    if (exponent >= 0) {
        if (exponent > 50 || mantissa >= (exactLimit >> exponent))
            return false;
        *digits = mantissa << exponent;
        *fraction = 0;
        return true;
    }
    // mantissa / 2^m = mantissa * 5^m / 10^m
    const int m = -exponent;
    if (m > maxExactFraction || mantissa >= exactLimit / powers.of[m])
        return false;
    *digits = mantissa * powers.of[m];
    *fraction = m;
    return true;
}

// |d| = digits / 10^fraction after rounding to 15 significant digits, when
// that reads back to exactly d, with no zero at the end of the fraction;
// false otherwise and when |d| lies outside [10^-7, 10^15). The powers of ten
// up to 10^22 are exact doubles, and digits below 10^15 too, so the division
// that checks it is rounded once, as reading the text rounds.
bool roundedDecimal(std::uint64_t bits, std::uint64_t* digits, int* fraction)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double a = std::bit_cast<double>(bits & ~(std::uint64_t(1) << 63));
    if (!(a >= 1e-7 && a < 1e15))
        return false;
    // floor(log2 a * log10 2): floor(log10 a), or one below it.
    const int e2 = static_cast<int>(bits >> 52 & 0x7ff) - 1023;
    int k = 14 - ((e2 * 78913) >> 18);
    double scaled = a * powers[k];
    if (scaled >= 1e15)
        scaled = a * powers[--k];
    const std::uint64_t n = static_cast<std::uint64_t>(scaled + 0.5);
    if (n >= exactLimit || static_cast<double>(n) / powers[k] != a)
        return false;
    // The zeros at the end of the fraction go, eight, four, two and one at a
    // time (there are fewer than 16).
    std::uint64_t m = n;
    for (int step : {8, 4, 2, 1}) {
        const auto unit = static_cast<std::uint64_t>(powers[step]);
        if (k >= step && m % unit == 0) {
            m /= unit;
            k -= step;
        }
    }
    *digits = m;
    *fraction = k;
    return true;
}

}  // namespace

// A decimal of at most 15 significant digits reads back to a double that no
// other such decimal reads back to (DBL_DIG). When such a decimal reads back
// to d (d's exact digits, or d rounded to 15 digits), every shorter fixed
// text is another such decimal and reads back to another double: that
// decimal, without zeros at its end, is the shortest text, and the only one
// of its length.
char* putReal(double d, char* out)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    std::uint64_t digits;
    int fraction;
    if (!exactDecimal(bits, &digits, &fraction) && !roundedDecimal(bits, &digits, &fraction)) {
        if (!(d - d == 0.0))
            return nullptr;
        auto r = std::to_chars(out, out + realTextRoom, d, std::chars_format::fixed);
        return r.ec == std::errc() ? r.ptr : nullptr;
    }
    if (bits >> 63)
        *out++ = '-';
    // The digits first, then copied in pieces of a fixed size (the room
    // after the text allows it): the integer part, the point, the fraction.
    char text[2 * copied] = {};
    const int n = putDecimalDigits(text, digits);
    if (fraction == 0) {
        std::memcpy(out, text, copied);
        return out + n;
    }
    if (n > fraction) {
        const int whole = n - fraction;
        std::memcpy(out, text, copied);
        out[whole] = '.';
        std::memcpy(out + whole + 1, text + whole, copied);
        return out + n + 1;
    }
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', copied + maxExactFraction);
    std::memcpy(out + 2 + fraction - n, text, copied);
    return out + 2 + fraction;
}

bool openForSaving(ReplacingFile& file, const char* kind, const String& fileName)
{
    switch (file.open()) {
    case ReplacingFile::Opened::yes:
        return true;
    case ReplacingFile::Opened::notAFile:
        *consoleStream << kind << " not written to '" << fileName << "': it is not a regular file!!!" << '\n';
        errno = 0;
        return false;
    case ReplacingFile::Opened::cannotCreate:
        break;
    }
    errno = file.error();
    return false;
}

}  // namespace zx
