#pragma once

#include <gtest/gtest.h>

#include <wx/dialog.h>

// A resource dialog has at least the client size its resource gives, and
// every item lies wholly inside it (items whose text needs more room grow,
// and the dialog with them).
inline void expectResourceSize(const wxDialog& dialog, int width, int height)
{
    const wxSize size = dialog.GetClientSize();
    EXPECT_GE(size.x, width);
    EXPECT_GE(size.y, height);
    for (const wxWindow* child : dialog.GetChildren())
        EXPECT_TRUE(wxRect(size).Contains(child->GetRect()))
            << child->GetName() << " lies outside the dialog " << dialog.GetTitle();
}
