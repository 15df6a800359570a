// The tool pictures: every picture the 3D windows' tool bars name is a
// 24 x 24 resource, toggle tools have a visibly different down form, and the
// down form's name follows the naming rule.

#include <gtest/gtest.h>

#include "resources/Resources.h"
#include "views/ToolBarBuilder.h"

namespace {

struct Named {
    const char* name;
    bool toggle;
};

// The tools of the graph editor, the rule editor and the interpreter window,
// and the two pairs no tool bar uses.
const Named tools[] = {
    {"VIEW_PERSPECTIVE", true}, {"VIEW_TOP", true},        {"VIEW_FRONT", true},      {"VIEW_SIDE", true},
    {"VIEW_WALK", true},        {"VIEW_FLY", true},        {"SELECT", true},          {"OBJECT_MOVE", true},
    {"OBJECT_ROTATE", true},    {"OBJECT_SCALE", true},    {"DELETE", false},         {"UNDO", false},
    {"REDO", false},            {"ZOOM", false},           {"VERTEX_SPHERE", false},  {"VERTEX_CONE", false},
    {"VERTEX_CYLINDER", false}, {"VERTEX_CUBE", false},    {"VERTEX_USER", false},    {"CONNECTION", true},
    {"CONSTRAIN_PX", true},     {"CONSTRAIN_PY", true},    {"CONSTRAIN_PZ", true},    {"CONSTRAIN_OX", true},
    {"CONSTRAIN_OY", true},     {"CONSTRAIN_OZ", true},    {"LHS", true},             {"INT", true},
    {"RHS", true},              {"FISHEYEVIEW", true},     {"GBD", true},
};

// The coverage of a pixel (a picture without alpha channel covers everything).
int alpha(const wxImage& image, int x, int y)
{
    return image.HasAlpha() ? image.GetAlpha(x, y) : 255;
}

int differentPixels(const wxImage& a, const wxImage& b)
{
    int n = 0;
    for (int y = 0; y < a.GetHeight(); y++)
        for (int x = 0; x < a.GetWidth(); x++)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y) || alpha(a, x, y) != alpha(b, x, y))
                n++;
    return n;
}

}  // namespace

TEST(ToolPictures, DownNameHasDBeforeThePartAfterTheLastUnderscore)
{
    const std::pair<const char*, const char*> names[] = {
        {"SELECT", "IDB_DSELECT"},
        {"VIEW_PERSPECTIVE", "IDB_VIEW_DPERSPECTIVE"},
        {"CONSTRAIN_PX", "IDB_CONSTRAIN_DPX"},
        {"OBJECT_MOVE", "IDB_OBJECT_DMOVE"},
        {"CONNECTION", "IDB_DCONNECTION"},
    };
    for (auto [name, down] : names) {
        EXPECT_EQ(toolPictureName(name), wxString("IDB_") + name);
        EXPECT_EQ(toolDownPictureName(name), down);
    }
}

TEST(ToolPictures, EveryToolHasItsPicturesOfTwentyFourPixels)
{
    for (const Named& tool : tools) {
        const wxString upName = toolPictureName(tool.name), downName = toolDownPictureName(tool.name);
        const wxImage up = loadResourceImage(upName.utf8_str());
        ASSERT_TRUE(up.IsOk()) << upName;
        EXPECT_EQ(up.GetSize(), wxSize(24, 24)) << upName;
        // Drawn on a transparent ground.
        EXPECT_EQ(alpha(up, 0, 0), 0) << upName;
        const wxImage down = loadResourceImage(downName.utf8_str());
        if (!tool.toggle) {
            EXPECT_FALSE(down.IsOk()) << downName;
            continue;
        }
        ASSERT_TRUE(down.IsOk()) << downName;
        EXPECT_EQ(down.GetSize(), wxSize(24, 24)) << downName;
        // Pressed: a covered panel with a dark top-left edge, the drawing moved.
        EXPECT_EQ(alpha(down, 0, 0), 255) << downName;
        EXPECT_EQ(alpha(down, 23, 23), 255) << downName;
        EXPECT_LT(down.GetRed(0, 12) + down.GetGreen(0, 12) + down.GetBlue(0, 12),
                  down.GetRed(23, 12) + down.GetGreen(23, 12) + down.GetBlue(23, 12))
            << downName;
        EXPECT_GT(differentPixels(up, down), 24 * 24 / 2) << downName;
    }
}

TEST(ToolPictures, MissingPictureGivesAPlaceholderOfToolSize)
{
    const wxBitmap placeholder = loadToolPicture("IDB_NO_SUCH_TOOL");
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_EQ(placeholder.GetSize(), wxSize(24, 24));
}
