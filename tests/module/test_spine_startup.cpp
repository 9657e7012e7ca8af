// The main window's start-up against the embedded engine: services, setting, login, looks, rights.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "module/MHospTessel.h"
#include "support/ModuleTestSupport.h"

namespace {

using mt::TModuleEnv;

// Drives the window's start-up with scripted services and an embedded database, then reads what it
// left behind. Showing the window creates the service objects, reads the connection setting and
// the login, fills the tabs, applies looks and rights, and ends with the check for the fee
// procedure. An error stops this chain where it occurs, and the tests use the content already
// filled to tell how far it got. Each case needs a fresh environment, because the call logs and
// the window's state build up.
constexpr TColor kColor5 = 0x00F0FFF0;
// One character to a line with a blank line between, so the caption reads downwards in a narrow
// strip. Four of the five strips share it.
const std::string kBillCaption = "住\r\n \r\n院\r\n \r\n报\r\n \r\n销\r\n \r\n登\r\n \r\n记\r\n \r\n表";

// Goes through the components owned by the window rather than the children of one panel, so lists
// are found however deeply they are nested.
std::vector<TdxTreeList*> AllLists(TfrmMain& w)
{
    std::vector<TdxTreeList*> lists;
    for (int i = 0; i < w.ComponentCount(); ++i)
        if (auto* list = dynamic_cast<TdxTreeList*>(w.Components(i))) lists.push_back(list);
    return lists;
}

TEST(MainStartup, ConnectsInOrderReadsLoginAndFillsTheBillFields)
{
    TModuleEnv env;
    mt::InsertStandardFixture(env.Db);
    env.WriteConnStyle("1");
    TfrmMain& w = env.Show();

    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    // The log is compared as a sequence, so creating the same three objects in another order
    // fails.
    EXPECT_EQ(env.Log, (mt::TServiceLog{"create DataCtl", "create FuncStorage", "create CodeSearch"}));
    // The module-wide references must hold the very objects the environment supplied, since later
    // checks read the calls recorded on them.
    EXPECT_EQ(DataCtl, env.Data);
    EXPECT_EQ(FuncStorage, env.Func);
    EXPECT_EQ(CodeSearch, env.Code);
    EXPECT_EQ(w.ConnStyle(), 1);
    EXPECT_EQ(w.AreaCode(), "3201");
    EXPECT_EQ(w.OrgCode(), "320101");
    EXPECT_EQ(w.OrgName(), "城关镇卫生院");

    EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet3);
    EXPECT_EQ(env.Find<TEdit>("edtPrincipal")->Text(), "张三");
    EXPECT_EQ(env.Find<TEdit>("edtOrgCode")->Text(), "320101");
    EXPECT_EQ(env.Find<TEdit>("edtOrgName")->Text(), "城关镇卫生院");
    EXPECT_FALSE(env.Find<TEdit>("edtOrgCode")->Enabled());
    EXPECT_EQ(env.Find<TdxDateEdit>("dxDEWirte")->Date(), Date());
}

TEST(MainStartup, VerticalCaptionsAreCentredInTheirStrips)
{
    TModuleEnv env;
    TfrmMain& w = env.Show();
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(w.LbZyDjInfo->Caption(), "住\r\n \r\n院\r\n \r\n登\r\n \r\n记\r\n \r\n信\r\n \r\n息\r\n \r\n表");
    for (const char* name : {"LbUp", "LbUpBill", "LbBack", "LbOld"})
        EXPECT_EQ(env.Find<TLabel>(name)->Caption(), kBillCaption) << name;
    for (const char* name : {"LbZyDjInfo", "LbUp", "LbUpBill", "LbBack", "LbOld"}) {
        auto* label = env.Find<TLabel>(name);
        // The label must be smaller than its strip, otherwise the centred position would be zero
        // or negative and the next check would say little.
        ASSERT_GT(label->Parent()->Height(), label->Height()) << name;
        // Integer division drops the odd pixel: a strip of 300 with a label of 101 puts the top at
        // 99.
        EXPECT_EQ(label->Top(), (label->Parent()->Height() - label->Height()) / 2) << name;
        EXPECT_EQ(label->Parent()->Width(), 20) << name;
    }
}

TEST(MainStartup, ConnStyleThatIsMissingOrNotANumberEndsStartUpBeforeTheLoginIsRead)
{
    struct Case {
        const char* Name;
        const char* Value;  // nullptr: no setup.ini at all
    };
    for (const Case& c : {Case{"no file", nullptr}, Case{"empty value", ""}, Case{"not a number", "abc"}}) {
        TModuleEnv env;
        mt::InsertStandardFixture(env.Db);
        // A null value removes the file and an empty string writes an empty setting. Both must end
        // in the same conversion error as text that is no number.
        if (c.Value)
            env.WriteConnStyle(c.Value);
        else
            env.RemoveSetupIni();
        TfrmMain& w = env.Show();

        ASSERT_EQ(env.Ui.Errors.size(), 1u) << c.Name;
        EXPECT_NE(env.Ui.Errors[0].find("is not a valid integer value"), std::string::npos) << env.Ui.Errors[0];
        // Three log entries together with no data calls place the failure after the services are
        // made and before the first statement.
        EXPECT_EQ(env.Log.size(), 3u) << "the service objects were made first";
        EXPECT_TRUE(env.Data->Calls.empty()) << c.Name << ": no tab was filled";
        EXPECT_EQ(w.OrgCode(), "") << c.Name;
        EXPECT_EQ(w.LbUp->Caption(), "") << c.Name;
        EXPECT_EQ(env.Find<TEdit>("edtPrincipal")->Text(), "") << c.Name;
        EXPECT_NE(w.dxTLUp->Color(), kColor5) << c.Name;
    }
}

TEST(MainStartup, EveryListAndMoneyFieldGetsTheLoginLooks)
{
    TModuleEnv env;
    TfrmMain& w = env.Show();
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();

    const auto lists = AllLists(w);
    // Five grids and four trees. A list added to the window changes this number, and the money
    // column count too if it has such columns.
    EXPECT_EQ(lists.size(), 9u);
    int moneyColumns = 0;
    for (TdxTreeList* list : lists) {
        EXPECT_EQ(list->Color(), kColor5) << list->Name();
        for (int i = 0; i < list->ColumnCount(); ++i)
            if (auto* money = dynamic_cast<TdxTreeListCurrencyColumn*>(list->Columns(i))) {
                ++moneyColumns;
                EXPECT_EQ(money->DisplayFormat(), "￥,0.00") << money->Name();
            }
    }
    // The count guards the loop above, which would pass without checking anything if no column
    // were of the money class.
    EXPECT_EQ(moneyColumns, 15) << "three per registration list of the five tabs";

    int moneyEdits = 0;
    for (int i = 0; i < w.ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TdxCurrencyEdit*>(w.Components(i))) {
            ++moneyEdits;
            EXPECT_EQ(edit->DisplayFormat(), "￥,0.00") << edit->Name();
            EXPECT_FALSE(edit->Enabled()) << edit->Name();
        }
    EXPECT_EQ(moneyEdits, 11);
}

// A money column of a class derived from the money column keeps its own format.
class TOwnMoneyColumn : public TdxTreeListCurrencyColumn {
public:
    using TdxTreeListCurrencyColumn::TdxTreeListCurrencyColumn;
};

TEST(MainStartup, CurrencyColumnFormatTouchesExactlyTheMoneyColumnClass)
{
    TModuleEnv env;
    // Showing the window sets the module-wide FuncStorage, which supplies the DigitalFormat
    // parameter read further down.
    env.Show();
    // Declared before its columns, so it is destroyed after them.
    TdxTreeList list(nullptr);
    TdxTreeListCurrencyColumn plain(nullptr);
    TOwnMoneyColumn derived(nullptr);
    TdxTreeListColumn text(nullptr);
    for (TdxTreeListColumn* c : std::initializer_list<TdxTreeListColumn*>{&plain, &derived, &text})
        c->SetTreeList(&list);
    // Taken before the call, so the comparison doesn't depend on what the class's default format
    // is.
    const std::string ownFormat = derived.DisplayFormat();
    // Changed only after start-up has applied its format, so a match with this value shows that
    // the parameter is read again on each call.
    env.Func->Params["DigitalFormat"] = "0.000";

    // The text column in the list must simply be passed over, and the derived column must be told
    // apart by its exact class. A plain dynamic_cast would match the derived one too and overwrite
    // its format.
    SetCurrencyColumnFormat(&list);
    EXPECT_EQ(plain.DisplayFormat(), "0.000");
    EXPECT_EQ(derived.DisplayFormat(), ownFormat);
}

TEST(MainStartup, RightsDisableTheCommandsNotGranted)
{
    const std::vector<std::string> tagged{"btnSave",  "btnBack", "mUpSave",     "mUpCancel",     "btnUpCancel",
                                          "btnUpAdd", "mBackUp", "mBackDelete", "btnBackCancel", "btnBackAdd"};
    struct Case {
        std::string Rights;
        std::set<std::string> Enabled;
    };
    // Right 1 enables btnSave, 2 btnBack, 5 btnUpAdd and 8 btnBackAdd, while 4 enables both
    // mUpCancel and btnUpCancel. The string "12" is read as digits 1 and 2, but in "12,18" the
    // comma makes the numbers 12 and 18, and neither grants anything. Semicolons and blanks
    // separate as well, and blanks at the ends are ignored.
    const std::vector<Case> cases{
        {"12", {"btnSave", "btnBack"}},  // bare digits: every number in it
        {"8", {"btnBackAdd"}},
        {"", {}},
        {"12345678", std::set<std::string>(tagged.begin(), tagged.end())},
        {"1,2,3,4,5,6,7,8", std::set<std::string>(tagged.begin(), tagged.end())},
        {"12,18", {}},  // a list: whole numbers only
        {"3;7", {"mUpSave", "mBackDelete", "btnBackCancel"}},
        {"1 5", {"btnSave", "btnUpAdd"}},
        {" 4 ", {"mUpCancel", "btnUpCancel"}},
    };
    for (const Case& c : cases) {
        TModuleEnv env;
        env.Func->Rights = c.Rights;
        TfrmMain& w = env.Show();
        ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        // One question for each of the ten tagged commands, even where two commands share a right.
        EXPECT_EQ(env.Func->RightParamCalls, static_cast<int>(tagged.size()));  // asked anew per command
        for (const auto& name : tagged) {
            TComponent* command = w.FindComponent(name);
            // Commands are either controls or menu items, each with its own Enabled, so the
            // control cast is tried first and the menu item is the fallback.
            const bool enabled = dynamic_cast<TControl*>(command) ? dynamic_cast<TControl*>(command)->Enabled()
                                                                  : dynamic_cast<TMenuItem*>(command)->Enabled();
            // Checks both directions: a granted command must be enabled, and one that is not
            // granted must be disabled.
            EXPECT_EQ(enabled, c.Enabled.count(name) == 1) << "rights \"" << c.Rights << "\", " << name;
        }
        // These commands carry no right, so they must stay enabled even in the case with empty
        // rights.
        for (const char* untagged : {"btnExit", "btnOutFee", "btnFeeGs", "btnFeeInfo", "btnUpExit", "btnBackExit"})
            EXPECT_TRUE(env.Find<TControl>(untagged)->Enabled()) << untagged;
        for (const char* untagged : {"mCheck", "mUnCheck", "mFeeInfo", "mJxP", "mCheckP", "mFeeDetail"})
            EXPECT_TRUE(env.Find<TMenuItem>(untagged)->Enabled()) << untagged;
        // The upload commands have nothing to upload to, whatever the rights, and say so.
        for (const char* upload : {"Button1", "Button2"}) {
            EXPECT_FALSE(env.Find<TControl>(upload)->Enabled()) << upload;
            EXPECT_EQ(env.Find<TControl>(upload)->Hint(), "未配置数据上传，不能上传。") << upload;
        }
        for (const char* upload : {"N1", "N2"}) EXPECT_FALSE(env.Find<TMenuItem>(upload)->Enabled()) << upload;
    }
}

TEST(MainStartup, FeeProcedureCheckIsTheLastReadAndNotClosed)
{
    for (bool held : {false, true}) {
        TModuleEnv env;
        if (held) env.Db.AddProcedure("Pro_Zy_FeeInterFace");
        // Present in both rounds. Its name differs by one letter from the one sought, so a loose
        // match would report the procedure as held when it is not.
        env.Db.AddProcedure("Pro_Zy_SFeeInterFace");
        TfrmMain& w = env.Show();
        ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        // The state is 1 when the procedure exists and 2 when it doesn't. It stays 0 while the
        // check has not been reached, as the failing start-ups below rely on.
        EXPECT_EQ(w.FeeProcState(), held ? 1 : 2);
        ASSERT_FALSE(env.Data->Calls.empty());
        // Being the last recorded call means that no close follows the query.
        EXPECT_EQ(env.Data->Calls.back(), "OpenSql: select name from SysObjects where name ='Pro_Zy_FeeInterFace' ");
    }
}

TEST(MainStartup, ExitButtonsHideTheWindowAndShowingAgainConnectsAfresh)
{
    TModuleEnv env;
    TfrmMain& w = env.Show();
    for (const char* exit : {"btnExit", "btnUpExit", "btnBackExit"}) {
        ASSERT_TRUE(w.Visible());
        env.Find<TButton>(exit)->Click();
        EXPECT_FALSE(w.Visible()) << exit;
        // The button only hides the window, so the same object can be shown again for the next
        // button.
        w.Show();
    }
    // The first showing and the three after the exit buttons make four, with three objects each.
    EXPECT_EQ(env.Log.size(), 12u) << "each showing creates the three service objects again";
    EXPECT_TRUE(env.Ui.Errors.empty());
}

}  // namespace

namespace {

// A statement that fails ends the start-up where it stands: the tabs before it are filled,
// the ones after it are not. Failing each call in turn shows the order of the steps.
TEST(MainStartup, AFailingStatementEndsStartUpThereAndEarlierTabsKeepTheirContent)
{
    const std::vector<std::string> captionsInOrder{"LbZyDjInfo", "LbUp", "LbUpBill", "LbBack", "LbOld"};
    int statements = 0;
    {
        // A run without failures counts the statements, so the loop below adapts when start-up
        // gains or loses one.
        TModuleEnv env;
        mt::InsertStandardFixture(env.Db);
        env.Show();
        statements = static_cast<int>(env.Data->Calls.size());
    }
    ASSERT_GE(statements, 3);
    size_t filledBefore = 0;
    for (int k = 1; k <= statements; ++k) {
        TModuleEnv env;
        mt::InsertStandardFixture(env.Db);
        env.Data->FailAt = k;
        // With no rights granted, the rights pass disables btnSave. A disabled btnSave therefore
        // marks that the pass has run.
        env.Func->Rights = "";
        TfrmMain& w = env.Show();
        ASSERT_EQ(env.Ui.Errors.size(), 1u) << "call " << k;
        EXPECT_NE(env.Ui.Errors[0].find("scripted failure"), std::string::npos);

        size_t filled = 0;
        // Counts the captions filled from the front and stops at the first empty one. With three
        // filled, the index ends at 3, and the next loop demands that the fourth and fifth are
        // empty.
        while (filled < captionsInOrder.size() && !env.Find<TLabel>(captionsInOrder[filled])->Caption().empty())
            ++filled;
        for (size_t i = filled; i < captionsInOrder.size(); ++i)
            EXPECT_EQ(env.Find<TLabel>(captionsInOrder[i])->Caption(), "") << "call " << k << ": tabs fill in order";
        // A later failure may never leave fewer tabs filled than an earlier one. Equal counts are
        // fine, since one tab can run several statements.
        EXPECT_GE(filled, filledBefore) << "call " << k;
        filledBefore = filled;
        EXPECT_EQ(w.FeeProcState(), 0) << "call " << k << ": the fee check comes last";
        const bool rightsPassed = !env.Find<TBitBtn>("btnSave")->Enabled();
        // The equality works both ways: btnSave must be disabled once four captions are filled,
        // and still enabled while there are fewer.
        EXPECT_EQ(rightsPassed, filled >= 4) << "call " << k << ": the rights pass follows tab 4, precedes tab 5";
    }
    // After the loop this holds the count from the failure of the last statement, when all five
    // captions must already be there.
    EXPECT_EQ(filledBefore, captionsInOrder.size()) << "the last statement is the fee check after every tab";
}

}  // namespace
