// The tree list's Qt model and view: consistent with QAbstractItemModelTester through node
// changes, sorting and ticks; every role from the list's cell look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/dxTL.h"
#include "qt/peers/ControlPeer.h"
#include "qt/peers/ListExport.h"
#include "qt/peers/TreeListModel.h"

namespace ht {
namespace {

// Shows a form with one three-column list and hands the tests both sides of it: the platform list
// they change and the Qt view and model that must follow. The tests address columns by number: 0
// is the name, 1 the tick, 2 the fee.
class TreeListView : public ::testing::Test {
protected:
    // The list and its columns are set up before BuildPeers creates the Qt widgets; view and model
    // stay null until then, because PeerOf has a widget to give only afterwards.
    void SetUp() override
    {
        list->SetParent(&form);
        list->SetAlign(TAlign::alClient);
        // The order of this loop gives the columns their numbers. The casts are needed because a
        // braced list takes a single pointer type.
        for (TdxTreeListColumn* c : {name, static_cast<TdxTreeListColumn*>(tick), static_cast<TdxTreeListColumn*>(fee)})
            c->SetTreeList(list);
        name->SetCaption("姓名");
        tick->SetCaption("选择");
        fee->SetCaption("费用");
        fee->SetAlignment(TAlignment::taRightJustify);
        list->SetEditing(true);
        list->SetHeaderSorting(true);
        form.SetBounds(0, 0, 400, 300);
        peers::BuildPeers(form, nullptr).Widget()->show();
        view = static_cast<QTreeView*>(peers::PeerOf(*list)->Widget());
        model = static_cast<peers::TreeListModel*>(view->model());
    }
    // Column 1 is left without a value, so a new row starts with an empty tick, which the model
    // reports as unchecked.
    TdxTreeListNode* AddRow(const std::string& who, const std::string& money)
    {
        TdxTreeListNode* n = list->Add();
        n->SetValues(0, who);
        n->SetValues(2, money);
        return n;
    }

    // Declared before the list and the columns because members are built in this order and their
    // initialisers pass the form.
    TForm form{nullptr};
    TdxTreeList* list = NewComponent<TdxTreeList>(&form, "dxTLTest");
    TdxTreeListColumn* name = NewComponent<TdxTreeListColumn>(&form, "dxTLTestName");
    TdxTreeListCheckColumn* tick = NewComponent<TdxTreeListCheckColumn>(&form, "dxTLTestTick");
    TdxTreeListCurrencyColumn* fee = NewComponent<TdxTreeListCurrencyColumn>(&form, "dxTLTestFee");
    QTreeView* view = nullptr;
    peers::TreeListModel* model = nullptr;
};

TEST_F(TreeListView, StaysConsistentThroughNodeChangesSortingAndTicks)
{
    // The tester listens to the model's signals from here on and stops the run at the first
    // inconsistency, so it has to exist before the first node is added.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->BeginUpdate();
    // 37 and 50 share no factor, so the fees are fifty different values out of order (0.5, 37.5,
    // 24.5, 11.5 and so on) and the sort really has to move rows.
    for (int i = 0; i < 50; ++i) AddRow("p" + std::to_string(i), std::to_string((i * 37) % 50) + ".5");
    list->EndUpdate();
    // Two children make the model a real tree, so parent indexes are tested as well as a flat
    // list.
    TdxTreeListNode* parent = list->Items(3);
    parent->AddChild()->SetValues(0, "child a");
    parent->AddChild()->SetValues(0, "child b");
    list->FocusNode(list->Items(10));
    model->setData(model->index(10, 1), Qt::Checked, Qt::CheckStateRole);
    // The two sorts run with children, a focused node and a tick in place, the state that is
    // easiest to lose when rows move.
    model->SortByHeader(2);
    model->SortByHeader(2);
    list->ClearNodes();
    AddRow("again", "1");
    // One row means that nothing of the fifty cleared nodes is left in the model.
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(TreeListView, EveryRoleComesFromTheCellLook)
{
    list->SetColor(RGB(250, 250, 240));
    AddRow("甲", "1234.5");
    AddRow("乙", "");
    // The event recolours row 1 only, so row 0 shows what the list itself supplies.
    list->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& cell) {
        if (cell.Node->Index() == 1) {
            cell.Color = RGB(255, 0, 0);
            cell.FontColor = clWindow;
        }
    };
    fee->SetDisplayFormat(",0.00;-,0.00");
    // The event and the format were set after the rows were added, so looks the model may already
    // hold are dropped before any role is read.
    model->ForgetLooks();
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1,234.50"));
    // The role may carry a vertical flag too, so only the right-align bit is compared.
    EXPECT_EQ(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 240));
    EXPECT_FALSE(model->index(0, 0).data(Qt::ForegroundRole).isValid());  // clNone: the grid's default
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // clWindow names a system colour and not a fixed RGB value, so the expected brush comes from
    // the view's palette.
    EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              view->palette().color(QPalette::Base));
    EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole), Qt::Unchecked);
    // A column without check boxes must return an invalid value; any valid state here would make
    // the view draw a box.
    EXPECT_FALSE(model->index(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("选择"));
}

// The ticked row starts in the middle, as the second of c, a, b, and has to arrive at the top with
// its tick after an ascending sort by name.
TEST_F(TreeListView, AHeaderClickSortsAndTheTicksStayWithTheirRows)
{
    AddRow("c", "30");
    TdxTreeListNode* ticked = AddRow("a", "10");
    AddRow("b", "20");
    ClickCheckBox(*view, model->IndexOf(ticked, 1));
    // The tick is stored in the node as the text "1". Without it the rest would prove nothing, so
    // the test stops here if it is missing.
    ASSERT_EQ(ticked->Strings(1), "1");
    // A persistent index is updated only if the model reports its moves properly, so it ends at
    // row 0 just when the sort has told Qt where each row went.
    const QPersistentModelIndex followed(model->IndexOf(ticked, 0));

    QHeaderView* header = view->header();
    // The position is taken in the header viewport's coordinates, five pixels into the first
    // section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));

    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(followed.row(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(TreeListView, ACheckBoxClickRunsTheToggleEventWithTheNewValue)
{
    AddRow("a", "1");
    std::string toggled;
    tick->OnToggleClick = [&](TObject*, const std::string& text, TdxCheckBoxState) { toggled = text; };
    // The click must also move the focus, since handlers may ask the list for its focused node.
    ClickCheckBox(*view, model->index(0, 1));
    EXPECT_EQ(toggled, "1");
    EXPECT_EQ(list->FocusedNode(), list->Items(0));
}

// A connection left over from the first attachment would open the menu twice for one request and
// count two choices, so the count must be exactly 1.
TEST_F(TreeListView, APopupMenuDetachedAndAttachedAgainOpensOnce)
{
    auto* menu = NewComponent<TPopupMenu>(&form, "pMTest");
    auto* item = NewComponent<TMenuItem>(&form, "mTest");
    item->SetCaption("全部选定");
    menu->Add(item);
    int chosen = 0;
    item->OnClick = [&](TObject*) { ++chosen; };
    list->SetPopupMenu(menu);
    list->SetPopupMenu(nullptr);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::DefaultContextMenu);
    list->SetPopupMenu(menu);
    ASSERT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu);

    QTimer chooser;  // chooses the item of every menu that opens
    // An open menu holds up the caller while it runs its own event loop. The timer fires inside
    // that loop, picks the first action and closes the menu; when no menu is open the cast gives
    // null and nothing happens.
    QObject::connect(&chooser, &QTimer::timeout, [] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown->actions().front()->trigger();
            shown->close();
        }
    });
    chooser.start(0);
    // The signal is emitted directly, so no mouse event is needed and exactly one request is made.
    emit view->customContextMenuRequested(QPoint(5, 5));
    chooser.stop();
    EXPECT_EQ(chosen, 1);
}

// A borderless list with vertical scrolling only and a footer: the last row scrolls into view
// above the footer strip, which is a row high and sits between the rows and the frame.
TEST(TreeListFrame, TheFooterRowSitsUnderTheRowsAndOnlyTheVerticalBarShows)
{
    TForm form{nullptr};
    auto* list = NewComponent<TdxTreeList>(&form, "dxTLFooter");
    list->SetParent(&form);
    list->SetAlign(TAlign::alClient);
    NewComponent<TdxTreeListColumn>(&form, "dxTLFooterName")->SetTreeList(list);
    list->SetShowFooter(true);
    list->SetShowBorder(false);
    list->SetScrollBars(TScrollStyle::ssVertical);
    // Forty rows do not fit into a form 200 pixels high, so the list has to scroll.
    for (int i = 0; i < 40; ++i) list->Add()->SetValues(0, "p" + std::to_string(i));
    form.SetBounds(0, 0, 300, 200);
    peers::BuildPeers(form, nullptr).Widget()->show();
    auto* view = static_cast<QTreeView*>(peers::PeerOf(*list)->Widget());
    // The footer is a child widget found by the list's name with ".footer" added.
    QWidget* footer = view->findChild<QWidget*>(QStringLiteral("dxTLFooter.footer"));
    ASSERT_NE(footer, nullptr);

    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(footer->isVisible());
    const QRect rows = view->viewport()->geometry();
    // QRect counts its bottom as the last pixel inside, so the strip starts one below it: rows
    // ending at 179 put the footer at 180.
    EXPECT_EQ(footer->geometry(), QRect(rows.left(), rows.bottom() + 1, rows.width(), footer->height()));
    EXPECT_EQ(footer->geometry().bottom(), view->height() - 1);
    view->scrollToBottom();
    // visualRect answers in viewport coordinates, so the limit below is the viewport's height and
    // not the view's.
    const QRect last = view->visualRect(view->model()->index(39, 0));
    EXPECT_EQ(footer->height(), last.height());
    EXPECT_LE(last.bottom(), view->viewport()->height() - 1) << "the last row is not hidden under the footer";
}

// What a clerk's spreadsheet does with the CSV: a text the list shows that would run as a formula
// is taken as that text (an apostrophe in front), an amount of the money column stays a number,
// a line break inside a text, CR as well as LF, stays inside its cell.
TEST_F(TreeListView, TheCsvExportShowsFormulaTextsAsTextAndKeepsAmountsAndRowsWhole)
{
    fee->SetDisplayFormat(",0.00;-,0.00");
    // Both columns have a text that starts like a formula. "-12.5" reads as a number and is
    // formatted, while "-1+1" in the fee column does not and must be marked as text.
    const std::pair<const char*, const char*> rows[] = {
        {"=HYPERLINK(\"http://x\",\"点此\")", "-12.5"},
        {"+1+cmd|' /C calc'!A0", "1234"},
        {"-2+3", "0"},
        {"@SUM(A1)", "-1234.5"},
        {"\t=1", "5"},
        {"张三\r李四", "6"},
        {"王五", "-1+1"},
    };
    for (const auto& [who, money] : rows) AddRow(who, money);
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("名单.csv"));
    // Under this mask an ordinary new file would be 0644, so 0600 below can only come from the
    // export itself. The old mask is put back straight after, as it belongs to the whole process.
    const mode_t oldMask = umask(022);
    peers::ExportList(*list, *view, csv);
    peers::ExportList(*list, *view, folder.filePath(QStringLiteral("名单.xlsx")));
    umask(oldMask);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte order mark. Splitting at CR LF only leaves the
    // single CR inside its cell, so that row still counts as one line.
    const QStringList lines =
        QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Quotes appear only around cells with a comma, a quote or a line break: 1234 becomes
    // "1,234.00" in quotes, while -12.50 stays bare. The apostrophe is added inside the quotes,
    // and inner quotes are doubled.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              (QStringList{
                  QStringLiteral("姓名,选择,费用"),
                  QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"点此\"\")\",,-12.50"),
                  QStringLiteral("'+1+cmd|' /C calc'!A0,,\"1,234.00\""),
                  QStringLiteral("'-2+3,,0.00"),
                  QStringLiteral("'@SUM(A1),,\"-1,234.50\""),
                  QStringLiteral("'\t=1,,5.00"),
                  QStringLiteral("\"张三\r李四\",,6.00"),
                  QStringLiteral("王五,,'-1+1"),
              }
                   .join(QLatin1Char('\n'))
                   .toStdString()));
    // Mended: both were written 0644, readable by every user of the machine.
    for (const QString& name : {QStringLiteral("名单.csv"), QStringLiteral("名单.xlsx")}) {
        // Only the permission bits are compared, since st_mode also holds the file type.
        struct stat info {};
        ASSERT_EQ(stat(folder.filePath(name).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
}

}  // namespace
}  // namespace ht
