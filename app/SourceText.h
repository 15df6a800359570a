#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

// A module file as the source display shows it, and where the compiler's
// offsets fall in the shown text.
//
// The compiler counts byte offsets in the file as it read it; a text window
// counts characters. The text is the file's bytes decoded as UTF-8: a byte
// that does not begin a valid UTF-8 sequence (overlong forms and surrogates
// are not valid) shows as the Latin-1 character of its code, so every file
// shows whole. A line end CR LF shows as one line feed; a lone CR stays. A NUL
// byte shows as U+FFFD, since text windows end their text at a NUL.
//
// Plain data, no thread of its own: whoever holds it uses it alone.
class SourceText {
public:
    // No text.
    SourceText() = default;
    explicit SourceText(std::string_view bytes);

    // The text to show, one wchar_t per character (UTF-32).
    const std::wstring& text() const { return m_text; }

    // The character position in text() of the byte offset: the position of
    // the character that byte belongs to (an offset inside a character's
    // bytes or on the LF of a CR LF gives that character's position). Offsets
    // below 0 give 0, offsets beyond the bytes give the end of the text.
    long position(long byteOffset) const;

private:
    std::wstring m_text;
    // Offsets of the bytes that continue the character begun before them (the
    // trailing bytes of a UTF-8 sequence, the LF of a CR LF), ascending.
    std::vector<long> m_continuations;
    long m_byteCount = 0;
};

// Reads the whole file into *bytes. False, with *bytes empty, when the file
// cannot be opened or read, is not a regular file (a directory, a pipe or a
// device; a pipe is never waited on), or holds more bytes than an int offset
// can count.
bool readSourceFile(const String& file, std::string* bytes);
