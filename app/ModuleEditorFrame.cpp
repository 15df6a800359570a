/*
 * Builds the module editor window: menus from the tables below, extra key bindings for the text
 * editor, and a dispatcher that sends each menu id to its handler and then refreshes the title.
 * Compile and Run both go through compileFresh. It offers to save, then has the module manager
 * compile the text as shown. Run then picks one exported unit and passes it to the shared
 * unitRunner. Both the Exit command and the window's close box ask OnClose before Destroy. The
 * constructor connects the text editor's edit and style reports to the scanning code, and the
 * destructor disconnects them.
 */
#include "app/ModuleEditorFrame.h"

#include <vector>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/InterpreterFrame.h"
#include "app/ModuleHtmlExport.h"
#include "app/editor/TextEditor.h"
#include "foundation/MessageStream.h"
#include "language/Compiler.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"
#include "views/FirstShow.h"

namespace {

// ---- menus and keys ----

struct MenuEntry {
    // buildMenus tests only the id, so a separator's text is never read.
    int id;  // 0: a separator
    const char* text;
};

// Entries appear in table order, and the separators split the items into groups.
const MenuEntry fileMenu[] = {
    {ModuleEditorFrame::newCommand, "&New module..."},
    {ModuleEditorFrame::loadCommand, "&Load module..."},
    {ModuleEditorFrame::saveCommand, "&Save module..."},
    {ModuleEditorFrame::htmlCommand, "&Save as HTML..."},
    {0, nullptr},
    {ModuleEditorFrame::highlightCommand, "&Highlight..."},
    {0, nullptr},
    {ModuleEditorFrame::exitCommand, "E&xit"},
};

const MenuEntry compilerMenu[] = {
    {ModuleEditorFrame::compileCommand, "&Compile module..."},
    {ModuleEditorFrame::runCommand, "&Run unit..."},
};

// In the order they are bound: a later binding of the same keys would win.
const char* const keyBindings[][2] = {
    {"c:e", "end-of-line"},
    {"END", "end-of-line"},
    {"c:a", "beginning-of-line"},
    {"HOME", "beginning-of-line"},
    {"c:p", "previous-line"},
    {"c:n", "next-line"},
    {"c:h", "delete-previous-character"},
    {"c:d", "delete-next-character"},
    {"c:f", "forward-character"},
    {"c:b", "backward-character"},
    {"m:f", "forward-word"},
    {"m:b", "backward-word"},
    {"m:d", "kill-word"},
    {"m:DEL", "backward-kill-word"},
    {"ESC;f", "forward-word"},
    {"ESC;b", "backward-word"},
    {"ESC;d", "kill-word"},
    {"ESC;DEL", "backward-kill-word"},
    {"m:s:<", "beginning-of-file"},
    {"m:s:>", "end-of-file"},
    {"ESC;s:<", "beginning-of-file"},
    {"ESC;s:>", "end-of-file"},
    {"c:v", "next-page"},
    {"m:v", "previous-page"},
    {"ESC;v", "previous-page"},
    {"c:k", "delete-to-end-of-line"},
    {"c:y", "paste-clipboard"},
    {"a:v", "paste-clipboard"},
    {"c:s:_", "undo"},
    {"c:s:+", "redo"},
    {"a:z", "undo"},
    {"c:x;u", "undo"},
    {"c:w", "cut-clipboard"},
    {"a:x", "cut-clipboard"},
    {"m:w", "copy-clipboard"},
    {"ESC;w", "copy-clipboard"},
    {"a:c", "copy-clipboard"},
};

const char* const moduleTypes = "DORVA modules (*.mod)";

// Shared by all editors. buildMenus reads it only when an editor is built, so setUnitRunner
// affects the Run item of later editors only, while runUnit reads it again on every run.
ModuleEditorFrame::UnitRunner unitRunner = InterpreterFrame::runInNewWindow;

}  // namespace

// ---- construction ----

ModuleEditorFrame::ModuleEditorFrame(wxFrame* parent)
    : wxFrame(parent, wxID_ANY, "DORVA Editor v2", wxDefaultPosition, wxSize(600, 400), wxDEFAULT_FRAME_STYLE,
              wxASCII_STR(wxFrameNameStr)),
      m_canvas(nullptr),
      m_parent(parent),
      m_cache(16)
{
    // The editor is a child of the frame and goes with it. It must exist before the listeners, the
    // menus' key bindings and the scanner setup below, which all use it.
    m_canvas = new TextEditor(this);
    // Each text change reports where it happened and how many characters were inserted or deleted.
    // noteEdit widens the stretch still to restyle and queues one restyle.
    m_canvas->setEditListener([this](int position, int inserted, int deleted) {
        noteEdit(position, inserted, deleted);
    });
    m_canvas->setStyleListener([this] { restyle(); });
    buildMenus();
    bindKeys();
    Bind(wxEVT_MENU, &ModuleEditorFrame::onMenu, this);
    Bind(wxEVT_SIZE, &ModuleEditorFrame::onSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &ModuleEditorFrame::onCloseWindow, this);
    setClientSizeBeforeShow(this);
    Show();
    // Loads the editor's token definitions into the Scanner base, which every highlight, restyle
    // and export scan relies on.
    initScanner();
}

ModuleEditorFrame::~ModuleEditorFrame()
{
    // The canvas goes with the frame's children; it must not report to a
    // frame that is half gone.
    m_canvas->setEditListener(nullptr);
    m_canvas->setStyleListener(nullptr);
}

void ModuleEditorFrame::buildMenus()
{
    auto fill = [](wxMenu* menu, const MenuEntry* entries, std::size_t count) {
        for (std::size_t i = 0; i < count; i++) {
            if (entries[i].id == 0)
                menu->AppendSeparator();
            else
                menu->Append(entries[i].id, entries[i].text);
        }
    };
    wxMenu* file = new wxMenu;
    fill(file, fileMenu, std::size(fileMenu));
    wxMenu* compiler = new wxMenu;
    fill(compiler, compilerMenu, std::size(compilerMenu));
    // Greys out Run when no runner is set at the time this editor is built.
    compiler->Enable(runCommand, unitRunner != nullptr);

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(compiler, "&Compiler");
    SetMenuBar(bar);
}

void ModuleEditorFrame::bindKeys()
{
    Keymap& keymap = m_canvas->getKeymap();
    // Entries are bound in table order, so where two entries name the same keys, the later one
    // stands.
    for (const auto& binding : keyBindings)
        keymap.mapFunction(binding[0], binding[1]);
}

void ModuleEditorFrame::setUnitRunner(UnitRunner runner)
{
    unitRunner = runner;
}

// ---- commands ----

void ModuleEditorFrame::OnMenuCommand(int id)
{
    switch (id) {
    case exitCommand:
    case wxID_CLOSE:
    case wxID_EXIT:
        close();
        return;
    // The new editor is handed to wxWidgets and shares this editor's parent, not this editor. It
    // stays open when this one closes.
    case newCommand:
        new ModuleEditorFrame(m_parent);
        break;
    case loadCommand:
        load();
        break;
    case saveCommand:
        save();
        break;
    case htmlCommand:
        // A page that could not be written leaves the title as it was.
        if (!saveModuleAsHtml(this))
            return;
        break;
    case highlightCommand:
        highlight();
        break;
    case compileCommand:
        compile();
        break;
    case runCommand:
        runUnit();
        break;
    // Unknown ids return here, leaving the title untouched.
    default:
        return;
    }
    // Load and save may change the file name, so the title is rebuilt after every handled command.
    updateTitle();
}

void ModuleEditorFrame::updateTitle()
{
    const wxString file = m_canvas->getFilename();
    // For example, a file "/m/a.mod" gives "DORVA Editor - /m/a.mod", and no file gives "DORVA
    // Editor - untitled".
    SetTitle("DORVA Editor - " + (file.empty() ? wxString("untitled") : file));
}

// The window goes once the current event is done (the command that closes it
// is still running on it).
void ModuleEditorFrame::close()
{
    if (OnClose())
        Destroy();
}

bool ModuleEditorFrame::OnClose()
{
    // Unmodified text closes without a question.
    if (!m_canvas->isModified())
        return true;
    // Any answer other than No, including closing the box, counts as consent.
    return wxMessageBox("This file has been modified.\n\nAre you sure you want to quit?", "Warning",
                        wxYES_NO | wxICON_WARNING, this) != wxNO;
}

void ModuleEditorFrame::load()
{
    // Asks the same question as closing, so unsaved text is never replaced silently.
    if (!OnClose())
        return;
    const wxString path = wxLoadFileSelector(moduleTypes, "mod", wxEmptyString, this);
    // An empty path means the dialog was cancelled.
    if (path.empty())
        return;
    wxString reason;
    if (!m_canvas->loadFile(path, reason)) {
        wxMessageBox("Could not read the module '" + path + "' (" + reason + ")!!!", "Warning",
                     wxOK | wxICON_WARNING, this);
        return;
    }
    // Fresh text needs a whole scan. highlight also clears any pending dirty stretch before
    // rescanning from the start.
    highlight();
}

void ModuleEditorFrame::save()
{
    // The current file name fills in the folder and name shown in the dialog.
    const wxFileName current(m_canvas->getFilename());
    const wxString path =
        wxFileSelector(wxString::Format("Save %s file", moduleTypes), current.GetPath(), current.GetFullName(),
                       "mod", "*.mod", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (path.empty())
        return;
    wxString reason;
    if (!m_canvas->saveFile(path, reason))
        wxMessageBox("Could not write the module to '" + path + "' (" + reason + ")!!!", "Warning",
                     wxOK | wxICON_WARNING, this);
}

// The module of the text the editor shows, compiled now from that text (after
// offering to save it); null (after the reasons on the console) when it does
// not compile.
dorvaCompiler* ModuleEditorFrame::compileFresh()
{
    // Saving is only offered. The compile below uses the shown text whether the user declines,
    // saves, or the save fails.
    if (m_canvas->isModified()
        && wxMessageBox("This file has been modified.\n\nDo you want to save?", "Warning",
                        wxYES_NO | wxICON_QUESTION, this) == wxYES)
        save();
    // The file name is passed with the text so the manager can resolve the modules it uses
    // relative to that file.
    return theModuleManager.compileModuleText(String(m_canvas->getFilename().fn_str()), m_canvas->getText());
}

void ModuleEditorFrame::compile()
{
    if (compileFresh())
        wxMessageBox("Ok!", "Alert", wxOK | wxCENTRE, this);
    else
        wxMessageBox("The module contains errors!\nSee console output for more information!", "Alert",
                     wxOK | wxCENTRE, this);
}

// Compiles the module afresh, lets the user choose one of its exported
// units and hands it to a new interpreter window.
void ModuleEditorFrame::runUnit()
{
    // Checked again because the runner may have been cleared after this editor's menu was built.
    if (!unitRunner)
        return;
    dorvaCompiler* module = compileFresh();
    if (!module) {
        wxMessageBox("The module contains errors!\nSee console output for more information!", "Alert",
                     wxOK | wxCENTRE, this);
        return;
    }
    if (dorvaTransformationUnit* unit = chooseUnit(module))
        unitRunner(this, unit);
}

// The only exported unit, or the one the user picks among several; null when
// there is none or the user cancels.
dorvaTransformationUnit* ModuleEditorFrame::chooseUnit(dorvaCompiler* module)
{
    // Units come in the module's export order, which the dialog list below follows.
    const std::vector<dorvaTransformationUnit*> units = module->getExportsInOrder();
    if (units.empty()) {
        wxMessageBox("The module exports no transformation unit!", "Alert", wxOK | wxCENTRE, this);
        return nullptr;
    }
    // A single unit runs without a dialog.
    if (units.size() == 1)
        return units.front();
    wxArrayString names;
    for (dorvaTransformationUnit* unit : units)
        names.Add(wxString::FromUTF8((module->getName() + "." + unit->getName()).cstr()));
    wxSingleChoiceDialog chooser(this, "Transformation units...", "Choose transformation unit...", names);
    if (chooser.ShowModal() != wxID_OK)
        return nullptr;
    // The names were added in the order of units, so the selected index picks the matching unit.
    return units[static_cast<std::size_t>(chooser.GetSelection())];
}

// ---- window events ----

void ModuleEditorFrame::OnSize(int, int)
{
    const wxSize client = GetClientSize();
    // The canvas sits 2 pixels inside the client area on every side. For example, a 600 x 400
    // client area gives a 596 x 396 canvas at (2, 2).
    m_canvas->SetSize(2, 2, client.x - 4, client.y - 4);
}

void ModuleEditorFrame::onMenu(wxCommandEvent& event)
{
    OnMenuCommand(event.GetId());
}

void ModuleEditorFrame::onSize(wxSizeEvent& event)
{
    OnSize(event.GetSize().x, event.GetSize().y);
}

void ModuleEditorFrame::onCloseWindow(wxCloseEvent& event)
{
    // When the close cannot be vetoed, the window goes without asking. Otherwise a No answer keeps
    // it open.
    if (event.CanVeto() && !OnClose()) {
        event.Veto();
        return;
    }
    Destroy();
}
