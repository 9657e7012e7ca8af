// The host's widgets follow what the module sets on the model: bounds from the platform's
// alignment rule, whole-row selection, tab stops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"
#include "qt/peers/ControlPeer.h"

namespace {

// Builds small forms from model components, shows them as Qt widgets and checks that layout,
// selection and focus agree on both sides. Model properties are set first, then ShowPeers makes
// the widgets, and from there the tests act on the widgets with resizes, clicks and keys. WidgetOf
// leads from a model control to its widget, so it can be used only once the peers are built.
QWidget* WidgetOf(const TControl& control) { return peers::PeerOf(control)->Widget(); }

// Events are processed before returning so that the first layout is done when the caller reads
// geometry. The window stays shown, and the caller hides it.
QWidget* ShowPeers(TForm& form)
{
    QWidget* window = peers::BuildPeers(form, nullptr).Widget();
    window->show();
    QApplication::processEvents();
    return window;
}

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
    // Gives the model's own answer before any peer exists, to compare with the bounds after the
    // widgets are shown.
    form.ArrangeAligned();
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 298, 198})) << "headless";

    QWidget* window = ShowPeers(form);
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 298, 198})) << "the host keeps the model's bounds";
    EXPECT_EQ(WidgetOf(*child)->geometry(), QRect(1, 1, 298, 198));

    window->resize(400, 250);
    QApplication::processEvents();
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 1, 398, 248}));
    EXPECT_EQ(WidgetOf(*child)->geometry(), QRect(1, 1, 398, 248));
    window->hide();
}

// Two lists of three columns and two rows side by side, the left one selecting whole rows.
class TwoLists : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetBounds(0, 0, 640, 200);
        int left = 0;
        // The lists start at 0 and 320, each 300 wide, which leaves a gap of 20. Three columns of
        // 80 take 240, so the column clicked later fits in the view.
        for (TdxTreeList* list : {rows, cells}) {
            list->SetParent(&form);
            list->SetBounds(left, 0, 300, 200);
            left += 320;
            for (int c = 0; c < 3; ++c) {
                auto* column = NewComponent<TdxTreeListColumn>(&form, list->Name() + std::to_string(c));
                column->SetTreeList(list);
                column->SetWidth(80);
            }
            for (const char* who : {"甲", "乙"}) list->Add()->SetValues(0, who);
        }
        rows->SetRowSelect(true);
        window = ShowPeers(form);
    }
    void TearDown() override { window->hide(); }

    // Clicks the cell of row 1, column 1 of the list's view.
    QTreeView* ClickMiddleCell(TdxTreeList* list)
    {
        // The cast is unchecked: it relies on a tree list's peer widget being a QTreeView.
        auto* view = static_cast<QTreeView*>(WidgetOf(*list));
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the view.
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        return view;
    }

    // Declared before the lists, because their initializers create them on this form.
    TForm form{nullptr};
    TdxTreeList* rows = NewComponent<TdxTreeList>(&form, "dxTLRows");
    TdxTreeList* cells = NewComponent<TdxTreeList>(&form, "dxTLCells");
    QWidget* window = nullptr;
};

TEST_F(TwoLists, ARowSelectListSelectsTheWholeRowAnotherTheClickedCell)
{
    QTreeView* rowView = ClickMiddleCell(rows);
    EXPECT_EQ(rows->FocusedNode(), rows->Items(1));
    // One index for each of the three columns of the clicked row.
    EXPECT_EQ(rowView->selectionModel()->selectedIndexes().size(), 3);

    QTreeView* cellView = ClickMiddleCell(cells);
    EXPECT_EQ(cells->FocusedNode(), cells->Items(1));
    const QModelIndexList selected = cellView->selectionModel()->selectedIndexes();
    // Fatal when it fails, because the next lines read the first element.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
    EXPECT_EQ(selected[0].column(), 1);
}

TEST(TabStops, TabPassesOverAListWithoutATabStopAndAClickStillFocusesIt)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* edit = NewComponent<TEdit>(&form, "edtFirst");
    auto* list = NewComponent<TdxTreeList>(&form, "dxTLQuiet");
    auto* button = NewComponent<TButton>(&form, "btnLast");
    edit->SetParent(&form);
    edit->SetBounds(8, 8, 100, 20);
    list->SetParent(&form);
    list->SetBounds(8, 40, 300, 200);
    list->SetTabStop(false);
    button->SetParent(&form);
    button->SetBounds(8, 250, 80, 25);
    QWidget* window = ShowPeers(form);
    window->activateWindow();
    // Focus and Tab work only in the active window, so the test waits for activation before it
    // sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    WidgetOf(*edit)->setFocus();
    QTest::keyClick(WidgetOf(*edit), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*button));

    auto* view = static_cast<QTreeView*>(WidgetOf(*list));
    // The list has no nodes, so the click lands on empty space. The viewport passes its focus on
    // to the view, which is why the view is the one expected to hold it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(QApplication::focusWidget(), view);
    window->hide();
}

}  // namespace
