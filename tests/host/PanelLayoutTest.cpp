// The host's widgets take the bounds that the platform's alignment rule gives the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "qt/peers/ControlPeer.h"

namespace {

// Nests an aligned panel in another on a form and compares the model's bounds with the Qt widget's
// geometry, first with no widgets, then shown, then after the window is resized.
QRect GeometryOf(const TControl& control) { return peers::PeerOf(control)->Widget()->geometry(); }

TEST(PanelLayout, AClientChildOfARaisedPanelSitsInsideTheBevelOnScreenAsInTheModel)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* panel = NewComponent<TPanel>(&form, "Panel");
    panel->SetParent(&form);
    panel->SetAlign(TAlign::alClient);
    auto* child = NewComponent<TPanel>(&form, "Child");
    child->SetParent(panel);
    child->SetAlign(TAlign::alClient);
    form.ArrangeAligned();
    // One pixel of bevel on each side: from offset 1, 1 the child is 300 - 2 = 298 wide and 200 -
    // 2 = 198 high.
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 298, 198})) << "headless";

    QWidget* window = peers::BuildPeers(form, nullptr).Widget();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 298, 198})) << "the host keeps the model's bounds";
    EXPECT_EQ(GeometryOf(*child), QRect(1, 1, 298, 198));

    // The widget is resized, not the form, so the model has to follow the window: 400 - 2 = 398
    // and 250 - 2 = 248.
    window->resize(400, 250);
    QApplication::processEvents();
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 398, 248}));
    EXPECT_EQ(GeometryOf(*child), QRect(1, 1, 398, 248));
    window->hide();
}

}  // namespace
