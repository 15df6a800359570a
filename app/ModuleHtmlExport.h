#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/include/List.h"

struct EditorToken;
class ModuleEditorFrame;

// The module editor's "&Save as HTML...": the module text as an HTML page
// whose tokens are coloured or set in bold by their kind, and in which every
// identifier that names an external rule of the graph class "DirectedGraph"
// is replaced by a picture of the rule (a PNG file beside the page, made by a
// RuleSnapshotFrame).
//
// The page:
//   <HTML>
//   <HEAD>
//   \t<META NAME="GENERATOR" CONTENT="Zentabrix MOD2HTML v1">
//   \t<TITLE>DORVA module '<page name>'</TITLE>
//   \t</HEAD>
//   <BODY>
//   <FONT FACE="Arial,Helvetica">
//   <the body: the text with its tokens' openers and closers>
//   </FONT>
//   </HTML>
// each line ended by "\n"; the body has no line ends but those its line
// feeds give ("\n<BR>"). Characters of the text are escaped: tab as three
// "&nbsp;", "&", "<" and ">" as "&amp;", "&lt;" and "&gt;"; the page name in
// the title likewise.
//
// Only dotted identifiers (isPictureName) are looked up as rules and named
// pictures: the text decides the pictures' file names, which so stay inside
// the page's directory.
//
// GUI thread only.

// Whether text is a dotted identifier: parts of a letter followed by letters,
// digits and "_", joined by single ".".
bool isPictureName(const std::string& text);
// The picture of a rule name, relative to the page: the name with "/" for
// every ".", then ".png" ("relabel.mark" gives "relabel/mark.png").
std::string picturePath(const std::string& name);

// Asked for every identifier token whose text is a picture name; true when
// the name names a rule. The page then links the picture picturePath(name),
// whether or not it could be made.
using RulePictures = std::function<bool(const std::string& name)>;

// The page of the text. records are the tokens of text in text order, as the
// editor collects them (ModuleEditorFrame::collectTokens); the page sets the
// kind of those it replaced by pictures to -2. Text behind the last record is
// written escaped, without openers or closers.
std::string moduleHtmlPage(const std::string& text, List<EditorToken>& records, const std::string& pageName,
                           const RulePictures& pictures);

struct HtmlExportResult {
    // Whether the page file was written completely (it replaces an existing
    // file only then).
    bool pageWritten = false;
    // Why it was not, for zx::fileErrorText (0 when it was).
    int pageReason = 0;
    // A picture that could not be made or written: its file path, and why
    // for zx::fileErrorText (0 when it could not be drawn).
    struct FailedPicture {
        std::string path;
        int reason;
    };
    std::vector<FailedPicture> failedPictures;
    // The pictures drawn: one per rule named, however often the text names it.
    int picturesDrawn = 0;
};

// Writes the page of the editor's text to pagePath and the picture of every
// rule it names beside it (size code 2: 502 x 200 pixels, the left-hand side
// on black, the right-hand side on white), with a rule-picture window of the
// editor open meanwhile. Rules are looked up in theModuleManager; each rule's
// picture is drawn and written once, at its first mention. Every file is
// written all or nothing, as ReplacingFile writes the windows' files (links
// at the targets replaced, a FIFO or device refused without being opened, no
// temporary file left behind). Nothing is drawn when the page file cannot be
// created.
HtmlExportResult exportModuleHtml(ModuleEditorFrame* editor, const std::string& pagePath);

// The command: a save dialog "Hypertext files (*.html)" (confirming the
// replacement of an existing file), the export, then the box "HMTL export
// successfull!!!" (caption "MOD 2 HTML v1") or a "Warning" box naming the
// page or the pictures that could not be written, each with the reason. False
// when no page could be written (the editor keeps its title then); true after
// a cancelled dialog too.
bool saveModuleAsHtml(ModuleEditorFrame* editor);
