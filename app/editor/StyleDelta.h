#pragma once

#include <optional>

#include <wx/colour.h>
#include <wx/gdicmn.h>

// The look of a run of characters in a TextEditor. Every style uses the
// editor's one font family and size; a style adds weight, slant, underline
// and colours.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    wxColour foreground = *wxBLACK;
    wxColour background = *wxWHITE;

    bool operator==(const TextStyle&) const = default;
};

// A change of style, applied to ranges of a TextEditor (changeStyle). It is
// built from named changes, each adding to what the earlier ones set:
//   "normal"  puts every property back to the normal style (normal weight and
//             slant, no underline, black on white), whatever the text had;
//   "bold", "italic": sets that property only;
// and from colours (setDeltaForeground, setDeltaBackground). Properties the
// change does not set keep what each character had.
class StyleDelta {
public:
    enum Change {
        changeNothing,
        changeNormal,
        changeBold,
        changeItalic,
        changeUnderline,
    };

    explicit StyleDelta(Change change = changeNothing) { setDelta(change); }

    // Adds the named change; returns the delta.
    StyleDelta& setDelta(Change change);
    StyleDelta& setDeltaForeground(const wxColour& colour);
    StyleDelta& setDeltaBackground(const wxColour& colour);

    // The style of a character that had `style` before the change.
    TextStyle applyTo(const TextStyle& style) const;
    // True when the result does not depend on the style the text had.
    bool isAbsolute() const;

private:
    bool m_normal = false;
    std::optional<bool> m_bold, m_italic, m_underline;
    std::optional<wxColour> m_foreground, m_background;
};
