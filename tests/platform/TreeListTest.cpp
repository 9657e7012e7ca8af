/*
 * Checks the tree list: what a cell shows, sorting, ticks, focus and its events, and how nodes
 * store their values. The bill list tests share a form with four columns and three rows, built
 * anew for each test and shown through a scripted driver; the others work on bare lists without a
 * form. Cell looks are computed on request by running the list's drawing handler and then the
 * column's. The later tests store long and short texts, clear and refill lists, and count the
 * blocks that hold the long texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Forms.h"
#include "platform/dxTL.h"

namespace {

constexpr TColor kFocusedRow = 0x00C08080;  // "Color-1"
constexpr TColor kOddRow = 0x00E0F0F0;      // "Color-2"
constexpr TColor kGrid = 0x00F8F8F8;        // "Color-5"

// The module's three row-drawing handlers, written as it writes them.
void DrawStripedRow(TObject*, TdxCellDrawArgs& cell)
{
    // Stripes by position: rows 0 and 2 get the window colour, row 1 the odd colour.
    cell.Color = cell.Node->Index() % 2 == 0 ? clWindow : kOddRow;
    cell.FontColor = clNone;
    // Comes after the stripe, so the focused row keeps its own colours whether its index is even
    // or odd.
    if (cell.Node->Focused()) {
        cell.Color = kFocusedRow;
        cell.FontColor = clWindow;
    }
}

// Sets the text alone, so the colours from the list's handler, which has run before, stay. The
// number follows the row's place, not its contents.
void DrawRowNumber(TObject*, TdxCellDrawArgs& cell) { cell.Text = std::to_string(cell.Node->Index() + 1); }

// A list like the bill-making list: tick, row number, a name and a money column.
class BillList : public testing::Test {
protected:
    // The columns must join the list before rows are added, since AddRow asks them for their
    // indexes.
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        list = NewComponent<TdxTreeList>(form.get(), "dxTLUp");
        list->SetParent(form.get());
        list->SetColor(kGrid);
        check = NewComponent<TdxTreeListCheckColumn>(form.get(), "dxTLUpCheck");
        id = NewComponent<TdxTreeListColumn>(form.get(), "dxTLUpID");
        name = NewComponent<TdxTreeListColumn>(form.get(), "dxTLUpPatientName");
        fee = NewComponent<TdxTreeListCurrencyColumn>(form.get(), "dxTLUpTotalFee");
        for (TdxTreeListColumn* c : std::initializer_list<TdxTreeListColumn*>{check, id, name, fee})
            c->SetTreeList(list);
        id->SetAlignment(TAlignment::taCenter);
        fee->SetAlignment(TAlignment::taRightJustify);
        list->OnCustomDrawCell = DrawStripedRow;
        id->OnCustomDrawCell = DrawRowNumber;
        list->BeginUpdate();
        // Amounts are texts padded with blanks on the left. The money column has to read them as
        // numbers to show and sort them.
        AddRow("张三", "        1234.50");
        AddRow("李四", "          80.00");
        AddRow("王五", "       -3000.25");
        list->EndUpdate();
        // The driver must be in place before the form is shown.
        Application->SetDriver(&ui);
        form->Show();
    }
    // The driver is a member of the fixture and is destroyed after this runs, so the application
    // must let go of it here.
    void TearDown() override { Application->SetDriver(nullptr); }

    // Fills the name and the amount only; the tick and row number columns hold no value, which
    // several tests rely on.
    void AddRow(const char* patient, const char* total)
    {
        TdxTreeListNode* n = list->Add();
        n->SetValues(name->Index(), patient);
        n->SetValues(fee->Index(), total);
    }

    TScriptedUi ui;
    std::unique_ptr<TForm> form;
    // The list and its columns are created with the form as their owner, so the fixture does not
    // delete them.
    TdxTreeList* list = nullptr;
    TdxTreeListCheckColumn* check = nullptr;
    TdxTreeListColumn* id = nullptr;
    TdxTreeListColumn* name = nullptr;
    TdxTreeListCurrencyColumn* fee = nullptr;
};

// Shows which handler wins: the list's gives the colours, the column's may then change the text.
TEST_F(BillList, CellLookRunsTheListsThenTheColumnsHandlers)
{
    list->FocusNode(list->Items(2));

    const TdxCellLook first = list->CellLook(list->Items(0), id->Index());
    // The id cell holds no value; this text comes from DrawRowNumber.
    EXPECT_EQ(first.Text, "1");
    EXPECT_EQ(first.Color, clWindow);
    EXPECT_EQ(first.FontColor, clNone);
    EXPECT_EQ(first.Alignment, TAlignment::taCenter);

    const TdxCellLook odd = list->CellLook(list->Items(1), fee->Index());
    // The padding is gone because the text was read as a number and formatted again.
    EXPECT_EQ(odd.Text, "80.00");
    EXPECT_EQ(odd.Color, kOddRow);
    EXPECT_EQ(odd.Alignment, TAlignment::taRightJustify);

    const TdxCellLook focused = list->CellLook(list->Items(2), fee->Index());
    EXPECT_EQ(focused.Text, "-3,000.25");
    // Row 2 has an even index and would be in the window colour if it were not focused.
    EXPECT_EQ(focused.Color, kFocusedRow);
    EXPECT_EQ(focused.FontColor, clWindow);
    EXPECT_EQ(list->CellLook(list->Items(2), id->Index()).Text, "3");

    // The part after the semicolon is for negative amounts. 1234.50 takes the first part and gets
    // four decimals.
    fee->SetDisplayFormat("￥,0.0000;-￥,0.0000");
    EXPECT_EQ(list->CellLook(list->Items(0), fee->Index()).Text, "￥1,234.5000");
}

// Without a drawing handler the background is the list's own colour, while the money format still
// applies, as it belongs to the column.
TEST_F(BillList, WithoutHandlersACellShowsTheListColourAndItsValue)
{
    list->OnCustomDrawCell = nullptr;
    const TdxCellLook look = list->CellLook(list->Items(1), fee->Index());
    EXPECT_EQ(look.Color, kGrid);
    EXPECT_EQ(look.Text, "80.00");
    EXPECT_EQ(list->CellLook(list->Items(0), check->Index()).Text, "");
}

// Text that cannot be read as a number is shown unchanged, and an empty one does not become 0.00.
// A real number is formatted with two decimals by default.
TEST_F(BillList, MoneyTextThatIsNoNumberShowsAsItStands)
{
    list->Items(0)->SetValues(fee->Index(), "");
    list->Items(1)->SetValues(fee->Index(), "n/a");
    list->Items(2)->SetValues(fee->Index(), 12.5);
    EXPECT_EQ(list->CellLook(list->Items(0), fee->Index()).Text, "");
    EXPECT_EQ(list->CellLook(list->Items(1), fee->Index()).Text, "n/a");
    EXPECT_EQ(list->CellLook(list->Items(2), fee->Index()).Text, "12.50");
    // The quotation mark is opened and not closed, so the format is refused when it is set, not
    // when a cell is drawn.
    EXPECT_THROW(fee->SetDisplayFormat("0.00\""), EConvertError);
}

TEST_F(BillList, HeaderSortingKeepsValuesAndTicksWithTheirNodeAndRenumbersRows)
{
    list->SetHeaderSorting(true);
    // Ticking also focuses the row, which the focus check after the sort relies on.
    list->ToggleCheck(list->Items(0), check->Index());  // 张三 ticked
    // Kept as a pointer, because the node itself must move to another index and not be replaced.
    TdxTreeListNode* zhang = list->Items(0);

    // As numbers the order is -3000.25, 80.00, 1234.50. As padded texts it would be 80.00,
    // 1234.50, -3000.25, since a blank sorts before a digit or a minus sign.
    list->HeaderClick(fee->Index());  // by amount, as numbers
    EXPECT_EQ(list->Items(0)->Strings(name->Index()), "王五");
    EXPECT_EQ(list->Items(1)->Strings(name->Index()), "李四");
    EXPECT_EQ(list->Items(2), zhang);
    EXPECT_EQ(zhang->Index(), 2);
    EXPECT_EQ(zhang->Strings(check->Index()), "1");
    EXPECT_TRUE(list->CellLook(zhang, check->Index()).Checked);
    // The row number is worked out from the new index, so 张三 now shows 3 although nothing in the
    // node was rewritten.
    EXPECT_EQ(list->CellLook(zhang, id->Index()).Text, "3");
    EXPECT_EQ(list->CellLook(list->Items(0), id->Index()).Text, "1");
    EXPECT_EQ(fee->Sorted(), TdxSortOrder::soAscending);
    EXPECT_TRUE(zhang->Focused());

    // A second click on the same header turns the order round.
    list->HeaderClick(fee->Index());  // again: descending
    EXPECT_EQ(list->Items(0), zhang);
    EXPECT_EQ(list->Items(2)->Strings(name->Index()), "王五");
    EXPECT_EQ(fee->Sorted(), TdxSortOrder::soDescending);
}

// The id column now holds real values, and the sort uses these, not the row numbers its handler
// draws. The two rows with "b" keep their order, 张三 before 王五, and the row without a value comes
// first.
TEST_F(BillList, SortingIsStableAndPutsEmptyValuesFirst)
{
    list->Items(0)->SetValues(id->Index(), "b");
    list->Items(1)->SetValues(id->Index(), "a");
    list->Items(2)->SetValues(id->Index(), "b");
    list->Add()->SetValues(name->Index(), "赵六");  // no value in the sorted column
    list->SortByColumn(id->Index(), TdxSortOrder::soAscending);
    std::vector<std::string> order;
    for (int i = 0; i < list->Count(); ++i) order.push_back(list->Items(i)->Strings(name->Index()));
    EXPECT_EQ(order, (std::vector<std::string>{"赵六", "李四", "张三", "王五"}));
}

// Sorting by header is off until it is switched on, and then still needs an enabled list. In both
// cases the click does nothing and raises no error.
TEST_F(BillList, HeaderClickIsIgnoredWithoutHeaderSortingOrWhileDisabled)
{
    list->HeaderClick(fee->Index());
    EXPECT_EQ(list->Items(0)->Strings(name->Index()), "张三");
    list->SetHeaderSorting(true);
    list->SetEnabled(false);
    list->HeaderClick(fee->Index());
    EXPECT_EQ(list->Items(0)->Strings(name->Index()), "张三");
}

// A cell without a value counts as not ticked, so the first toggle stores "1" and the next "2",
// the value for not ticked.
TEST_F(BillList, ToggleCheckFlipsStoresAndReportsTheNewValue)
{
    std::vector<std::string> toggles;
    check->OnToggleClick = [&](TObject* sender, const std::string& text, TdxCheckBoxState) {
        EXPECT_EQ(sender, check);
        EXPECT_EQ(list->FocusedNode(), list->Items(1));  // focus comes first
        // Joins the text passed to the handler with the one in the node. They agree, so the value
        // is stored before the event runs.
        toggles.push_back(text + "=" + list->FocusedNode()->Strings(check->Index()));
    };
    TdxTreeListNode* row = list->Items(1);
    list->ToggleCheck(row, check->Index());  // no value yet: ticks
    list->ToggleCheck(row, check->Index());
    EXPECT_EQ(toggles, (std::vector<std::string>{"1=1", "2=2"}));
    EXPECT_FALSE(list->CellLook(row, check->Index()).Checked);
}

TEST_F(BillList, ToggleCheckIsIgnoredOnReadOnlyColumnsAndDisabledLists)
{
    int toggles = 0;
    check->OnToggleClick = [&](TObject*, const std::string&, TdxCheckBoxState) { ++toggles; };
    check->SetReadOnly(true);
    list->ToggleCheck(list->Items(0), check->Index());
    check->SetReadOnly(false);
    list->SetEnabled(false);
    list->ToggleCheck(list->Items(0), check->Index());
    EXPECT_EQ(toggles, 0);
    // Neither attempt wrote anything: the cell is still Null, not "2".
    EXPECT_TRUE(list->Items(0)->Values(check->Index()).IsNull());
    // A column that is no tick column is an error even though the list is still disabled, when a
    // proper toggle would be ignored.
    EXPECT_THROW(list->ToggleCheck(list->Items(0), name->Index()), EComponentError);
}

TEST_F(BillList, FocusingARowRunsChangeNodeThenClick)
{
    std::vector<std::string> events;
    list->OnChangeNode = [&](TObject*, TdxTreeListNode* old, TdxTreeListNode* now) {
        // The old node is null when nothing had the focus, written here as -1.
        events.push_back("change " + std::to_string(old ? old->Index() : -1) + "->" + std::to_string(now->Index()));
    };
    list->OnClick = [&](TObject*) { events.push_back("click"); };
    list->FocusNode(list->Items(2));
    // Focusing the same row again brings a click but no change, so a handler for changes does not
    // run twice for one row.
    list->FocusNode(list->Items(2));
    EXPECT_EQ(events, (std::vector<std::string>{"change -1->2", "click", "click"}));
    EXPECT_TRUE(list->Focused());
    EXPECT_EQ(list->CellLook(list->Items(2), name->Index()).Color, kFocusedRow);
}

// After clearing there is no node left to report, so the focus goes without OnChangeNode.
TEST_F(BillList, ClearingNodesDropsTheFocusWithoutAnEvent)
{
    list->FocusNode(list->Items(0));
    int changes = 0;
    // Set after the row was focused, so that first change is not counted.
    list->OnChangeNode = [&](TObject*, TdxTreeListNode*, TdxTreeListNode*) { ++changes; };
    list->ClearNodes();
    EXPECT_EQ(list->FocusedNode(), nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->TopNode(), nullptr);
    EXPECT_EQ(changes, 0);
}

// A node of another list and an unknown column name raise EComponentError, indexes out of range
// EListError. The fixture has four columns and three rows, so column 9 and row 3 are beyond the
// end.
TEST_F(BillList, BadArgumentsAreClearErrors)
{
    TdxTreeList other(nullptr);
    TdxTreeListNode* foreign = other.Add();
    EXPECT_THROW(list->SetFocusedNode(foreign), EComponentError);
    EXPECT_THROW(list->CellLook(foreign, 0), EComponentError);
    EXPECT_THROW(list->CellLook(list->Items(0), 9), EListError);
    EXPECT_THROW(list->Items(3), EListError);
    EXPECT_THROW(list->Columns(-1), EListError);
    EXPECT_THROW(list->ColumnByName("dxTLUpNothing"), EComponentError);
    EXPECT_EQ(list->ColumnByName("DXTLUPTOTALFEE"), fee);
    EXPECT_THROW(list->Items(0)->SetValues(-1, "x"), EListError);
    // The updates begun in SetUp are already closed, so this one has no matching BeginUpdate.
    EXPECT_THROW(list->EndUpdate(), EComponentError);
}

// typeid on an object compares its exact class, so the descendant does not match, while
// dynamic_cast accepts both. Code that must treat only the plain money column in some way needs
// typeid.
TEST(TreeListClasses, TheMoneyColumnClassIsTellableFromItsDescendants)
{
    class TCustomMoneyColumn : public TdxTreeListCurrencyColumn {
        using TdxTreeListCurrencyColumn::TdxTreeListCurrencyColumn;
    };
    TForm form(nullptr);
    TdxTreeListColumn* plain = new TdxTreeListCurrencyColumn(&form);
    TdxTreeListColumn* derived = new TCustomMoneyColumn(&form);
    EXPECT_TRUE(typeid(*plain) == typeid(TdxTreeListCurrencyColumn));
    EXPECT_FALSE(typeid(*derived) == typeid(TdxTreeListCurrencyColumn));
    EXPECT_NE(dynamic_cast<TdxTreeListCurrencyColumn*>(derived), nullptr);
}

// Index counts among brothers and Level from the top, so the second child of the first root has
// index 1 and level 1. AbsoluteCount takes in the children: two roots and two bills make 4.
TEST(TreeListNodes, ChildrenLevelsAndDepthFirstOrder)
{
    TdxTreeList tree(nullptr);
    TdxTreeListNode* series = tree.Add();
    series->SetValues(0, "001 卫生院");
    series->SetValues(5, "1");  // kind at a value index beyond the columns
    TdxTreeListNode* bill1 = series->AddChild();
    TdxTreeListNode* bill2 = series->AddChild();
    bill1->SetValues(0, "12");
    bill2->SetValues(0, "13");
    tree.Add()->SetValues(0, "002 卫生院");
    EXPECT_EQ(series->Strings(5), "1");
    EXPECT_EQ(bill2->Index(), 1);
    EXPECT_EQ(bill2->Level(), 1);
    EXPECT_EQ(bill2->Parent(), series);
    EXPECT_EQ(tree.AbsoluteCount(), 4);
    std::vector<std::string> order;
    // A parent comes before its children, and these before the next root.
    tree.ForEachNode([&](TdxTreeListNode& n) { order.push_back(n.Strings(0)); });
    EXPECT_EQ(order, (std::vector<std::string>{"001 卫生院", "12", "13", "002 卫生院"}));
    EXPECT_THROW(series->Items(2), EListError);
}

// The values lie on both sides of the length kept inline: 15 and 16 bytes, and 36 for the twelve
// Chinese characters. The list has no columns, which storing values does not need.
TEST(TreeListNodes, ValuesKeepTheirKindAndTextWhateverTheirSize)
{
    TdxTreeList list(nullptr);
    TdxTreeListNode* node = list.Add();
    const std::string fifteen = "123456789012345";
    const std::string long_ = "某某县第一人民医院住院部";
    const Variant values[] = {Variant(),
                              Variant(""),
                              Variant("14 bytes text.."),
                              Variant(fifteen),
                              Variant(long_),
                              Variant(int64_t{-9000000000}),
                              Variant(2.5),
                              Variant(EncodeDate(2024, 2, 29)),
                              Variant(fifteen + "6")};
    for (int i = 0; i < 9; ++i) node->SetValues(i, values[i]);
    // A loop of its own, after everything is stored, so that a value spoiled by a later neighbour
    // is noticed.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(node->Values(i), values[i]) << i;
    EXPECT_EQ(node->Strings(4), long_);
    EXPECT_EQ(node->Strings(7), "2024-02-29");
    node->SetValues(40, long_);  // the row grows and moves its long texts along
    node->SetValues(4, "short now");
    EXPECT_EQ(node->Strings(40), long_);
    EXPECT_EQ(node->Strings(4), "short now");
    // Cells skipped over when the row grew read as Null, and so does an index far beyond its end.
    EXPECT_TRUE(node->Values(39).IsNull());
    EXPECT_TRUE(node->Values(1000).IsNull());
}

// Fills read each field as text into a reused buffer and store it uncopied: the cells must be
// those that storing the field's AsString gives, Null as the empty text.
TEST(TreeListNodes, TextsStoredUncopiedMatchTheirCopies)
{
    TdxTreeList list(nullptr);
    TdxTreeListNode* uncopied = list.Add();
    TdxTreeListNode* copied = list.Add();
    const Variant values[] = {Variant(),
                              Variant("14 bytes text.."),
                              Variant("某某县第一人民医院住院部"),
                              Variant(int64_t{-9000000000}),
                              Variant(2.5),
                              Variant(EncodeDate(2024, 2, 29))};
    // AsText may give a view into this buffer, which the next round overwrites. Each cell must
    // therefore hold its own bytes by the time SetText returns.
    std::string buffer;
    for (int i = 0; i < 6; ++i) {
        uncopied->SetText(i, values[i].AsText(buffer));
        copied->SetValues(i, values[i].AsString());
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(uncopied->Values(i), copied->Values(i)) << i;
    // Null stored through its text becomes an empty text and is no longer Null.
    EXPECT_EQ(uncopied->Cell(0).Kind(), TVarKind::Text);
    // The new text points into the memory it is about to replace. Three bytes are one Chinese
    // character, so the first 某 goes.
    uncopied->SetText(2, uncopied->Cell(2).Text().substr(3));  // its own long text, in part
    EXPECT_EQ(uncopied->Strings(2), "某县第一人民医院住院部");
}

// A peer that records what it was told.
class RecordingPeer : public TdxTreeListPeer {
public:
    // Belongs to the test and not to the peer, so it must outlive the list that calls the peer.
    std::vector<std::string>& log;
    explicit RecordingPeer(std::vector<std::string>& l) : log(l) {}
    void Changed(TProp what) override { log.push_back("changed " + std::to_string(static_cast<int>(what))); }
    void CellChanged(TdxTreeListNode* node, int column) override
    {
        log.push_back("cell " + std::to_string(node->Index()) + "," + std::to_string(column));
    }
};

TEST(TreeListPeer, LearnsOfNodesOnceAfterAnUpdateAndOfSingleCellsOutsideOne)
{
    // Declared before the list and so destroyed after it, which leaves the peer a log to write to
    // until the end.
    std::vector<std::string> log;
    TdxTreeList list(nullptr);
    list.SetPeer(new RecordingPeer(log));
    const std::string nodes = "changed " + std::to_string(static_cast<int>(TProp::Nodes));
    // Three nodes and three cell values are set within the update and reported as one change of
    // the nodes when it ends.
    list.BeginUpdate();
    for (int i = 0; i < 3; ++i) list.Add()->SetValues(0, "x");
    EXPECT_TRUE(log.empty());
    list.EndUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{nodes}));
    log.clear();
    // Outside an update one cell is reported by row and column, so a peer can redraw just that
    // cell.
    list.Items(2)->SetValues(1, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"cell 2,1"}));
    log.clear();
    list.SetFocusedNode(list.Items(0));
    EXPECT_EQ(log, (std::vector<std::string>{"changed " + std::to_string(static_cast<int>(TProp::FocusedNode))}));
}

}  // namespace

// A reload inside BeginUpdate/EndUpdate reuses the cleared nodes: each must come back as new.
TEST(TreeListNodes, NodesAddedAfterAClearWhileUpdatingStartEmpty)
{
    TdxTreeList list(nullptr);
    // Held open over the clearing and the new rows, as in a reload; this is what allows the old
    // nodes to be used again.
    list.BeginUpdate();
    TdxTreeListNode* old = list.Add();
    // Gives the node something other than the default everywhere the loop below looks: long text,
    // number, image, folded state and a child.
    old->SetValues(0, "某某县第一人民医院住院部");
    old->SetValues(3, int64_t{7});
    old->SetImageIndex(2);
    old->SetExpanded(false);
    old->AddChild()->SetValues(0, "child");
    list.ClearNodes();
    // Three nodes follow two cleared ones, the root and its child, so both reused and newly made
    // nodes are checked.
    for (int i = 0; i < 3; ++i) {
        TdxTreeListNode* node = list.Add();
        EXPECT_EQ(node->Index(), i);
        EXPECT_TRUE(node->Values(0).IsNull());
        EXPECT_TRUE(node->Values(3).IsNull());
        EXPECT_EQ(node->ImageIndex(), -1);
        EXPECT_TRUE(node->Expanded());
        EXPECT_FALSE(node->HasChildren());
        EXPECT_EQ(node->Parent(), nullptr);
    }
    list.EndUpdate();
    EXPECT_EQ(list.Count(), 3);
    // Equal to Count: the old child has not come back under a reused node.
    EXPECT_EQ(list.AbsoluteCount(), 3);
}

// Long texts live in blocks of the list: a reload of as many rows writes over the same blocks,
// a smaller one gives back what it no longer uses, and clearing outside an update frees them all.
TEST(TreeListNodes, ReloadsReuseTheBlocksOfLongTexts)
{
    TdxTreeList list(nullptr);
    // Clears and fills within one update, the way a refreshed list does. The first column takes
    // long texts of 40 to 44 bytes in the big loads, the second short numbers.
    auto reload = [&](int rows, const std::string& tag) {
        list.BeginUpdate();
        list.ClearNodes();
        for (int i = 0; i < rows; ++i) {
            TdxTreeListNode* node = list.Add();
            node->SetText(0, tag + "某某县第一人民医院住院部" + std::to_string(i));
            node->SetText(1, std::to_string(i));
        }
        list.EndUpdate();
    };
    reload(20000, "甲");
    const size_t blocks = list.TextBlockCount();
    // Makes sure that the texts, about 870 KB, fill several blocks; otherwise the fall to one
    // block below would prove little.
    EXPECT_GT(blocks, 4u);
    reload(20000, "乙");
    // The second load has texts of the same lengths, so it needs not one block more.
    EXPECT_EQ(list.TextBlockCount(), blocks);
    // The first, a middle and the last row, to catch texts written over one another within the
    // reused blocks.
    for (int i : {0, 9999, 19999}) {
        EXPECT_EQ(list.Items(i)->Strings(0), "乙某某县第一人民医院住院部" + std::to_string(i));
        EXPECT_EQ(list.Items(i)->Strings(1), std::to_string(i));
    }
    reload(100, "丙");
    // A hundred rows have about 4 KB of long text, which fits in one block; the others are given
    // back.
    EXPECT_EQ(list.TextBlockCount(), 1u);
    EXPECT_EQ(list.Items(99)->Strings(0), "丙某某县第一人民医院住院部99");
    list.ClearNodes();
    EXPECT_EQ(list.TextBlockCount(), 0u);
}

// Editing cells again and again: each keeps its own text, longer or shorter, whole or a part of
// what it held, and no neighbour changes.
TEST(TreeListNodes, EditedTextsKeepToTheirCells)
{
    TdxTreeList list(nullptr);
    TdxTreeListNode* node = list.Add();
    const std::string hospital = "某某县第一人民医院住院部", illness = "慢性阻塞性肺疾病急性加重";
    node->SetText(0, hospital);
    node->SetText(1, illness);
    // The text grows from 36 to 72 bytes and cannot stay where it was without running into other
    // text.
    node->SetText(0, hospital + hospital);
    EXPECT_EQ(node->Strings(0), hospital + hospital);
    // 27 bytes, shorter than what the cell held: nothing of the old end may remain.
    node->SetText(0, "城关镇卫生院门诊部");
    EXPECT_EQ(node->Strings(0), "城关镇卫生院门诊部");
    node->SetText(0, node->Cell(0).Text().substr(3));  // its own long text, in part
    EXPECT_EQ(node->Strings(0), "关镇卫生院门诊部");
    node->SetText(0, node->Cell(0).Text().substr(12));  // in part, short enough to keep inline
    EXPECT_EQ(node->Strings(0), "院门诊部");
    node->SetText(2, "1234567890abc");
    node->SetText(2, node->Cell(2).Text().substr(1));  // its own inline text, in part
    EXPECT_EQ(node->Strings(2), "234567890abc");
    // The cell changes from text to number and back to long text, so nothing of the earlier text
    // may be taken for its present one.
    node->SetValues(0, int64_t{7});
    node->SetText(0, hospital);
    EXPECT_EQ(node->Strings(0), hospital);
    EXPECT_EQ(node->Strings(1), illness);
    // Lengths go round 18, 21 and 24 bytes, cutting between whole characters. The last round, i =
    // 9999, gives 18.
    for (int i = 0; i < 10000; ++i) node->SetText(1, illness.substr(0, 18 + i % 3 * 3));
    // These edits write about 210,000 bytes in all, so the space of replaced texts must be used
    // again for one block to be enough.
    EXPECT_EQ(list.TextBlockCount(), 1u);
    EXPECT_EQ(node->Strings(1), illness.substr(0, 18));
}

// Nodes straight from a packet's rows: each cell as the field's AsText, Null as the empty text,
// in the order of the rows given; a bad column, field or row adds nothing.
TEST(TreeListNodes, NodesFromPacketRowsHoldTheirFieldsAsText)
{
    TdxTreeList list(nullptr);
    // Declared after the list, so the columns are destroyed while the list they belong to still
    // exists.
    std::vector<std::unique_ptr<TdxTreeListColumn>> columns;
    for (int i = 0; i < 4; ++i) {
        columns.push_back(std::make_unique<TdxTreeListColumn>(nullptr));
        columns.back()->SetTreeList(&list);
    }
    TDataPacket packet;
    packet.Fields = {
        {"Name", TVarKind::Text}, {"Fee", TVarKind::Float}, {"InDate", TVarKind::Date}, {"Age", TVarKind::Integer}};
    // The last row's cells do not match their fields: "n/a" under Float, a date with month 13, 2.5
    // under Integer. They must come through as the text they hold.
    const Variant rows[][4] = {
        {Variant("某某县第一人民医院住院部"), Variant(12.5), Variant(EncodeDate(2024, 2, 29)), Variant(int64_t{61})},
        {Variant(), Variant(), Variant(), Variant()},
        {Variant("张三"), Variant("n/a"), Variant("2024-13-01"), Variant(2.5)},  // cells of other kinds
    };
    for (const auto& row : rows)
        for (const Variant& cell : row) packet.Append(cell);
    // Row numbers in the order wanted: packet row 2 becomes node 0, row 0 node 1 and row 1 node 2.
    const std::vector<uint32_t> order = {2, 0, 1};
    // Pairs of column and field. Field 0, the name, goes to column 3, so node 0 shows 张三 there and
    // its Fee text "n/a" in column 0.
    const std::vector<TdxColumnField> fields = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    list.AddNodes(packet, order, fields);
    ASSERT_EQ(list.Count(), 3);
    for (int n = 0; n < 3; ++n)
        for (const TdxColumnField& f : fields) {
            const TdxCellValue& cell = list.Items(n)->Cell(f.Column);
            // Text even for the row of Nulls, whose cells become empty texts.
            EXPECT_EQ(cell.Kind(), TVarKind::Text);
            EXPECT_EQ(cell.Text(), rows[order[n]][f.Field].AsString()) << n << "," << f.Column;
        }
    // Row 0 is valid and comes first, yet no node may be added for it: the whole request is
    // refused because of row 3.
    const std::vector<uint32_t> beyond = {0, 3};
    const std::vector<TdxColumnField> noColumn = {{4, 0}}, noField = {{0, 4}};
    EXPECT_THROW(list.AddNodes(packet, beyond, fields), EListError);
    EXPECT_THROW(list.AddNodes(packet, order, noColumn), EListError);
    EXPECT_THROW(list.AddNodes(packet, order, noField), EListError);
    // Still the three nodes of the good call, so no failed one left some behind.
    EXPECT_EQ(list.Count(), 3);
}
