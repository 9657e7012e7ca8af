// The alignment rule that the module's windows and the host's widgets share.
#include <gtest/gtest.h>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace {

// One docking situation. The rectangles hold left, top, width and height, not the right and bottom
// edges.
struct TDockCase {
    const char* What;
    TBevelCut Outer;
    TBevelCut Inner;
    TAlign Align;
    TRect Before;    // the child's bounds as set before the layout
    TRect Expected;  // in a 200 x 100 panel
};

constexpr auto kNone = TBevelCut::bvNone;
constexpr auto kRaised = TBevelCut::bvRaised;
constexpr auto kLowered = TBevelCut::bvLowered;
constexpr auto kSpace = TBevelCut::bvSpace;

// Each bevel other than bvNone takes 1 pixel from every side. Two bevels leave 200 - 4 = 196 in
// width; a bottom child of height 30 inside one bevel starts at 100 - 1 - 30 = 69, and a right
// child of width 40 at 200 - 1 - 40 = 159. An edge child keeps its size across the edge, cut to
// the room there is: 150 becomes 98.
const TDockCase kDockCases[]{
    {"raised panel, client child", kRaised, kNone, TAlign::alClient, {}, {1, 1, 198, 98}},
    {"no bevel, client child", kNone, kNone, TAlign::alClient, {}, {0, 0, 200, 100}},
    {"two bevels, top child", kRaised, kLowered, TAlign::alTop, {0, 0, 10, 30}, {2, 2, 196, 30}},
    {"lowered outer, bottom child", kLowered, kNone, TAlign::alBottom, {0, 0, 10, 30}, {1, 69, 198, 30}},
    {"inner bevel only, left child", kNone, kRaised, TAlign::alLeft, {0, 0, 40, 5}, {1, 1, 40, 98}},
    {"space bevel, right child", kSpace, kNone, TAlign::alRight, {0, 0, 40, 5}, {159, 1, 40, 98}},
    {"child taller than the panel", kRaised, kNone, TAlign::alTop, {0, 0, 10, 150}, {1, 1, 198, 98}},
    {"unaligned child", kRaised, kLowered, TAlign::alNone, {5, 6, 7, 8}, {5, 6, 7, 8}},
};

TEST(Alignment, AChildDocksInsideItsParentsBevels)
{
    for (const TDockCase& c : kDockCases) {
        // Adds the row's description to any failure inside the loop.
        SCOPED_TRACE(c.What);
        TForm form(nullptr);
        auto* panel = NewComponent<TPanel>(&form, "Panel");
        panel->SetParent(&form);
        panel->SetBounds(0, 0, 200, 100);
        panel->SetBevelOuter(c.Outer);
        panel->SetBevelInner(c.Inner);
        auto* child = NewComponent<TPanel>(&form, "Child");
        child->SetParent(panel);
        child->SetBounds(c.Before.Left, c.Before.Top, c.Before.Width, c.Before.Height);
        child->SetAlign(c.Align);
        // Lays out just this panel's children, so the panel keeps the 200 x 100 set above.
        AlignChildren(*panel);
        EXPECT_EQ(child->BoundsRect(), c.Expected);
    }
}

TEST(Alignment, EdgesTakeTheirStripsInOrderAndTheClientAreaGetsTheRest)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    // The size is given for both dimensions, but a docked child keeps only the one across its
    // edge; the other is stretched.
    auto child = [&](const char* name, TAlign align, int size) {
        auto* c = NewComponent<TPanel>(&form, name);
        c->SetParent(&form);
        c->SetBounds(0, 0, size, size);
        c->SetAlign(align);
        return c;
    };
    TPanel* client = child("Client", TAlign::alClient, 0);  // first in child order, placed last
    TPanel* left = child("Left", TAlign::alLeft, 50);
    TPanel* top = child("Top", TAlign::alTop, 20);
    TPanel* hidden = child("Hidden", TAlign::alTop, 40);
    hidden->SetVisible(false);
    TPanel* bottom = child("Bottom", TAlign::alBottom, 30);
    TPanel* right = child("Right", TAlign::alRight, 60);

    // Top and bottom go first and take the full width, leaving 200 - 20 - 30 = 150 in height. Left
    // and right then share that band, even though Left was created before Top, and the client gets
    // 300 - 50 - 60 = 190 in width.
    form.ArrangeAligned();

    EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 300, 20}));
    EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 170, 300, 30}));
    EXPECT_EQ(left->BoundsRect(), (TRect{0, 20, 50, 150}));
    EXPECT_EQ(right->BoundsRect(), (TRect{240, 20, 60, 150}));
    EXPECT_EQ(client->BoundsRect(), (TRect{50, 20, 190, 150}));
    EXPECT_EQ(hidden->BoundsRect(), (TRect{0, 0, 40, 40})) << "a hidden child takes no strip";
}

TEST(Alignment, AFormDocksIntoItsClientSize)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(form.ClientRect(), (TRect{0, 0, 400, 300})) << "no client size yet: the form's size";
    // Once set, the client size replaces the form's outer size as the docking area, still starting
    // at 0, 0.
    form.SetClientWidth(380);
    form.SetClientHeight(260);
    EXPECT_EQ(form.ClientRect(), (TRect{0, 0, 380, 260}));
}

TEST(Alignment, EverySheetTakesThePageControlsSheetRectangleAndLaysOutItsChildren)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 500, 400);
    auto* pages = NewComponent<TPageControl>(&form, "Pages");
    pages->SetParent(&form);
    pages->SetAlign(TAlign::alClient);
    TTabSheet* sheets[2];
    TPanel* panels[2];
    for (int i = 0; i < 2; ++i) {
        sheets[i] = NewComponent<TTabSheet>(&form, "Sheet" + std::to_string(i));
        sheets[i]->SetPageControl(pages);
        panels[i] = NewComponent<TPanel>(&form, "Panel" + std::to_string(i));
        panels[i]->SetParent(sheets[i]);
        panels[i]->SetAlign(TAlign::alClient);
    }
    pages->SetActivePage(sheets[0]);

    // One call on the form has to reach every level: the page control, its sheets and the panels
    // on them.
    form.ArrangeAligned();

    // The sheet area lies 4 in from the left, right and bottom and 24 from the top: 500 - 8 = 492
    // and 400 - 24 - 4 = 372.
    EXPECT_EQ(pages->ClientRect(), (TRect{4, 24, 492, 372}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets[i]->BoundsRect(), pages->ClientRect()) << "shown or not";
        // Bounds are relative to the parent, so the panel starts at 0, 0 in its sheet. The
        // inactive sheet is laid out too.
        EXPECT_EQ(panels[i]->BoundsRect(), (TRect{0, 0, 492, 372}));
    }
}

}  // namespace
