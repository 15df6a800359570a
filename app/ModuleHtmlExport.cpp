/*
 * Exports the editor's module text as an HTML page. collectTokens supplies token records in text
 * order, and moduleHtmlPage walks the text alongside them, escaping characters and wrapping each
 * token in markup chosen by its kind. An identifier or string whose text is a dotted name of a
 * directed-graph rule known to the module manager is replaced by an image. That image is drawn
 * into a folder path beside the page derived from the name. exportModuleHtml looks up each name
 * once, writes the page through ReplacingFile and collects any picture failures. saveModuleAsHtml
 * asks for the path and reports the outcome.
 */
#include "app/ModuleHtmlExport.h"

#include <filesystem>
#include <map>
#include <system_error>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/ModuleEditorFrame.h"
#include "app/RuleSnapshotFrame.h"
#include "app/editor/TextEditor.h"
#include "foundation/RegularFile.h"
#include "graph/DirectedGraphRule.h"
#include "graph/ReplacingFile.h"
#include "language/ModuleManager.h"
#include "scene/OVXcolor.h"

namespace {

// ---- the page ----

const char* const headLines =
    "<HTML>\n"
    "<HEAD>\n"
    "\t<META NAME=\"GENERATOR\" CONTENT=\"Zentabrix MOD2HTML v1\">\n";
const char* const bodyStart =
    "\t</HEAD>\n"
    "<BODY>\n"
    "<FONT FACE=\"Arial,Helvetica\">\n";
const char* const closingLines =
    "</FONT>\n"
    "</HTML>\n";

// The kind of a record replaced by its picture.
constexpr int pictureKind = -2;

struct Markup {
    const char* opener;
    const char* closer;
};

// ORDER: the record kinds 0 to 4 of EditorToken.
const Markup markups[] = {
    {"<I><FONT COLOR=\"#006600\">", "</FONT></I>"},  // comment
    {"<FONT COLOR=\"#660000\">", "</FONT>"},         // number
    {"<FONT COLOR=\"#0000FF\">", "</FONT>"},         // identifier or string
    {"<B>", "</B>"},                                 // keyword, punctuation
    {"<B><FONT COLOR=\"#666666\">", "</FONT></B>"},  // condition
};

// Kinds outside 0 to 4, such as pictureKind, get empty markup.
Markup markupOf(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(std::size(markups)))
        return {"", ""};
    return markups[kind];
}

// A newline stays in the page and is followed by a break, so page lines follow the text. A tab
// becomes three non-breaking spaces.
void escape(std::string& page, char c)
{
    switch (c) {
    case '\n':
        page += "\n<BR>";
        break;
    case '\t':
        page += "&nbsp;&nbsp;&nbsp;";
        break;
    case '&':
        page += "&amp;";
        break;
    case '<':
        page += "&lt;";
        break;
    case '>':
        page += "&gt;";
        break;
    default:
        page += c;
        break;
    }
}

std::string pictureElement(const std::string& name)
{
    // The picture at half its size (size code 2 gives 502 x 200 pixels).
    return "<IMG SRC=\"" + picturePath(name) + "\" ALT=\"" + name + "\" NOSAVE HEIGHT=100 WIDTH=251 ALIGN=ABSCENTER>";
}

// Accepts only ASCII letters.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ---- the files ----

// The picture of the rule named name, made beside the page; false (with the
// reason) when it could not be drawn or written.
bool makePicture(RuleSnapshotFrame* pictures, DirectedGraphRule* rule, const std::filesystem::path& file,
                 int* reason)
{
    std::error_code error;
    // Creates the folders that the slashes from picturePath call for. The error code keeps a
    // failure from throwing.
    std::filesystem::create_directories(file.parent_path(), error);
    // Drawn with size code 2, black on white. Only a return of 1 counts as success.
    return pictures->renderRule(rule, String(file.c_str()), 2, OVXcolor::black, OVXcolor::white, reason) == 1;
}

wxString reasonText(int reason)
{
    // A reason of 0 gives no text. Any other reason gives " (" plus its description plus ")".
    return reason ? " (" + wxString::FromUTF8(zx::fileErrorText(reason).c_str()) + ")" : wxString();
}

DirectedGraphRule* ruleNamed(const std::string& name)
{
    // Only rules of type "DirectedGraph" among the manager's external rules qualify.
    GraphRule* rule = theModuleManager.findExternalRule(String(name.c_str()), "DirectedGraph");
    return rule ? toDirectedGraphRule(rule) : nullptr;
}

}  // namespace

// Accepts dot-separated parts that each start with a letter, followed by letters, digits or
// underscores. For example, "lib.r_1" passes, while "lib.", "1a" and "" fail, because a part start
// still pending at the end returns false.
bool isPictureName(const std::string& text)
{
    bool partStart = true;
    for (char c : text) {
        if (partStart) {
            if (!isLetter(c))
                return false;
            partStart = false;
        } else if (c == '.') {
            partStart = true;
        } else if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return !partStart;
}

// For example, "lib.rule" gives "lib/rule.png", relative to the page's folder.
std::string picturePath(const std::string& name)
{
    std::string path = name;
    for (char& c : path)
        if (c == '.')
            c = '/';
    return path + ".png";
}

// The walk over the text: at a record's start its opener (or its picture, and
// on behind its characters), at its end its closer, and a character that is
// both one record's end and the next one's start is treated again after the
// closer.
std::string moduleHtmlPage(const std::string& text, List<EditorToken>& records, const std::string& pageName,
                           const RulePictures& pictures)
{
    std::string page = headLines;
    page += "\t<TITLE>DORVA module '";
    for (char c : pageName)
        escape(page, c);
    page += "'</TITLE>\n";
    page += bodyStart;

    // The records must be in text order and must not overlap, as collectTokens provides them.
    auto record = records.begin();
    const auto last = records.end();
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length;) {
        if (record != last && i == record->start) {
            if (record->kind == 2 && isPictureName(record->text.cstr()) && pictures(record->text.cstr())) {
                page += pictureElement(record->text.cstr());
                // The record is marked so that when the loop reaches its end, markupOf adds an
                // empty closer, and the record is then passed over.
                record->kind = pictureKind;
                i = record->end;
                continue;
            }
            page += markupOf(record->kind).opener;
        } else if (record != last && i == record->end) {
            page += markupOf(record->kind).closer;
            ++record;
            continue;
        }
        escape(page, text[static_cast<std::size_t>(i)]);
        i++;
    }
    // The loop never reaches the text's end, so a record ending exactly there is closed here. For
    // example, for the text "end" with a record from 0 to 3, the opener goes in at 0 and the
    // closer here.
    if (record != last && record->end == length)
        page += markupOf(record->kind).closer;
    page += closingLines;
    return page;
}

HtmlExportResult exportModuleHtml(ModuleEditorFrame* editor, const std::string& pagePath)
{
    HtmlExportResult result;
    ReplacingFile file(pagePath.c_str(), ReplacingFile::Links::replace);
    // The page file could not be opened, so no scan is done and no picture is drawn.
    if (file.open() != ReplacingFile::Opened::yes) {
        result.pageReason = file.reason();
        return result;
    }
    const std::filesystem::path directory = std::filesystem::path(pagePath).parent_path();
    // This frame is only needed to render the rule pictures and is destroyed once the page is
    // built.
    auto* pictures = new RuleSnapshotFrame(editor);
    List<EditorToken> records = editor->collectTokens();
    // Whether each name looked up so far names a rule; its picture was made
    // at the first lookup.
    std::map<std::string, bool> named;
    const std::string page =
        moduleHtmlPage(editor->getCanvas()->getText(), records, pagePath, [&](const std::string& name) {
            // A name seen before returns its first answer without another lookup or drawing.
            auto known = named.find(name);
            if (known != named.end())
                return known->second;
            DirectedGraphRule* rule = ruleNamed(name);
            named.emplace(name, rule != nullptr);
            if (!rule)
                return false;
            const std::filesystem::path picture = directory / picturePath(name);
            int reason = 0;
            // Counts every drawing attempt, whether it failed or not.
            result.picturesDrawn++;
            if (!makePicture(pictures, rule, picture, &reason))
                result.failedPictures.push_back({picture.string(), reason});
            // Returns true even when the drawing failed, so the page still refers to the image.
            return true;
        });
    // commit runs only after a successful write.
    result.pageWritten = file.write(page) && file.commit();
    result.pageReason = result.pageWritten ? 0 : file.reason();
    pictures->Destroy();
    return result;
}

bool saveModuleAsHtml(ModuleEditorFrame* editor)
{
    const wxFileName module(editor->getCanvas()->getFilename());
    // For example, "/m/foo.mod" suggests "foo.html". With no file name, nothing is suggested.
    const wxString suggested = module.GetName().empty() ? wxString() : module.GetName() + ".html";
    const wxString path = wxFileSelector("Save Hypertext files (*.html) file", module.GetPath(), suggested, "html",
                                         "*.html", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, editor);
    // A cancel returns true, so the caller still refreshes the title.
    if (path.empty())
        return true;
    const HtmlExportResult result = exportModuleHtml(editor, std::string(path.fn_str()));
    if (!result.pageWritten) {
        wxMessageBox("Could not write the page '" + path + "'" + reasonText(result.pageReason) + "!!!", "Warning",
                     wxOK | wxICON_WARNING, editor);
        // Returning false leaves the title as it was.
        return false;
    }
    if (!result.failedPictures.empty()) {
        wxString lines;
        // Each failed picture gets its own line in a single message.
        for (const HtmlExportResult::FailedPicture& picture : result.failedPictures)
            lines += wxString(lines.empty() ? "" : "\n") + "Could not write the rule picture '" +
                     wxString(picture.path.c_str(), *wxConvFileName) + "'" + reasonText(picture.reason) + "!!!";
        wxMessageBox(lines, "Warning", wxOK | wxICON_WARNING, editor);
        return true;
    }
    wxMessageBox("HMTL export successfull!!!", "MOD 2 HTML v1", wxOK, editor);
    return true;
}
