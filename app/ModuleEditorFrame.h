#pragma once

#include <climits>
#include <string>

#include <wx/frame.h>

#include "app/DocumentWindows.h"

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/parser/Cache.h"
#include "foundation/parser/Scanner.h"

class TextEditor;
class dorvaCompiler;
class dorvaTransformationUnit;

// One token of a module text as the editor's scanner recognised it, for
// exports of the text. Records are values: copying one copies its text.
struct EditorToken {
    // 0 comment, 1 number, 2 identifier or string, 3 keyword or punctuation,
    // 4 condition (an export may mark a record it replaced with -2).
    int kind = 0;
    int start = 0;  // offset of the token's first character in the text
    int end = 0;    // offset just behind the token
    String text;    // kind 2 only: the token as matched (a string keeps its quotes)
};

// The module editor "DORVA Editor v2": a top-level window in which the user
// writes one DORVA module as plain text, loads and saves ".mod" files,
// compiles the module and runs one of its units.
//
// The text is coloured by token kind. The editor recognises tokens with its
// own Scanner (its own token definitions, not the compiler's: see
// ModuleHighlighting.cpp), reading a copy of the text from m_cache in memory
// mode. "&Highlight..." scans the whole text; after that every change of the
// text restyles only what the change touched (see restyle()), so that the
// styles always stay those a whole scan would give. A scan stops at the first
// character no token matches, and the text behind it keeps the styles it had.
//
// Compiling takes the text the editor shows, after offering to save it, and
// compiles it afresh from memory as the content of the editor's file
// (dorvaModuleManager::compileModuleText; the modules it uses are looked for
// in the file's folder first): the module manager holds the new module under
// its name from then on, while older modules of the name stay alive for runs
// that still use them. Compile errors go to the console. "&Run unit..." runs
// a unit of such a module in a new interpreter window that lives on its own,
// a child of the editor's parent (the main window), not of the editor.
//
// GUI thread only.
class ModuleEditorFrame : public wxFrame, public Scanner, public DocumentWindow {
public:
    // The commands of the menus; 5001 and 5006 (wxID_CLOSE, wxID_EXIT) close
    // the window as Exit does.
    enum Command {
        exitCommand = 1,
        newCommand = 2,
        loadCommand = 3,
        saveCommand = 4,
        compileCommand = 12,
        runCommand = 13,
        highlightCommand = 26,
        htmlCommand = 56,
    };

    // Token numbers of the editor's token definitions that have styles or
    // record kinds of their own. ORDER: the definition text in
    // ModuleHighlighting.cpp.
    enum Token {
        commentToken = 0,
        conditionToken = 30,
        numberToken = 1000,
        identifierToken = 1001,
        stringToken = 1002,
    };

    // Opens a new interpreter window for `editor` (a child of the editor's
    // parent, so that it outlives the editor) to run `unit`, a unit of a
    // module compiled just before (see runUnit()).
    using UnitRunner = void (*)(wxFrame* editor, dorvaTransformationUnit* unit);

    // Builds and shows an empty editor titled "DORVA Editor v2", 600 x 400.
    // `parent` may be null; "&New module..." gives it to the editors it opens.
    explicit ModuleEditorFrame(wxFrame* parent);
    ~ModuleEditorFrame() override;

    ModuleEditorFrame(const ModuleEditorFrame&) = delete;
    ModuleEditorFrame& operator=(const ModuleEditorFrame&) = delete;

    // Carries out a menu command; other ids do nothing. After every command
    // but closing, the title names the file shown ("DORVA Editor - " and the
    // file name, or "untitled").
    virtual void OnMenuCommand(int id);
    // Places the editor in the client area, 2 pixels inside its border.
    virtual void OnSize(int w, int h);
    // Whether the window may close: true when the text is not modified,
    // otherwise true unless the user answers No to "This file has been
    // modified.\n\nAre you sure you want to quit?" (caption "Warning", Yes
    // and No). Load asks it too, and so does the program's Exit.
    virtual bool OnClose();
    bool mayClose() override { return OnClose(); }

    // Recognises the next token of the scan input: its number, or -1 when no
    // token definition matches there (or the input ends). Sets m_tokenStart
    // and m_tokenEnd to the token's place in the text.
    int nextToken();
    // Without a list: gives the characters of the last token the style of its
    // number. With a list: appends the token's record to it instead.
    void styleToken(int token, List<EditorToken>* records);
    // The records of the tokens of the whole text, in text order, up to the
    // first character no token matches. Styles are not touched.
    List<EditorToken> collectTokens();

    // Brings the styles up to date after changes of the text (the editor
    // does so by itself before it draws and once the current event is done).
    void restyle();

    // The editor window that holds the text.
    TextEditor* getCanvas() const { return m_canvas; }

    // The interpreter window that "&Run unit..." opens. Null while the
    // program has none: the command is then disabled in editors made from
    // then on.
    static void setUnitRunner(UnitRunner runner);

private:
    void buildMenus();
    void bindKeys();
    void updateTitle();
    void close();
    void load();
    void save();
    void highlight();
    dorvaCompiler* compileFresh();
    void compile();
    void runUnit();
    dorvaTransformationUnit* chooseUnit(dorvaCompiler* module);

    // ---- scanning (ModuleHighlighting.cpp) ----
    void initScanner();
    template <class OnToken>
    void scanWindow(const std::string& text, int offset, OnToken onToken);
    int restartBefore(int position) const;
    void rescan(int restart, int firstLineAfter);
    void noteEdit(int position, int inserted, int deleted);

    void onMenu(wxCommandEvent& event);
    void onSize(wxSizeEvent& event);
    void onCloseWindow(wxCloseEvent& event);

    TextEditor* m_canvas;
    wxFrame* m_parent;
    int m_tokenStart = 0;
    int m_tokenEnd = 0;
    Cache m_cache;
    // Where the copy that m_cache reads begins in the text.
    int m_scanOffset = 0;
    // The changed stretch of text not restyled yet; m_dirtyFrom is -1 when
    // there is none.
    int m_dirtyFrom = -1;
    int m_dirtyTo = -1;
    bool m_restyleQueued = false;
    // Where a whole scan of the text stops: the first character no token
    // matches; INT_MAX when the scan reaches the end of the text.
    int m_scanStop = INT_MAX;
};
