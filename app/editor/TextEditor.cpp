/*
 * Wraps the styled text control. Named control commands are registered in the keymap, key presses
 * pass through the keymap before the control, and the control's modification and style-needed
 * notifications go to the owner's listeners. Distinct TextStyle values live in m_styles; each is
 * tied to one control style number through styleOf and entryOf and is created on first use by
 * styleNumber. changeStyle maps each run of existing styles through a StyleDelta. Files load and
 * save as raw bytes.
 */
#include "app/editor/TextEditor.h"

#include <algorithm>

#include <wx/font.h>

#include "app/TextFiles.h"

namespace {

// ---- the standard editing functions ----

struct EditingFunction {
    const char* name;
    int command;  // the control's key command
};

// registerFunctions turns each name into a keymap function that runs this command through
// CmdKeyExecute.
const EditingFunction editingFunctions[] = {
    {"forward-character", wxSTC_CMD_CHARRIGHT},
    {"backward-character", wxSTC_CMD_CHARLEFT},
    {"forward-word", wxSTC_CMD_WORDRIGHTEND},
    {"backward-word", wxSTC_CMD_WORDLEFT},
    {"previous-line", wxSTC_CMD_LINEUP},
    {"next-line", wxSTC_CMD_LINEDOWN},
    {"beginning-of-line", wxSTC_CMD_HOME},
    {"end-of-line", wxSTC_CMD_LINEEND},
    {"beginning-of-file", wxSTC_CMD_DOCUMENTSTART},
    {"end-of-file", wxSTC_CMD_DOCUMENTEND},
    {"previous-page", wxSTC_CMD_PAGEUP},
    {"next-page", wxSTC_CMD_PAGEDOWN},
    {"delete-previous-character", wxSTC_CMD_DELETEBACK},
    {"delete-next-character", wxSTC_CMD_CLEAR},
    {"kill-word", wxSTC_CMD_DELWORDRIGHTEND},
    {"backward-kill-word", wxSTC_CMD_DELWORDLEFT},
    {"cut-clipboard", wxSTC_CMD_CUT},
    {"copy-clipboard", wxSTC_CMD_COPY},
    {"paste-clipboard", wxSTC_CMD_PASTE},
    {"undo", wxSTC_CMD_UNDO},
    {"redo", wxSTC_CMD_REDO},
    {"select-all", wxSTC_CMD_SELECTALL},
};

// The control's styles 32 to 39 are its own (default, line numbers, ...):
// style table entry i is the control's style number styleOf(i).
constexpr int firstOwnStyle = wxSTC_STYLE_DEFAULT;
// With the control's own styles 32 to 39 this is 8, which leaves 248 table entries: styleOf(31) is
// 31, styleOf(32) is 40 and entryOf(40) is 32, while entryOf maps 32 to 39 to entry 0.
constexpr int ownStyles = wxSTC_STYLE_LASTPREDEFINED - wxSTC_STYLE_DEFAULT + 1;
constexpr int styleCount = 256 - ownStyles;

int styleOf(int entry)
{
    return entry < firstOwnStyle ? entry : entry + ownStyles;
}

int entryOf(int style)
{
    if (style < firstOwnStyle)
        return style;
    return style <= wxSTC_STYLE_LASTPREDEFINED ? 0 : style - ownStyles;
}

}  // namespace

TextEditor::TextEditor(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxStyledTextCtrl(parent, id, pos, size)
{
    // The normal style: every style starts as a copy of it.
    StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
    // StyleClearAll copies the default style into every style number, so it must follow the font
    // and colours above; styles that styleNumber makes later already carry the editor's font.
    StyleClearAll();
    m_styles.push_back(TextStyle());

    // Styles come from the owner (changeStyle), not from a lexer of the control.
    SetLexer(wxSTC_LEX_CONTAINER);
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
    SetEOLMode(wxSTC_EOL_LF);
    SetTabWidth(4);
    SetUseTabs(true);
    SetMarginType(0, wxSTC_MARGIN_NUMBER);
    // The line-number margin is as wide as five digits plus one character in the line-number
    // style.
    SetMarginWidth(0, TextWidth(wxSTC_STYLE_LINENUMBER, "_99999"));
    SetMarginWidth(1, 0);

    registerFunctions();
    Bind(wxEVT_KEY_DOWN, &TextEditor::onKeyDown, this);
    Bind(wxEVT_STC_MODIFIED, &TextEditor::onModified, this);
    Bind(wxEVT_STC_STYLENEEDED, &TextEditor::onStyleNeeded, this);
}

TextEditor::~TextEditor() = default;

void TextEditor::registerFunctions()
{
    for (const EditingFunction& f : editingFunctions) {
        const int command = f.command;
        m_keymap.addFunction(f.name, [this, command] { CmdKeyExecute(command); });
    }
    m_keymap.addFunction("delete-to-end-of-line", [this] { deleteToEndOfLine(); });
}

// As in Emacs: the rest of the line, or at its end the line end itself.
void TextEditor::deleteToEndOfLine()
{
    const int caret = GetCurrentPos();
    // Example: with the caret before "c" in "abc\n", the "c" is deleted; with the caret after "c",
    // the newline is deleted and the lines join. At the end of the text the line-right deletion
    // runs instead.
    if (caret == GetLineEndPosition(LineFromPosition(caret)) && caret < GetLength())
        CmdKeyExecute(wxSTC_CMD_CLEAR);
    else
        CmdKeyExecute(wxSTC_CMD_DELLINERIGHT);
}

// ---- files ----

bool TextEditor::loadFile(const wxString& path, wxString& reason)
{
    std::string bytes;
    // The file is read first, so a failed read leaves the text, the name and the undo history as
    // they were.
    if (!readWholeFile(path, bytes, reason))
        return false;
    ClearAll();
    // The raw bytes go in unconverted, then every byte gets style 0, the normal style. Emptying
    // the undo buffer and setting the save point mean the load can't be undone and doesn't count
    // as a modification.
    AddTextRaw(bytes.data(), static_cast<int>(bytes.size()));
    StartStyling(0);
    SetStyling(GetLength(), 0);
    EmptyUndoBuffer();
    SetSavePoint();
    GotoPos(0);
    m_filename = path;
    return true;
}

bool TextEditor::saveFile(const wxString& path, wxString& reason)
{
    if (!writeWholeFile(path, getText(), reason))
        return false;
    SetSavePoint();
    m_filename = path;
    return true;
}

// ---- text ----

std::string TextEditor::getText() const
{
    return std::string(GetCharacterPointer(), static_cast<std::size_t>(GetLength()));
}

std::string TextEditor::getTextRange(int from, int to) const
{
    from = std::max(from, 0);
    to = std::min(to, GetLength());
    if (from >= to)
        return std::string();
    // The control copies the range without moving its insertion gap.
    wxCharBuffer bytes = const_cast<TextEditor*>(this)->GetTextRangeRaw(from, to);
    return std::string(bytes.data(), static_cast<std::size_t>(to - from));
}

// ---- styles ----

void TextEditor::beginEditSequence()
{
    // Only the outermost begin freezes and only the matching outermost end thaws: begin, begin,
    // end keeps the window frozen. An end without a begin is ignored.
    if (m_editSequences++ == 0)
        Freeze();
}

void TextEditor::endEditSequence()
{
    if (m_editSequences > 0 && --m_editSequences == 0)
        Thaw();
}

// The control's style number of the style, made when it is new. When every
// number is taken, new styles show as the normal style.
int TextEditor::styleNumber(const TextStyle& style)
{
    for (std::size_t i = 0; i < m_styles.size(); i++)
        if (m_styles[i] == style)
            return styleOf(static_cast<int>(i));
    // The lookup is linear over the styles in use. Once all 248 entries are taken, any new style
    // falls back to number 0 and shows as normal.
    if (static_cast<int>(m_styles.size()) >= styleCount)
        return 0;
    const int number = styleOf(static_cast<int>(m_styles.size()));
    m_styles.push_back(style);
    StyleSetBold(number, style.bold);
    StyleSetItalic(number, style.italic);
    StyleSetUnderline(number, style.underline);
    StyleSetForeground(number, style.foreground);
    StyleSetBackground(number, style.background);
    return number;
}

void TextEditor::changeStyle(const StyleDelta& delta, int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, GetLength());
    if (start >= end)
        return;
    // An absolute delta gives the same result for every character, so the whole range takes one
    // style number.
    if (delta.isAbsolute()) {
        StartStyling(start);
        SetStyling(end - start, styleNumber(delta.applyTo(TextStyle())));
        return;
    }
    // Each run of one style changes to its own new style.
    for (int from = start; from < end;) {
        const int old = GetStyleAt(from);
        int to = from + 1;
        // A run ends where the control's style number changes. For example, a range of normal then
        // bold text under "italic" becomes an italic run and a bold italic run.
        while (to < end && GetStyleAt(to) == old)
            to++;
        const int number = styleNumber(delta.applyTo(styleAt(from)));
        StartStyling(from);
        SetStyling(to - from, number);
        from = to;
    }
}

TextStyle TextEditor::styleAt(int position) const
{
    if (position < 0 || position >= GetLength())
        return TextStyle();
    const int entry = entryOf(GetStyleAt(position));
    return entry < static_cast<int>(m_styles.size()) ? m_styles[static_cast<std::size_t>(entry)] : TextStyle();
}

// ---- events ----

void TextEditor::onKeyDown(wxKeyEvent& event)
{
    std::optional<KeyStroke> key = KeyStroke::fromEvent(event);
    // Keys the keymap consumes (pending or handled) are not skipped, so the control never sees
    // them; unbound keys and modifier keys pressed alone reach it.
    if (!key || m_keymap.handleKey(*key) == Keymap::unbound)
        event.Skip();
}

void TextEditor::onModified(wxStyledTextEvent& event)
{
    const int type = event.GetModificationType();
    if (!m_editListener || !(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    const bool inserted = (type & wxSTC_MOD_INSERTTEXT) != 0;
    // Typing one character at 5 reports (5, 1, 0); deleting three bytes there reports (5, 0, 3).
    m_editListener(event.GetPosition(), inserted ? event.GetLength() : 0, inserted ? 0 : event.GetLength());
}

void TextEditor::onStyleNeeded(wxStyledTextEvent&)
{
    if (m_styleListener)
        m_styleListener();
    // The styles are the owner's: the whole text counts as styled.
    StartStyling(GetLength());
}
