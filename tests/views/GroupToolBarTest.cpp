// The tool bar with toggle groups: the group logic, real clicks on a tool bar
// built from a frame's table, the commands they send, hover texts in the
// status line and the down pictures of toggled tools.

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "resources/Resources.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/ToolBarInput.h"
#include "views/GroupToolBar.h"
#include "views/ToolBarBuilder.h"

using namespace viewstest;

namespace {

class ToolBarTest : public ::testing::Test {
protected:
    void TearDown() override { zxtest::destroyAllWindows(); }
};

// Viewpoints, navigation, editing modes, a constraint and a plain tool, as
// the 3D windows have them.
enum : int {
    top = 100,
    front = 101,
    side = 102,
    perspective = 104,
    walk = 105,
    fly = 106,
    selectMode = 36,
    connectMode = 38,
    constrainX = 30,
    deleteTool = 24,
};

const ToolBarTable table = {
    18,
    {
        {{{perspective, "VIEW_PERSPECTIVE", true, "Perspective view"},
          {top, "VIEW_TOP", true, "Top elevation view"},
          {front, "VIEW_FRONT", true, "Front elevation view"},
          {side, "VIEW_SIDE", true, "Left elevation view"}},
         perspective},
        {{{walk, "VIEW_WALK", true, "Walk mode"}, {fly, "VIEW_FLY", true, "Fly mode"}}, fly},
        {{{selectMode, "SELECT", true, "Select an object"}, {connectMode, "CONNECTION", true, "Connect two vertices."}}},
        {{{constrainX, "CONSTRAIN_PX", true, "Set's a constrain for x translation."}}},
        {{{deleteTool, "DELETE", false, "Delete selected object"}}, ToolFamily::noTool, false},
    },
    {{perspective, top, front, side}, {walk, fly, selectMode, connectMode}},
};

// A frame with the table's tool bar placed along its top and a view below,
// as the 3D windows place theirs.
struct ToolFrame {
    RecordingFrame* frame = new RecordingFrame("tools", wxSize(720, 240));
    GroupToolBar* bar = buildToolBar(frame, table);
    wxPanel* view = new wxPanel(frame);

    ToolFrame()
    {
        const wxSize client = frame->GetClientSize();
        const int height = bar->GetBestSize().y;
        bar->SetSize(0, 0, client.x, height);
        view->SetSize(0, height, client.x, client.y - height);
    }
    bool down(int id) const { return bar->GetToolState(id); }
    std::vector<int> downTools() const
    {
        std::vector<int> ids;
        for (int id : {perspective, top, front, side, walk, fly, selectMode, connectMode, constrainX, deleteTool})
            if (down(id))
                ids.push_back(id);
        return ids;
    }
};

bool samePixels(const wxBitmap& a, const wxBitmap& b)
{
    wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    if (!x.IsOk() || !y.IsOk() || x.GetSize() != y.GetSize())
        return false;
    for (int j = 0; j < x.GetHeight(); j++)
        for (int i = 0; i < x.GetWidth(); i++)
            if (x.GetRed(i, j) != y.GetRed(i, j) || x.GetGreen(i, j) != y.GetGreen(i, j) ||
                x.GetBlue(i, j) != y.GetBlue(i, j))
                return false;
    return true;
}

wxBitmap shownPicture(wxToolBar* bar, int id)
{
    const wxToolBarToolBase* tool = bar->FindById(id);
    return tool ? tool->GetNormalBitmap() : wxBitmap();
}

}  // namespace

// ---- the groups ---------------------------------------------------------------------------

TEST_F(ToolBarTest, BuiltFromItsTable)
{
    ToolFrame f;
    EXPECT_EQ(f.bar->GetName(), "toolbar");
    EXPECT_EQ(f.bar->getToolsPerRow(), 18);
    EXPECT_EQ(f.bar->GetMargins(), wxSize(5, 5));
    // Ten tools and a separator after each family but the last.
    EXPECT_EQ(f.bar->GetToolsCount(), 10u + 4u);
    EXPECT_EQ(f.bar->GetToolPos(top), 1);
    EXPECT_EQ(f.bar->GetToolPos(walk), 5);
    EXPECT_EQ(f.bar->GetToolShortHelp(connectMode), "Connect two vertices.");
    EXPECT_TRUE(f.bar->FindById(top)->CanBeToggled());
    EXPECT_FALSE(f.bar->FindById(deleteTool)->CanBeToggled());
    EXPECT_EQ(f.downTools(), (std::vector<int>{perspective, fly}));
    EXPECT_EQ(f.bar->getGroups().count(), 2);
    EXPECT_TRUE(f.frame->commands.empty());
}

TEST_F(ToolBarTest, PressPutsTheToolDownInEveryGroupThatHoldsItAndSendsNothing)
{
    ToolFrame f;
    f.bar->addGroup(ToolGroup().clear() << connectMode << constrainX);
    struct Case {
        std::vector<int> before;
        int pressed;
        std::vector<int> after;
    } cases[] = {
        // In one group: its other tools go up, the rest stays.
        {{perspective, fly, constrainX}, top, {top, fly, constrainX}},
        // Already down: stays down.
        {{top, fly}, top, {top, fly}},
        // In two groups: every other tool of both goes up.
        {{perspective, walk, constrainX}, connectMode, {perspective, connectMode}},
        // In no group: nothing changes.
        {{perspective, fly}, deleteTool, {perspective, fly}},
        {{perspective, walk}, 999, {perspective, walk}},
    };
    for (const Case& c : cases) {
        for (int id : {perspective, top, front, side, walk, fly, selectMode, connectMode, constrainX})
            f.bar->ToggleTool(id, false);
        for (int id : c.before)
            f.bar->ToggleTool(id, true);
        EXPECT_TRUE(f.bar->press(c.pressed, true));
        EXPECT_EQ(f.downTools(), c.after) << "pressed " << c.pressed;
    }
    EXPECT_TRUE(f.frame->commands.empty());
}

TEST_F(ToolBarTest, GroupIsCopiedWhenAdded)
{
    ToolFrame f;
    ToolGroup group;
    group << selectMode << constrainX;
    EXPECT_TRUE(group.contains(constrainX));
    EXPECT_FALSE(group.contains(top));
    f.bar->addGroup(group);
    group.clear() << top;
    EXPECT_FALSE(group.contains(constrainX));
    EXPECT_EQ(group.count(), 1);

    f.bar->ToggleTool(constrainX, true);
    f.bar->press(selectMode, true);
    EXPECT_FALSE(f.down(constrainX));
    EXPECT_TRUE(f.down(selectMode));
    // The changed group did not reach the tool bar: top is in the viewpoints only.
    f.bar->press(top, true);
    EXPECT_TRUE(f.down(selectMode));
}

// ---- real clicks --------------------------------------------------------------------------

TEST_F(ToolBarTest, ClicksUpdateTheGroupsThenSendOneCommandEach)
{
    ToolFrame f;
    ASSERT_TRUE(showAndWait(f.frame, f.bar));
    struct Click {
        int tool;
        std::vector<int> down;
    } clicks[] = {
        {top, {top, fly}},                              // the group's other tool goes up
        {top, {top, fly}},                              // down already: stays down, sends again
        {selectMode, {top, selectMode}},                // the mode group
        {constrainX, {top, selectMode, constrainX}},    // a toggle in no group goes down ...
        {constrainX, {top, selectMode}},                // ... and up again
        {deleteTool, {top, selectMode}},                // a plain tool changes no state
        {perspective, {perspective, selectMode}},
    };
    std::vector<int> sent;
    for (const Click& c : clicks) {
        ASSERT_TRUE(zxtest::clickTool(f.bar, c.tool)) << "no place for tool " << c.tool;
        sent.push_back(c.tool);
        ASSERT_TRUE(zxtest::pumpUntil([&] { return f.frame->commands.size() >= sent.size(); }));
        EXPECT_EQ(f.frame->commands, sent);
        EXPECT_EQ(f.downTools(), c.down) << "after clicking " << c.tool;
    }
    zxtest::pumpPending();
    EXPECT_EQ(f.frame->commands, sent);
    zxtest::saveScreenshot(zxtest::captureWindow(f.frame), "toolbar_clicked");
}

TEST_F(ToolBarTest, ToggledToolsShowTheirDownPictures)
{
    ToolFrame f;
    ASSERT_TRUE(showAndWait(f.frame, f.bar));
    const wxBitmap perspectiveUp = loadResourceBitmap("IDB_VIEW_PERSPECTIVE");
    const wxBitmap perspectiveDown = loadResourceBitmap("IDB_VIEW_DPERSPECTIVE");
    const wxBitmap topUp = loadResourceBitmap("IDB_VIEW_TOP");
    const wxBitmap topDown = loadResourceBitmap("IDB_VIEW_DTOP");
    EXPECT_TRUE(samePixels(shownPicture(f.bar, perspective), perspectiveDown));
    EXPECT_TRUE(samePixels(shownPicture(f.bar, top), topUp));

    ASSERT_TRUE(zxtest::clickTool(f.bar, top));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return !f.frame->commands.empty(); }));
    EXPECT_TRUE(samePixels(shownPicture(f.bar, perspective), perspectiveUp));
    EXPECT_TRUE(samePixels(shownPicture(f.bar, top), topDown));

    // A toggle tool in no group, through the library's own flip.
    ASSERT_TRUE(zxtest::clickTool(f.bar, constrainX));
    ASSERT_TRUE(zxtest::pumpUntil([&] { return f.frame->commands.size() == 2; }));
    EXPECT_TRUE(samePixels(shownPicture(f.bar, constrainX), loadResourceBitmap("IDB_CONSTRAIN_DPX")));
    // A plain tool keeps its one picture.
    EXPECT_TRUE(samePixels(shownPicture(f.bar, deleteTool), loadResourceBitmap("IDB_DELETE")));
}

TEST_F(ToolBarTest, HoverShowsTheShortHelpAndLeavingClearsIt)
{
    ToolFrame f;
    ASSERT_TRUE(showAndWait(f.frame, f.bar));
    wxStatusBar* status = f.frame->GetStatusBar();
    for (auto [id, text] : {std::pair{front, "Front elevation view"}, std::pair{connectMode, "Connect two vertices."}}) {
        const wxString help = text;
        const wxRect r = zxtest::toolRect(f.bar, id);
        ASSERT_FALSE(r.IsEmpty());
        ASSERT_TRUE(zxtest::movePointer(f.bar, wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
        EXPECT_TRUE(zxtest::pumpUntil([&] { return status->GetStatusText(0) == help; }))
            << "status: " << status->GetStatusText(0);
    }
    // Off the tools, into the view below the tool bar.
    ASSERT_TRUE(zxtest::movePointer(f.view, wxPoint(300, 40)));
    EXPECT_TRUE(zxtest::pumpUntil([&] { return status->GetStatusText(0).empty(); }))
        << "status: " << status->GetStatusText(0);
    EXPECT_TRUE(f.frame->commands.empty());
}

// In a narrow frame the tools that do not fit go into GTK's overflow menu,
// whose entries are named by the tools' help texts; on the tool bar itself
// the tools show their pictures only.
TEST_F(ToolBarTest, TheOverflowMenuNamesToolsByTheirHelp)
{
    ToolFrame f;
    f.frame->SetClientSize(150, 200);
    f.bar->SetSize(0, 0, 150, f.bar->GetBestSize().y);
    ASSERT_TRUE(showAndWait(f.frame, f.bar));
    const wxRect first = zxtest::toolRect(f.bar, perspective);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_LT(first.width, 48) << "the label shows on the tool bar";
    int overflowing = 0;
    for (const ToolFamily& family : table.families)
        for (const ToolEntry& tool : family.tools) {
            overflowing += zxtest::toolRect(f.bar, tool.id).IsEmpty();
            EXPECT_EQ(zxtest::overflowMenuLabel(f.bar, tool.id), wxString::FromUTF8(tool.shortHelp)) << tool.id;
        }
    EXPECT_GT(overflowing, 0) << "every tool fits: the frame is not narrow enough";
}

// ---- menus and pop-up menus end in the same place ---------------------------------------------

TEST_F(ToolBarTest, MenuAndPopUpItemsEndInOnMenuCommand)
{
    auto* frame = new RecordingFrame;
    auto* menu = new wxMenu;
    menu->Append(40, "L&ayout graph...");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "&File");
    frame->SetMenuBar(bar);
    auto* child = new wxPanel(frame);
    ASSERT_TRUE(showAndWait(frame, child));

    ASSERT_TRUE(zxtest::clickMenu(frame, 40));
    // A pop-up item of a child window reports to the child and rises from there.
    wxCommandEvent popupItem(wxEVT_MENU, 22);
    popupItem.SetEventObject(child);
    child->ProcessWindowEvent(popupItem);
    EXPECT_EQ(frame->commands, (std::vector<int>{40, 22}));
}
