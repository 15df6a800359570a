/*
 * Builds a style change from named changes and colours and applies it to a character's style.
 * Properties left unset keep the character's value, and a "normal" change swaps the starting style
 * for the default TextStyle.
 */
#include "app/editor/StyleDelta.h"

StyleDelta& StyleDelta::setDelta(Change change)
{
    switch (change) {
    case changeNothing:
        break;
    case changeNormal:
        // Everything set before is overridden by the normal style.
        *this = StyleDelta();
        // Order matters: bold then normal gives plain normal, while normal then bold gives bold
        // black on white.
        m_normal = true;
        break;
    case changeBold:
        m_bold = true;
        break;
    case changeItalic:
        m_italic = true;
        break;
    case changeUnderline:
        m_underline = true;
        break;
    }
    return *this;
}

StyleDelta& StyleDelta::setDeltaForeground(const wxColour& colour)
{
    m_foreground = colour;
    return *this;
}

StyleDelta& StyleDelta::setDeltaBackground(const wxColour& colour)
{
    m_background = colour;
    return *this;
}

TextStyle StyleDelta::applyTo(const TextStyle& style) const
{
    TextStyle result = m_normal ? TextStyle() : style;
    if (m_bold)
        result.bold = *m_bold;
    if (m_italic)
        result.italic = *m_italic;
    if (m_underline)
        result.underline = *m_underline;
    if (m_foreground)
        result.foreground = *m_foreground;
    if (m_background)
        result.background = *m_background;
    return result;
}

bool StyleDelta::isAbsolute() const
{
    // Either "normal" was set or all five properties are set; changeStyle then styles a whole
    // range with a single number.
    return m_normal || (m_bold && m_italic && m_underline && m_foreground && m_background);
}
