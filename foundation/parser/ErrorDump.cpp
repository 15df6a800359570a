/*
 * Walks the dump as unsigned bytes, so bytes above 127 are escaped rather than read as negative,
 * and builds a std::string that becomes a String at the end.
 */
#include "foundation/parser/ErrorDump.h"

#include <string>

namespace zx {

String escapeDump(const char* dump)
{
    if (!dump)
        return String();
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(dump); *p; p++) {
        switch (*p) {
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            if (*p >= 32 && *p < 127) {
                text += static_cast<char>(*p);
            } else {
                text += "\\x";
                // High half, then low half: byte 200 gives 200 >> 4 = 12 ('C') and 200 & 15 = 8,
                // so \xC8.
                text += hex[*p >> 4];
                text += hex[*p & 15];
            }
        }
    }
    return String(text.c_str());
}

}  // namespace zx
