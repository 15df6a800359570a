/*
 * Helpers for the module editor tests: styleCode reduces a style to one letter, styleCodes applies
 * it to each position, and markAll underlines all text so untouched characters read 'u'.
 * EditorTest shows a fresh editor before each test, and afterwards destroys all windows and frees
 * the PRIMARY selection.
 */
#include "tests/moduleeditor/EditorFixture.h"

#include <fstream>
#include <sstream>

#include <wx/clipbrd.h>

namespace zxtest {

char styleCode(const TextStyle& style)
{
    const TextStyle normal;
    if (style == normal)
        return 'n';
    // Clearing the three flags leaves colour and every other field, so black holds only when
    // nothing but those flags differs from the default.
    TextStyle plain = style;
    plain.bold = plain.italic = plain.underline = false;
    const bool black = plain == normal;
    // With the foreground also forced to black, any other field that differs from the default
    // makes the code '?'.
    plain.foreground = *wxBLACK;
    if (!(plain == normal))
        return '?';
    if (style.underline)
        return !style.bold && !style.italic && black ? 'u' : '?';
    if (style.bold && !style.italic)
        return black ? 'b' : style.foreground == wxColour(128, 128, 128) ? 'g' : '?';
    if (style.italic && !style.bold && style.foreground == wxColour(0, 128, 0))
        return 'i';
    if (!style.bold && !style.italic && style.foreground == wxColour(255, 0, 0))
        return 'r';
    return '?';
}

std::string styleCodes(TextEditor* editor)
{
    std::string codes;
    for (int i = 0; i < editor->GetLength(); i++)
        codes += styleCode(editor->styleAt(i));
    return codes;
}

void markAll(TextEditor* editor)
{
    editor->changeStyle(StyleDelta(StyleDelta::changeNormal).setDelta(StyleDelta::changeUnderline), 0,
                        editor->GetLength());
}

void clearPrimarySelection()
{
    // The text control puts every selection into the X server's PRIMARY
    // selection; the GUI library frees the last one only when it is cleared.
    wxTheClipboard->UsePrimarySelection(true);
    wxTheClipboard->Clear();
    wxTheClipboard->UsePrimarySelection(false);
}

void EditorTest::SetUp()
{
    m_editor = new ModuleEditorFrame(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return m_editor->IsShownOnScreen(); }));
}

void EditorTest::TearDown()
{
    destroyAllWindows();
    clearPrimarySelection();
}

void EditorTest::setText(const std::string& text)
{
    canvas()->ClearAll();
    // The explicit length keeps embedded zero bytes, which a C string would end at.
    canvas()->AddTextRaw(text.data(), static_cast<int>(text.size()));
}

std::string EditorTest::styles()
{
    m_editor->restyle();
    return styleCodes(canvas());
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // Binary mode keeps \r\n line ends exactly as they are on disk.
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace zxtest
