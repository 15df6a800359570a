/*
 * Converts between the program's strings and wxWidgets text, and reads numbers from dialog texts.
 * The readers share the scanning helpers in the anonymous namespace. endOfNumber finds where a
 * decimal number ends, so only text it has accepted reaches strtod_l, which uses the "C" numeric
 * locale from cLocale. The whole-text readers report read, notANumber or outOfRange, while the
 * leading readers take a prefix and give 0 when none is there.
 */
#include "views/DialogText.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

#include <wx/msgdlg.h>

namespace zx {

wxString toWx(const String& s)
{
    // FromUTF8 gives an empty result for invalid UTF-8. That is how a non-empty string that is not
    // UTF-8 is detected and then taken byte by byte as Latin-1.
    wxString text = wxString::FromUTF8(s.cstr(), static_cast<std::size_t>(s.length()));
    if (text.empty() && !s.isEmpty())
        text = wxString(s.cstr(), wxConvISO8859_1, static_cast<std::size_t>(s.length()));
    return text;
}

String fromWx(const wxString& s)
{
    return String(s.utf8_str().data());
}

String textOfItem(const wxString& current, const String& original, const wxString& shown)
{
    // Compared with the shown text rather than the original, so an original that the item cannot
    // show exactly survives an untouched Ok.
    return current == shown ? original : fromWx(current);
}

bool acceptUnlessRefused(wxWindow* parent, const String& whyNot)
{
    if (whyNot.isEmpty())
        return true;
    wxMessageBox(toWx(whyNot), "Warning", wxOK | wxCENTRE, parent);
    return false;
}

namespace {

// White space as the "C" locale's isspace sees it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        p++;
    return p;
}

const char* skipDigits(const char* p)
{
    while (isDigit(*p))
        p++;
    return p;
}

// The end of the longest decimal number at p (sign, digits, fraction,
// exponent); p itself when there is none.
const char* endOfNumber(const char* p)
{
    const char* start = p;
    if (*p == '+' || *p == '-')
        p++;
    const char* mantissa = p;
    p = skipDigits(p);
    bool digits = p != mantissa;
    if (*p == '.') {
        const char* fraction = p + 1;
        const char* after = skipDigits(fraction);
        digits = digits || after != fraction;
        p = after;
    }
    // A lone sign or "." has no digits, so "-" and "." both return start.
    if (!digits)
        return start;
    // The exponent is taken only when digits follow it, so for "2e" or "2e+" the number ends
    // before the "e".
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            q++;
        const char* after = skipDigits(q);
        if (after != q)
            p = after;
    }
    return p;
}

locale_t cLocale()
{
    // Created on the first call and kept for the rest of the process.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

int readLeadingInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = skipBlanks(text);
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    long long value = 0;
    for (; isDigit(*p); p++) {
        value = value * 10 + (*p - '0');
        // Clamped at one past INT_MAX so that long digit runs cannot overflow long long and the
        // negated value is exactly INT_MIN: "-99999999999" gives INT_MIN, "99999999999" gives
        // INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

WholeNumber readWholeInt(const char* text, int* value)
{
    if (!text)
        return WholeNumber::notANumber;
    const char* p = skipBlanks(text);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    const char* digits = p;
    p = skipDigits(p);
    // Trailing blanks are allowed, but anything else after the digits refuses the whole text.
    if (p == digits || *skipBlanks(p) != 0)
        return WholeNumber::notANumber;
    // Counted up to one beyond the largest magnitude (that of INT_MIN).
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (const char* d = digits; d != p; d++)
        magnitude = std::min(magnitude * 10 + (*d - '0'), limit + 1);
    if (magnitude > (negative ? limit : limit - 1))
        return WholeNumber::outOfRange;
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return WholeNumber::read;
}

WholeNumber readWholeReal(const char* text, double* value)
{
    if (!text)
        return WholeNumber::notANumber;
    const char* p = skipBlanks(text);
    const char* end = endOfNumber(p);
    if (end == p || *skipBlanks(end) != 0)
        return WholeNumber::notANumber;
    const std::string number(p, end);
    const double v = strtod_l(number.c_str(), nullptr, cLocale());
    // A mantissa with a digit other than 0 is no zero, whatever the exponent.
    const std::string mantissa = number.substr(0, number.find_first_of("eE"));
    const bool zero = mantissa.find_first_of("123456789") == std::string::npos;
    // Underflow to zero counts as out of range only when the mantissa has a digit other than 0:
    // "1e-400" is out of range, while "0e-400" reads as 0.
    if (std::isinf(v) || (v == 0.0 && !zero))
        return WholeNumber::outOfRange;
    *value = v;
    return WholeNumber::read;
}

double readLeadingReal(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = skipBlanks(text);
    const char* end = endOfNumber(p);
    if (end == p)
        return 0.0;
    // Only a checked decimal number reaches strtod, so none of its other
    // forms (inf, nan, hexadecimal) can take part.
    const std::string number(p, end);
    double value = strtod_l(number.c_str(), nullptr, cLocale());
    // On overflow strtod_l gives an infinity, which is replaced by the largest finite double of
    // the same sign.
    if (std::isinf(value))
        value = std::copysign(DBL_MAX, value);
    return value;
}

}  // namespace zx
