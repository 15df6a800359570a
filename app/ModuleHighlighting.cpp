// The module editor's scanner and the styles of the module text.
//
// A whole scan (highlight) starts at the first character and styles token
// after token until no token matches. After a change of the text, restyle()
// scans only from a little before the change until the scan meets the scan
// before the change again:
//
// - Every line keeps, as the editor's line state, where the whole scan first
//   tried a token in it: 1 + that column, or 0 when it tried none there
//   (blank lines, lines inside a condition or string). The editor moves the
//   states along when lines are inserted or deleted. States of lines behind
//   m_scanStop are stale and never used.
// - Where a token is tried, what follows depends on the text from there on
//   only. So a scan that tries a token at the same place as the old scan, in
//   a line behind the change, would carry on exactly as the old one did: it
//   stops there.
// - What a token attempt reads stays within its line, except for conditions
//   and strings, which read up to their closing character. So a scan may
//   start over at the first attempt of any line before the line of the
//   change: nothing the scan did up to there read the changed text. Or at
//   m_scanStop when that lies before the change: the scan stopped there
//   before, having read nothing behind it but the character it stopped at.
// - The scan reads a copy of a few whole lines around the change. A token
//   attempt whose result could depend on text behind the copy (one that
//   reaches its last line, or a condition or string that does not close
//   within it) is tried again in a larger copy.

#include <algorithm>
#include <climits>

#include "app/ModuleEditorFrame.h"
#include "app/editor/TextEditor.h"

namespace {

// ---- the token definitions ----
//
// ORDER: the numbers of ModuleEditorFrame::Token and of styleFor()/kindOf()
// below. The first definition that matches wins, so keywords come before
// identifiers (and a word that begins with a keyword is split: "endpoint" is
// "end" and "point").
const char* const editorTokens = R"TXT(
$COMMENT : 0 = "%" {"$CHAR$"}.
$LXMODULE : 1 = "module".
$LXEND : 3 = "end".
$LXUSES : 4 = "uses".
$LXUNIT : 5 = "transformation unit".
$LXCALL : 7 = "call".
$LXAPPLY : 8 = "apply".
$LXEXPORTS : 9 = "exports".
$LXINITIAL : 10 = "initial".
$LXTERMINAL : 11 = "terminal".
$LXONCE : 12 = "once".
$LXALAP : 13 = "as long as possible".
$LXIMPLEMENTATION : 15 = "realized by".
$LXTRANSFORMATION : 23 = "body".
$LXOR : 24 = "|".
$LXTIMES : 27 = "times".
$LXSEQ : 28 = "<".
$DUMMY : 29 = "."| ","|";"|":".
$EXPR : 30 = "(" {(INTERNAL | "#)")} ")".
$GC : 31 = "graph class".
$IF : 32 = "if".
$THEN : 33 = "then".
$ELSE : 34 = "else".
$WHILE : 35 = "while".
$DO : 36 = "do".
$NUMBER : 1000 = ["\-"] DIGITS09 {DIGITS09} ["." DIGITS09 {DIGITS09}].
$IDENTIFIER : 1001 = CHARS [{"." CHARS}].
$STRING : 1002 = "\"" {(INTERNAL | "#"")} "\"".
$INTERNAL : 1003 = "\\" "$CHAR$".
CHARS = LETTER {LETTER | DIGITS09 | "_"}.
DIGITS09 = "0-9".
DIGITS19 = "1-9".
LETTER = "a-z"|"A-Z".
.
)TXT";

// Every token starts from the normal style.
StyleDelta styleFor(int token)
{
    StyleDelta delta(StyleDelta::changeNormal);
    switch (token) {
    case ModuleEditorFrame::commentToken:
        delta.setDelta(StyleDelta::changeItalic).setDeltaForeground(wxColour(0, 128, 0));
        break;
    case ModuleEditorFrame::numberToken:
        delta.setDeltaForeground(wxTheColourDatabase->Find("RED"));
        break;
    case ModuleEditorFrame::conditionToken:
        delta.setDelta(StyleDelta::changeBold).setDeltaForeground(wxColour(128, 128, 128));
        break;
    case ModuleEditorFrame::identifierToken:
    case ModuleEditorFrame::stringToken:
        break;
    default:
        delta.setDelta(StyleDelta::changeBold);
        break;
    }
    return delta;
}

int kindOf(int token)
{
    switch (token) {
    case ModuleEditorFrame::commentToken:
        return 0;
    case ModuleEditorFrame::numberToken:
        return 1;
    case ModuleEditorFrame::identifierToken:
    case ModuleEditorFrame::stringToken:
        return 2;
    case ModuleEditorFrame::conditionToken:
        return 4;
    default:
        return 3;
    }
}

// Lines of the first copy behind the change; each further copy takes four
// times as many.
constexpr int firstWindowLines = 2;

}  // namespace

void ModuleEditorFrame::initScanner()
{
    Scanner::init(editorTokens);
}

// ---- tokens ----

int ModuleEditorFrame::nextToken()
{
    skipBlanks();
    m_tokenStart = m_scanOffset + cache->getPos();
    const int token = Scanner::nextToken();
    m_tokenEnd = m_scanOffset + cache->getPos();
    return token;
}

void ModuleEditorFrame::styleToken(int token, List<EditorToken>* records)
{
    if (!records) {
        m_canvas->changeStyle(styleFor(token), m_tokenStart, m_tokenEnd);
        return;
    }
    EditorToken record;
    record.kind = kindOf(token);
    record.start = m_tokenStart;
    record.end = m_tokenEnd;
    if (record.kind == 2)
        record.text = String(text.cstr());
    records->append(record);
}

// Scans the `copy` of the buffer's text, whose first character is the
// buffer's character `offset`, from its start. onToken(token) gets every
// token and the -1 that ends the scan, and returns false to stop early.
template <class OnToken>
void ModuleEditorFrame::scanWindow(const std::string& copy, int offset, OnToken onToken)
{
    m_cache.setString(copy.c_str());
    setCache(&m_cache);
    m_scanOffset = offset;
    for (;;) {
        const int token = nextToken();
        if (!onToken(token) || token < 0)
            break;
    }
    m_cache.clearString();
    setCache(nullptr);
    m_scanOffset = 0;
}

List<EditorToken> ModuleEditorFrame::collectTokens()
{
    List<EditorToken> records;
    scanWindow(m_canvas->getText(), 0, [&](int token) {
        if (token >= 0)
            styleToken(token, &records);
        return true;
    });
    return records;
}

// ---- styles ----

void ModuleEditorFrame::highlight()
{
    EditSequence sequence(m_canvas);
    m_dirtyFrom = m_dirtyTo = -1;
    rescan(0, INT_MAX);
}

void ModuleEditorFrame::restyle()
{
    if (m_dirtyFrom < 0)
        return;
    const int from = m_dirtyFrom;
    const int to = m_dirtyTo;
    m_dirtyFrom = m_dirtyTo = -1;
    rescan(restartBefore(from), m_canvas->LineFromPosition(to) + 1);
}

// Keeps the changed stretch, and the place where the whole scan stops, in
// step with the text; the styles follow once the current event is done.
void ModuleEditorFrame::noteEdit(int position, int inserted, int deleted)
{
    auto moved = [&](int p) {
        if (inserted)
            return p >= position ? p + inserted : p;
        if (p >= position + deleted)
            return p - deleted;
        return std::min(p, position);
    };
    if (m_dirtyFrom < 0) {
        m_dirtyFrom = position;
        m_dirtyTo = position + inserted;
    } else {
        m_dirtyFrom = std::min(moved(m_dirtyFrom), position);
        m_dirtyTo = std::max(moved(m_dirtyTo), position + inserted);
    }
    // A deleted stop character leaves nothing to stop at: the scan goes on
    // from the deletion.
    if (m_scanStop != INT_MAX)
        m_scanStop = moved(m_scanStop);
    if (!m_restyleQueued) {
        m_restyleQueued = true;
        CallAfter([this] {
            m_restyleQueued = false;
            restyle();
        });
    }
}

// A place before `position` where a whole scan of the current text tries a
// token, and whose scan up to there read nothing at or behind `position`.
int ModuleEditorFrame::restartBefore(int position) const
{
    if (m_scanStop < position)
        return m_scanStop;
    for (int line = m_canvas->LineFromPosition(position) - 1; line >= 0; line--) {
        const int state = m_canvas->GetLineState(line);
        if (state > 0)
            return m_canvas->PositionFromLine(line) + state - 1;
    }
    return 0;
}

// Scans and styles from `restart`, a place where the whole scan tries a
// token, until the end of the text, the first character no token matches,
// or the first attempt in a line from `firstLineAfter` on that the old scan
// tried as well.
void ModuleEditorFrame::rescan(int restart, int firstLineAfter)
{
    TextEditor* editor = m_canvas;
    const int length = editor->GetLength();
    const int lastLine = editor->GetLineCount() - 1;
    const int oldStop = m_scanStop;
    // The line of the last attempt; the start of the text counts as none, a
    // restart anywhere else has its line's state already.
    int line = restart == 0 ? -1 : editor->LineFromPosition(restart);
    int windowLines = firstWindowLines;
    int position = restart;
    bool done = false;
    while (!done) {
        // The copy: whole lines from `position` on; attempts read within it
        // can be trusted up to the start of its last line.
        const int firstLine = editor->LineFromPosition(position);
        const int copyLast = firstLineAfter == INT_MAX
                                 ? lastLine
                                 : std::min(lastLine, std::max(firstLine, firstLineAfter) + windowLines);
        const int copyEnd = copyLast >= lastLine ? length : editor->PositionFromLine(copyLast + 1);
        const int trusted = copyEnd == length ? INT_MAX : editor->PositionFromLine(copyLast);
        const std::string copy = editor->getTextRange(position, copyEnd);
        windowLines *= 4;
        scanWindow(copy, position, [&](int token) {
            const int at = m_tokenStart;
            if (at >= copyEnd && copyEnd < length) {
                position = at;  // only blanks up to the end of the copy
                return false;
            }
            const int atLine = editor->LineFromPosition(at);
            if (atLine > line) {
                const int column = at - editor->PositionFromLine(atLine) + 1;
                if (atLine >= firstLineAfter && at < oldStop && editor->GetLineState(atLine) == column) {
                    done = true;  // the old scan carries on from here unchanged
                    return false;
                }
                for (int l = line + 1; l < atLine; l++)
                    editor->SetLineState(l, 0);
                editor->SetLineState(atLine, column);
                line = atLine;
            }
            const bool unsure = token >= 0 ? m_tokenEnd > trusted
                                           : at < length && (at >= trusted || copy[at - m_scanOffset] == '('
                                                             || copy[at - m_scanOffset] == '"');
            if (unsure && copyEnd < length) {
                position = at;
                return false;
            }
            if (token < 0) {
                m_scanStop = at >= length ? INT_MAX : at;
                done = true;
                return false;
            }
            styleToken(token, nullptr);
            return true;
        });
    }
}
