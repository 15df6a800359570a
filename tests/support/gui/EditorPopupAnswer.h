#pragma once

// Answering a 3D editor's pop-up menu in a test (the graph editor and the rule
// editor share it, app/EditorSupport.h). Header only: a test program that uses
// it links the app library and adds Keys.cpp to its sources.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <wx/menu.h>
#include <wx/timer.h>

#include "app/EditorSupport.h"
#include "tests/support/gui/Keys.h"

namespace zxtest {

// Answers the next pop-up menu of the editor once it is open (the menu runs
// its own loop, in which this timer fires): notes which entries were
// enabled, then presses the keys into the window that shows the menu.
// Editor: a frame with getPopupMenu() (an EditorPopupMenu).
template <class Editor>
class PopupAnswer : public wxTimer {
public:
    PopupAnswer(Editor* editor, wxWindow* shownOn, std::vector<Key> keys)
        : m_editor(editor), m_shownOn(shownOn), m_keys(std::move(keys))
    {
        m_editor->Bind(wxEVT_MENU_OPEN, &PopupAnswer::onOpen, this);
        Start(20);
    }
    ~PopupAnswer() override
    {
        Stop();
        m_editor->Unbind(wxEVT_MENU_OPEN, &PopupAnswer::onOpen, this);
    }
    PopupAnswer(const PopupAnswer&) = delete;
    PopupAnswer& operator=(const PopupAnswer&) = delete;

    void Notify() override
    {
        if (!m_open || answered)
            return;
        answered = true;
        EditorPopupMenu* menu = m_editor->getPopupMenu();
        for (int id : {ChangeRepresentation, EditAttributes, CopyObject, DeleteObject})
            enabled.push_back(menu->IsEnabled(id));
        EXPECT_TRUE(pressKeys(m_shownOn, m_keys));
    }

    bool answered = false;
    std::vector<bool> enabled;  // 39, 44, 22, 24

private:
    void onOpen(wxMenuEvent& event)
    {
        if (event.GetMenu() == m_editor->getPopupMenu())
            m_open = true;
        event.Skip();
    }

    Editor* m_editor;
    wxWindow* m_shownOn;
    std::vector<Key> m_keys;
    bool m_open = false;
};

}  // namespace zxtest
