#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/stc/stc.h>

#include "app/editor/Keymap.h"
#include "app/editor/StyleDelta.h"

// A text buffer and the scrolling editor that shows it, in one window: the
// editing (caret, selection, clipboard, undo and redo, scrolling) is the
// styled text control's; this class adds plain-text files, a keymap of named
// editing functions, style changes by StyleDelta and notifications of every
// change of the text.
//
// Positions are byte offsets into the text, which is held as the bytes of
// the file it was loaded from (UTF-8 as a rule, but any bytes load and save
// unchanged). getText(), styles and the change notifications all count in
// these offsets.
//
// The keymap sees every key press first (see Keymap): bound sequences run
// their functions, all other keys edit as the control does by itself. The
// functions registered from the start are
//   forward-character, backward-character, forward-word, backward-word,
//   previous-line, next-line, beginning-of-line, end-of-line,
//   beginning-of-file, end-of-file, previous-page, next-page,
//   delete-previous-character, delete-next-character, delete-to-end-of-line,
//   kill-word, backward-kill-word, cut-clipboard, copy-clipboard,
//   paste-clipboard, undo, redo, select-all.
// No key is bound to them until the owner binds one.
//
// GUI thread only.
class TextEditor : public wxStyledTextCtrl {
public:
    // An empty buffer, not modified and without a file name, in a new editor
    // window, a child of parent.
    TextEditor(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~TextEditor() override;

    Keymap& getKeymap() { return m_keymap; }

    // ---- files ----

    // Replaces the text with the bytes of the file, which the buffer then
    // names; not modified, no undo, caret at the start, every character in
    // the normal style. False (and `reason`) when the file cannot be read or
    // is no regular file (readWholeFile: a FIFO is not waited for): then
    // nothing changes.
    bool loadFile(const wxString& path, wxString& reason);
    // Writes the text to the file, byte for byte, all or nothing
    // (writeWholeFile); the buffer then names that file and is not modified.
    // False (and `reason`) when the file cannot be written: then the file,
    // the name and the modified state stay as they were.
    bool saveFile(const wxString& path, wxString& reason);
    // The file the buffer was last loaded from or saved to; empty when none.
    wxString getFilename() const { return m_filename; }
    // True when the text changed since the last load or save (undoing back
    // to that text counts as no change).
    bool isModified() const { return GetModify(); }

    // ---- text ----

    // A copy of the whole text.
    std::string getText() const;
    // A copy of the characters [from, to), both clipped to the text.
    std::string getTextRange(int from, int to) const;

    // ---- styles ----

    // Style changes between begin and end are shown once, at the end. The
    // two nest.
    void beginEditSequence();
    void endEditSequence();
    // Applies the change to the characters [start, end), clipped to the text.
    void changeStyle(const StyleDelta& delta, int start, int end);
    // The style of the character at the position (the normal style outside
    // the text).
    TextStyle styleAt(int position) const;

    // ---- notifications ----

    // Called after every change of the text with its position, the number of
    // characters inserted there and the number deleted there (one is 0).
    // Styles may be changed from inside, the text not.
    void setEditListener(std::function<void(int position, int inserted, int deleted)> listener)
    {
        m_editListener = std::move(listener);
    }
    // Called before the editor shows text after a change, so that the
    // owner can bring the styles up to date first.
    void setStyleListener(std::function<void()> listener) { m_styleListener = std::move(listener); }

private:
    void registerFunctions();
    void deleteToEndOfLine();
    int styleNumber(const TextStyle& style);
    void onKeyDown(wxKeyEvent& event);
    void onModified(wxStyledTextEvent& event);
    void onStyleNeeded(wxStyledTextEvent& event);

    Keymap m_keymap;
    wxString m_filename;
    // The styles in use, by their number in the control; number 0 is the
    // normal style.
    std::vector<TextStyle> m_styles;
    int m_editSequences = 0;
    std::function<void(int, int, int)> m_editListener;
    std::function<void()> m_styleListener;
};

// Keeps an edit sequence of the editor open while it lives.
class EditSequence {
public:
    explicit EditSequence(TextEditor* editor) : m_editor(editor) { m_editor->beginEditSequence(); }
    ~EditSequence() { m_editor->endEditSequence(); }
    EditSequence(const EditSequence&) = delete;
    EditSequence& operator=(const EditSequence&) = delete;

private:
    TextEditor* m_editor;
};
