#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/ModuleEditorFrame.h"
#include "app/editor/TextEditor.h"
#include "tests/support/gui/GuiTest.h"

namespace zxtest {

// The style of a character as one letter: 'n' normal, 'b' bold (keywords,
// punctuation), 'i' italic green (comments), 'r' red (numbers), 'g' bold grey
// (conditions), 'u' underlined (a mark tests put on text beforehand), '?'
// anything else.
char styleCode(const TextStyle& style);
// The codes of every character of the editor's text.
std::string styleCodes(TextEditor* editor);
// Underlines the whole text, so that the characters a scan leaves alone show.
void markAll(TextEditor* editor);

// Gives up the text the editors put into the PRIMARY selection (at the end
// of a test, so that the memory the GUI library holds for it is freed).
void clearPrimarySelection();

// A module editor without a main window, shown; destroyed with every other
// window afterwards.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TextEditor* canvas() const { return m_editor->getCanvas(); }
    // Replaces the text as an edit would (the styles follow it).
    void setText(const std::string& text);
    std::string text() const { return canvas()->getText(); }
    // Brings the styles up to date and returns their codes.
    std::string styles();

    ModuleEditorFrame* m_editor = nullptr;
};

// The editor's question before it gives up a modified text (text, caption
// and the buttons Yes and No), answered with `answer`.
inline ExpectMessageBox quitQuestion(int answer)
{
    return ExpectMessageBox("This file has been modified.\n\nAre you sure you want to quit?", "Warning", answer)
        .withButtons(wxYES_NO);
}

// The bytes of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path);

}  // namespace zxtest
