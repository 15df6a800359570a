#pragma once

#include <wx/string.h>

class wxWindow;

#include "foundation/String.h"

// Texts between the program's strings and the dialogs' items.
namespace zx {

// The string as an item shows it: its UTF-8 text, or, when it is not valid
// UTF-8, each byte as the Latin-1 character of that code (so nothing shows
// empty).
wxString toWx(const String& s);
// An item's text as the program's string (UTF-8).
String fromWx(const wxString& s);

// What a text item holds as the program's string, where `original` was put
// into it as `shown`: the original itself while the item still shows it
// unchanged (so a text that does not survive the round trip through the item
// is kept as it was), else the item's text.
String textOfItem(const wxString& current, const String& original, const wxString& shown);

// A dialog's refusal: unless whyNot is empty, it is shown in a message box
// captioned "Warning" with an OK button, centred over parent. True when
// whyNot is empty (nothing refused).
bool acceptUnlessRefused(wxWindow* parent, const String& whyNot);

// The integer at the start of a text as the C library's atoi reads it:
// leading white space, an optional sign, decimal digits; whatever follows is
// ignored, and a text without digits gives 0. Values beyond the range of int
// give its smallest or largest value.
int readLeadingInt(const char* text);

// How a text reads as one whole number of a kind.
enum class WholeNumber {
    read,        // the text is such a number; it was stored
    notANumber,  // the text is something else (or empty)
    outOfRange,  // a number of that form, but the kind cannot hold it
};

// The whole text as an int: an optional sign and decimal digits, with blanks
// before and after allowed ("12", " -7 ", "+5"); "12abc", "1.0", "1e3", "0x10"
// and "" are not integers, and values below -2147483648 or above 2147483647
// are out of range. *value is set only when the result is read.
WholeNumber readWholeInt(const char* text, int* value);

// The whole text as a double: an optional sign, decimal digits with an
// optional decimal point (".5", "2.") and an optional exponent ("1e3",
// "-2.5E-2"), with blanks before and after allowed. The decimal point is "."
// whatever the process locale says. "4x0", "1,5", "inf", "nan", "0x10" and ""
// are not numbers; a number beyond a double's range, or one that is not zero
// but would be stored as zero, is out of range. *value is set only when the
// result is read.
WholeNumber readWholeReal(const char* text, double* value);

// The number at the start of a text as atof reads a decimal number: leading
// white space, then the longest prefix that is a number with optional sign,
// fraction and exponent ("-1.5e3", ".5", "2."); 0.0 when there is none. The
// decimal point is "." whatever the process locale says. A number too large
// for a double gives the largest finite double of its sign.
double readLeadingReal(const char* text);

}  // namespace zx
