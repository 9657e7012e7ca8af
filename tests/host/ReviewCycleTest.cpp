// A bill's whole life through the real host, on both engines: the clinic's clerk saves and
// submits it in the billing module, the two reviewers of the review module strike off, pass
// and archive it, and the clerk finds it archived in the history; and the other way, a bill
// returned with a reason that the clerk sees, adds a stay to and re-submits.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "TestDatabase.h"
#include "engine/Connection.h"
#include "engine/OpenConnection.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"
#include "qt/report/ReportPreview.h"
#include "services/HostSettings.h"

namespace ht {
namespace {

// The shell at the size the README's pictures have, then the picture.
void SaveShellPicture(Shell& shell, const QString& name)
{
    // Both calls below come before the grab: the events of the resize have to run first, or the
    // picture would show the shell laid out at its old size.
    shell.resize(1280, 800);
    QApplication::processEvents();
    // save() makes no folders, so the path is made first; mkpath is content with a folder that is
    // there already.
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    shell.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + name);
}

// Takes the widget at the size it has and runs no events, so it can be called from inside a
// handler while a modal dialog is open.
void SavePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    widget.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + name);
}

// One desk: the host program with a user logged in and a module open.
class TDesk {
public:
    // Logs in through the login dialog, starts the shell and opens one module. The demo users'
    // passwords follow one pattern, "demo" and the code: user 1001 logs in with demo1001.
    TDesk(DemoScheme& scheme, const QString& user, const QString& function) : program_(scheme.Options())
    {
        const auto login = LogInThroughDialog(program_, user, QStringLiteral("demo") + user);
        // An ASSERT cannot stand in a constructor, as it returns from the function. The throw ends
        // the test before shell_, still null here, is used.
        if (!login) throw std::runtime_error("no login for " + user.toStdString());
        shell_ = &program_.StartShell(*login);
        // Boxes and reports get their answers before the module opens, so that nothing it shows
        // has to wait for a person.
        program_.Driver().AnswerBoxesWith(AnswerYes);
        // Each preview adds its title, while FoundInPreview is overwritten and tells of the latest
        // one only. LookFor has to be set before the click that prints; left empty, it gives
        // false.
        program_.Driver().HandleReportsWith([this](report::ReportPreview& preview) {
            Previews << preview.windowTitle();
            FoundInPreview = !LookFor.isEmpty() && preview.Find(LookFor);
        });
        OpenFunction(*shell_, function);
        QApplication::processEvents();
    }

    Shell& Window() { return *shell_; }
    // The captions of the modules the shell holds, in its order. Comparing the whole list with one
    // caption proves that the user's role opens that module and no other.
    QStringList Functions()
    {
        QStringList captions;
        for (size_t i = 0; i < shell_->ModuleCount(); ++i)
            captions << QString::fromStdString(shell_->Module(i).Descriptor().FunctionCaption);
        return captions;
    }
    template <class T> T* Widget(const char* name)
    {
        // findChild searches the children at every depth, so the name is enough wherever the
        // module has placed the widget. ADD_FAILURE records the failure without leaving the
        // function, and the caller then gets null.
        auto* w = shell_->findChild<T*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no widget " << name;
        return w;
    }
    // The module component behind a widget, to find a node by its values.
    TdxTreeList* List(const char* name) { return shell_->Module(0).Window().FindAs<TdxTreeList>(name); }
    engine::Connection& Db() { return program_.Db(); }
    // The first cell of the first row as text, or "none" when there are no rows. A missing row
    // thus differs from a count of "0" and shows plainly in a failed comparison.
    std::string Scalar(const std::string& sql)
    {
        const TDataPacket p = program_.Db().Query(sql);
        return p.RowCount() == 0 ? std::string("none") : p.Cell(0, 0).AsString();
    }
    // The texts of the boxes the driver has recorded. The tests read back() as the latest, which
    // needs at least one box to have been shown.
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const ShownBox& b : program_.Driver().Boxes()) texts.push_back(b.Text);
        return texts;
    }

    // Clicks the tab as a user would. A caption that no tab bears leaves the current page in
    // place, and the check at the end reports it. That ASSERT leaves only this helper, not the
    // test that called it.
    void ChooseTab(const QString& caption)
    {
        auto* pages = Widget<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
        QApplication::processEvents();
        ASSERT_EQ(pages->tabText(pages->currentIndex()), caption);
    }
    // The click is handled before mouseClick returns. When the button opens a modal dialog, its
    // handler must therefore be armed with WhenModalOpens beforehand, since the click comes back
    // only after the dialog has closed.
    void Click(const char* button)
    {
        QTest::mouseClick(Widget<QPushButton>(button), Qt::LeftButton);
        QApplication::processEvents();
    }
    void ClickIndex(const char* view, const QModelIndex& index, bool twice = false)
    {
        // visualRect gives viewport coordinates, so the row is scrolled into view first; otherwise
        // the click could land outside the visible part. With `twice` a double click follows the
        // single one on the same cell.
        auto* tree = Widget<QTreeView>(view);
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        QApplication::processEvents();
    }
    // Clicks the bill node of `billNo` in the tree `view` (series nodes at the top).
    void ClickBill(const char* view, const std::string& billNo)
    {
        // The node is looked for in the component, where the bill number can be read from its
        // fourth column, and is then clicked in the Qt view. Should the number occur twice, the
        // last node wins.
        TdxTreeListNode* found = nullptr;
        List(view)->ForEachNode([&](TdxTreeListNode& n) {
            if (n.Level() == 1 && n.Strings(3) == billNo) found = &n;
        });
        // This has to stand before the lines that use `found`.
        ASSERT_NE(found, nullptr) << "no bill " << billNo << " in " << view;
        // Node positions serve as model rows: the parent's Index() is the row of the series, the
        // node's own Index() the row within it. The second bill of the first series is m.index(1,
        // 0, m.index(0, 0)).
        const QAbstractItemModel& m = *Widget<QTreeView>(view)->model();
        ClickIndex(view, m.index(found->Index(), 0, m.index(found->Parent()->Index(), 0)));
    }
    // The row of the list whose column `column` (by the component's name) holds `text`; -1 when none.
    int RowWith(const char* list, const std::string& column, const std::string& text)
    {
        // Column components bear the list's name as a prefix: "dxTLUp" with "CoopMedCode" looks up
        // "dxTLUpCoopMedCode". The first matching row is returned.
        TdxTreeList* l = List(list);
        const int c = l->ColumnByName(std::string(list) + column)->Index();
        for (int i = 0; i < l->Count(); ++i)
            if (l->Items(i)->Strings(c) == text) return i;
        return -1;
    }
    // The row must exist: the -1 of RowWith makes an invalid index, which has no rectangle to
    // click.
    void ClickRow(const char* list, int row, int column = 1)
    {
        ClickIndex(list, Widget<QTreeView>(list)->model()->index(row, column));
    }
    // The tick column stands in the list's fixed band, a view of its own.
    void TickRow(const char* list, int row)
    {
        // The band's view is named after its list, as in "dxTLUp.fixed", and its rows run
        // alongside the list's, so a row from RowWith serves here too. A tick is a toggle: ticking
        // the same row twice clears it again.
        auto* view = Widget<QTreeView>((std::string(list) + ".fixed").c_str());
        view->scrollTo(view->model()->index(row, 0));
        ClickCheckBox(*view, view->model()->index(row, 0));
        QApplication::processEvents();
    }
    void Type(const char* field, const QString& text)
    {
        auto* line = Widget<QLineEdit>(field);
        // With everything selected, the typed text replaces what the field held. The fee entry
        // needs this, as it fills edtItem and dxCENum twice in a row.
        line->setFocus();
        line->selectAll();
        TypeText(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Right-clicks the list beyond its fixed band (or the tree's focused node) and chooses `entry`.
    void ChooseFromMenu(const char* view, const QString& entry, bool onFocusedNode)
    {
        auto* tree = Widget<QTreeView>(view);
        bool chosen = false;
        // Armed before the event is sent, because an open menu runs its own event loop and holds
        // up sendEvent until it closes. If no menu opens, the timer fires in processEvents below,
        // while the locals it captures are still alive, and the ASSERT reports it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* a : menu->actions())
                if (a->text() == entry) chosen = true, a->trigger();
            // Closes the menu whether or not the entry was found, so that the helper can return
            // and report a missing one.
            menu->close();
        });
        // With onFocusedNode the caller must have clicked the node before, as ClickBill does.
        // Otherwise the point lies 20 pixels from the right edge and 10 from the top, clear of the
        // fixed band.
        const QPoint at = onFocusedNode ? tree->visualRect(tree->currentIndex()).center()
                                        : QPoint(tree->viewport()->width() - 20, 10);
        // A right click made by QTest brings no context menu event to the widget, so the event is
        // built and sent here. It needs the place both in the viewport and on the screen.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        QApplication::processEvents();
        EXPECT_TRUE(chosen) << "no entry " << entry.toStdString();
    }

    QStringList Previews;
    QString LookFor;  // a text the next preview is searched for
    bool FoundInPreview = false;

private:
    // Declared after the fields the report handler writes to, so it is destroyed before them and
    // the handler never outlives what it uses.
    HostProgram program_;
    // Points to the shell that program_ started and is not owned here.
    Shell* shell_ = nullptr;
};

// These captions serve twice: to open the module, and to compare with what Functions() finds in
// the shell.
const QString kBilling = QStringLiteral("参合住院报销制单");
const QString kReview = QStringLiteral("参合住院报销审核");

// A discharged, unbilled stay of the login's institution with an item reimbursable by 10 or more,
// the only unbilled stay of its card (which then names it in the lists that offer stays to bill).
std::string StayToBill(TDesk& desk)
{
    // The order makes the choice repeatable: the same stay comes back until it gets a BillNo, and
    // the next call then yields another. The test with the returned bill and the one with the busy
    // database both rely on this.
    const TDataPacket p = desk.Db().Query(
        " select r.CoopMedCode from o_CbZyBxDj r where r.OrgCode='320101' and r.BillNo is null and r.OutDate is not null"
        " and exists (select 1 from o_CbZyBxDjZb b where b.OrgCode=r.OrgCode and b.CoopMedCode=r.CoopMedCode and"
        " b.IDNo=r.IDNo and b.DiagNo=r.DiagNo and b.CanFreeFee>=10) and (select count(*) from o_CbZyBxDj x where"
        " x.CoopMedCode=r.CoopMedCode and x.BillNo is null and x.OutDate is not null)=1 order by r.CoopMedCode ");
    return p.RowCount() > 0 ? p.Cell(0, 0).AsString() : std::string("none");
}

// The clerk ticks the stay on the bill-making tab, saves a bill, and submits it; its number.
std::string SaveAndSubmit(TDesk& clerk, const std::string& card)
{
    // The checks in here are EXPECTs, since an ASSERT cannot be used in a function that returns a
    // value.
    clerk.ChooseTab(QStringLiteral("报销制单"));
    const int row = clerk.RowWith("dxTLUp", "CoopMedCode", card);
    EXPECT_GE(row, 0) << card;
    clerk.TickRow("dxTLUp", row);
    clerk.Click("btnSave");
    // The highest number is taken for the bill just saved; the check below confirms it by finding
    // the stay on that bill.
    const std::string billNo = clerk.Scalar(" select max(BillNo) from o_CbZyZdb where BillCode='320101' ");
    EXPECT_EQ(clerk.Scalar(" select count(*) from o_CbZyBxDj where CoopMedCode='" + card + "' and BillNo=" + billNo),
              "1");
    // ClickBill focuses the bill's node, and the menu then opens on that node. The order matters,
    // as the entry submits the bill it is opened on.
    clerk.ChooseTab(QStringLiteral("上报制单"));
    clerk.ClickBill("dxTLUpOrgInfo", billNo);
    clerk.ChooseFromMenu("dxTLUpOrgInfo", QStringLiteral("整批上报制单"), true);
    // The statuses these tests follow: 2 once submitted, 3 after the first review, 4 after the
    // second, 9 when returned.
    EXPECT_EQ(clerk.Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "2");
    return billNo;
}

// The stay's rows of `table` in `family` ("o", "s") as the bill holds them.
std::string OfTheBill(const char* family, const std::string& card, const std::string& billNo)
{
    // A condition to paste into a query whose item table is aliased b. It ties the item to its
    // stay by institution, card, member and diagnosis number, and the stay to the bill. "o" reads
    // the o_ tables, "s" the s_ tables that hold the stay after archiving.
    return std::string(" exists (select 1 from ") + family +
           "_CbZyBxDj r where r.OrgCode=b.OrgCode and"
           " r.CoopMedCode=b.CoopMedCode and r.IDNo=b.IDNo and r.DiagNo=b.DiagNo and r.CoopMedCode='" +
           card + "' and r.BillCode='320101' and r.BillNo=" + billNo + ") ";
}

std::string FeeNoToStrike(TDesk& desk, const std::string& card, const std::string& billNo)
{
    // FeeNo is cast to text to match the cell in the list. At least 10 must be reimbursable, so
    // that the 10 or 5 struck off later fits into the item. With no such item the "none" finds no
    // row, and the callers' ASSERT stops there.
    return desk.Scalar(" select cast(FeeNo as varchar(10)) from o_CbZyBxDjZb b where" + OfTheBill("o", card, billNo) +
                       " and CanFreeFee>=10 order by FeeNo ");
}

const QString kDesk = QStringLiteral("参合住院登记结算");

// A member of 320101 enrolled this year, in hospital nowhere, whose household has no discharged
// stay without a bill (so that its card names the new stay on the bill-making tab).
std::pair<std::string, std::string> MemberToAdmit(TDesk& desk)
{
    // Enrolment is kept per year, so the member must have a row for the current one.
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    // The last condition rules out two things: a discharged stay without a bill of anyone on the
    // card, and any stay without a bill of the member himself. A relative who is still in hospital
    // does not rule the member out.
    const TDataPacket p = desk.Db().Query(
        " select top 1 m.CoopMedCode,m.IDNo from p_CbNhGrXx m where m.CoopMedCode like '320101%' and exists (select 1"
        " from p_CbNhCbNd c where c.CoopMedCode=m.CoopMedCode and c.IDNo=m.IDNo and c.CbYear=" +
        std::to_string(year) +
        ") and not exists (select 1 from o_CbZyBxDj r where r.CoopMedCode=m.CoopMedCode and r.BillNo is null"
        " and (r.OutDate is not null or r.IDNo=m.IDNo))"
        " order by m.CoopMedCode,m.IDNo ");
    return p.RowCount() ? std::pair{p.Cell(0, 0).AsString(), p.Cell(0, 1).AsString()} : std::pair{"none", "0"};
}

// A stay's whole life: the desk clerk admits a member, records two items (one found by its
// pinyin initials), discharges and settles with the sheet printed at once; the billing clerk
// finds it on the first tab, bills and submits it, and the first review passes it.
TEST(StayLife, TheDeskAdmitsRecordsAndSettlesAndTheClerkBillsTheStay)
{
    // The scheme outlives the desks. Each desk lives in a block of its own, so one user's host is
    // gone before the next logs in, and what passes between them goes through the database.
    DemoScheme scheme;
    std::string card, idNo, freeFee;
    {
        TDesk desk(scheme, QStringLiteral("3001"), kDesk);
        EXPECT_EQ(desk.Functions(), QStringList{kDesk}) << "the desk clerk's role grants the desk's subsystem only";
        std::tie(card, idNo) = MemberToAdmit(desk);
        ASSERT_NE(card, "none");
        desk.ChooseTab(QStringLiteral("入院登记"));
        desk.Type("edtCard", QString::fromStdString(card));
        desk.Click("btnFindCard");
        // A card covers a household, so the member is picked by IDNo among those the search lists.
        const int member = desk.RowWith("dxTLFamily", "IDNo", idNo);
        ASSERT_GE(member, 0);
        desk.ClickRow("dxTLFamily", member);
        desk.Type("edtPatientNo", QStringLiteral("ZY9001"));
        desk.Type("edtDept", QStringLiteral("内科"));
        desk.Type("edtDoctor", QStringLiteral("李明"));
        desk.Type("edtIll", QStringLiteral("FY"));  // 肺炎 and the others whose initials begin so
        const int pneumonia = desk.RowWith("dxTLIll", "IllName", "肺炎");
        ASSERT_GE(pneumonia, 0);
        desk.ClickRow("dxTLIll", pneumonia, 0);
        SaveShellPicture(desk.Window(), QStringLiteral("desk-admission.png"));
        desk.Click("btnAdmit");
        // The tail of the queries on the new stay. The patient number typed above tells it from
        // any earlier stay of the same member.
        const std::string stay = " from o_CbZyBxDj where OrgCode='320101' and CoopMedCode='" + card +
                                 "' and IDNo=" + idNo + " and PatientNo='ZY9001' ";
        ASSERT_EQ(desk.Scalar(" select IllName" + stay), "肺炎") << desk.BoxTexts().back();

        desk.ChooseTab(QStringLiteral("在院病人"));
        desk.ClickRow("dxTLInHosp", desk.RowWith("dxTLInHosp", "PatientNo", "ZY9001"));
        desk.Click("btnToFee");
        desk.Type("edtItem", QStringLiteral("ZSYTB"));  // 注射用头孢曲松钠 by its initials
        // Checked before the amount is entered, so that the fee is not booked on some other item
        // whose initials match.
        ASSERT_EQ(desk.List("dxTLItem")->Items(0)->Strings(0), "X0001");
        desk.Type("dxCENum", QStringLiteral("10"));
        desk.Click("btnAddFee");
        desk.Type("edtItem", QStringLiteral("J0003"));  // 彩色多普勒超声 by its code
        desk.Type("dxCENum", QStringLiteral("1"));
        desk.Click("btnAddFee");
        SaveShellPicture(desk.Window(), QStringLiteral("desk-fees.png"));
        // Str pads to 15 characters: "245.00" has six, so nine spaces stand before it.
        EXPECT_EQ(desk.Scalar(" select Str(TotalFee,15,2)" + stay), "         245.00");

        desk.ChooseTab(QStringLiteral("出院结算"));
        desk.LookFor = QStringLiteral("123.25");  // (245 - 100) x 0.85: the demo's rule of level 1
        desk.Click("btnSettle");
        // Kept with its padding, because the billing clerk's block reads the amount in the same
        // format and expects the very same text.
        freeFee = desk.Scalar(" select Str(FreeFee,15,2)" + stay);
        EXPECT_EQ(freeFee, "         123.25") << desk.BoxTexts().back();
        EXPECT_EQ(desk.Previews.size(), 1) << "the settlement sheet is printed at once";
        EXPECT_TRUE(desk.FoundInPreview) << "the sheet prints the compensation";
        SaveShellPicture(desk.Window(), QStringLiteral("desk-settlement.png"));
        desk.ChooseTab(QStringLiteral("今日结算"));
        EXPECT_GE(desk.RowWith("dxTLToday", "PatientNo", "ZY9001"), 0);
    }
    {
        TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
        const int row = clerk.RowWith("dxTLBxDjDetail", "Coop", card);
        EXPECT_GE(row, 0) << "the settled stay is on the first tab";
        const std::string billNo = SaveAndSubmit(clerk, card);
        EXPECT_EQ(clerk.Scalar(" select Str(FreeFee,15,2) from o_CbZyBxDj where BillNo=" + billNo +
                               " and BillCode='320101' and CoopMedCode='" + card + "' "),
                  freeFee);
    }
}

// On a server a clerk saves through the host while a clerk of another institution sits inside
// a change of his own: no busy cursor, no box but the success. Behind a change of his own
// institution the save is refused busy. A file has one writer at a time: both are refused there.
TEST(HostScopes, AClerkSavesBesideAnotherInstitutionsOpenChangeAndWaitsOnlyForHisOwn)
{
    const bool server = testdb::TestEngine() == engine::EngineKind::Postgres;
    DemoScheme scheme;
    TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
    // The refused saves below wait this long for the lock, so the short limit keeps the test
    // quick.
    clerk.Db().SetBusyTimeout(std::chrono::milliseconds(100));
    const std::string otherOrg = clerk.Scalar(" select min(OrgCode) from p_Ylfwdw where OrgCode<>'320101' ");
    // A second connection to the same database, standing for the other clerk. It opens what the
    // scheme has made and creates nothing.
    auto other = engine::OpenConnection(scheme.Target().toStdString(), engine::CreateSchema::No);
    std::string ticked;      // a refused save keeps its ticks
    const auto save = [&] {  // "0" once the stay is on a bill
        const std::string card = StayToBill(clerk);
        clerk.ChooseTab(QStringLiteral("报销制单"));
        const int row = clerk.RowWith("dxTLUp", "CoopMedCode", card);
        EXPECT_GE(row, 0) << card;
        // After a refusal StayToBill names the same card again and its tick is still there;
        // another click would clear it. After a successful save the card is a new one and has to
        // be ticked.
        if (card != ticked) clerk.TickRow("dxTLUp", row);
        ticked = card;
        clerk.Click("btnSave");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        // StayToBill picks a card with exactly one such stay, so the count is "1" after a refusal
        // and "0" after a save.
        return clerk.Scalar(" select count(*) from o_CbZyBxDj where CoopMedCode='" + card +
                            "' and BillNo is null and OutDate is not null ");
    };
    const std::string busy = std::string("制单失败！\r\n") + engine::kDatabaseBusyText;

    other->Begin({"org:" + otherOrg});
    // Setting a column to itself changes no data but makes the open transaction a writer on that
    // institution's rows.
    other->Exec(" update o_CbZyBxDj set PatientName=PatientName where OrgCode='" + otherOrg + "' ");
    EXPECT_EQ(save(), server ? "0" : "1");
    // rfind with position 0 asks whether the text begins so; the box of a successful save may go
    // on after these words.
    if (server)
        EXPECT_EQ(clerk.BoxTexts().back().rfind("制单成功！", 0), 0u) << clerk.BoxTexts().back();
    else
        EXPECT_EQ(clerk.BoxTexts().back(), busy);
    other->Commit();

    // Now the scope is the clerk's own institution, so a refusal is expected on both engines and
    // needs no case for the server.
    other->Begin({"org:320101"});
    other->Exec(" update o_CbZyBxDj set PatientName=PatientName where OrgCode='320101' ");
    EXPECT_EQ(save(), "1");
    EXPECT_EQ(clerk.BoxTexts().back(), busy);
    other->Rollback();
}

TEST(ReviewCycle, ABillGoesFromTheClerkThroughBothReviewsIntoTheArchiveAndTheHistory)
{
    DemoScheme scheme;
    std::string billNo, card, feeNo;
    {
        TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
        EXPECT_EQ(clerk.Functions(), QStringList{kBilling}) << "the clerk's role grants the billing subsystem only";
        card = StayToBill(clerk);
        ASSERT_NE(card, "none");
        billNo = SaveAndSubmit(clerk, card);
    }
    {
        TDesk first(scheme, QStringLiteral("2001"), kReview);
        EXPECT_EQ(first.Functions(), QStringList{kReview});
        first.ClickBill("dxTLCheckOrg", billNo);
        ASSERT_EQ(first.Widget<QTreeView>("dxTLCheckBill")->model()->rowCount(), 1);
        first.ClickRow("dxTLCheckBill", 0);
        feeNo = FeeNoToStrike(first, card, billNo);
        const int item = first.RowWith("dxTLCheckFee", "FeeNo", feeNo);
        ASSERT_GE(item, 0);
        first.ClickRow("dxTLCheckFee", item, 0);
        first.Type("dxCEKnockOff", QStringLiteral("10"));
        first.Type("edtReason", QStringLiteral("超量用药"));
        first.Click("btnKnockOff");
        // Moves the selection off the struck row, to row 1 when that is row 0 and otherwise to row
        // 0, so that the picture shows the row unselected.
        first.ClickRow("dxTLCheckFee", item == 0 ? 1 : 0, 0);
        SaveShellPicture(first.Window(), QStringLiteral("review-first.png"));
        first.Click("btnPass");
        EXPECT_EQ(first.Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "3");
    }
    {
        TDesk second(scheme, QStringLiteral("2002"), kReview);
        second.ClickBill("dxTLCheckOrg", billNo);
        second.Click("btnPass");
        EXPECT_EQ(second.Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo),
                  "4");
        // The deduction leaves CanFreeFee as it was and shows in CheckFee alone: a bill with
        // 150.00 reimbursable ends with 140.00 checked. Both sides use the same Str format, so
        // they compare as text.
        const std::string expected = second.Scalar(" select Str(CanFreeFee-10,15,2) from o_CbZyZdb where "
                                                   "BillCode='320101' and BillNo=" +
                                                   billNo);
        EXPECT_EQ(
            second.Scalar(" select Str(CheckFee,15,2) from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo),
            expected);
        second.ChooseTab(QStringLiteral("审核归档"));
        second.ClickBill("dxTLArchiveOrg", billNo);
        ASSERT_EQ(second.Widget<QTreeView>("dxTLArchiveBill")->model()->rowCount(), 1);
        second.TickRow("dxTLArchiveBill", 0);
        SaveShellPicture(second.Window(), QStringLiteral("review-archive.png"));
        second.Click("btnArchive");
        // Archiving moves the bill: its row leaves o_CbZyZdb, and the stay turns up in s_CbZyBxDj
        // under the same number.
        EXPECT_EQ(second.Scalar(" select count(*) from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "0");
        EXPECT_EQ(
            second.Scalar(" select count(*) from s_CbZyBxDj where CoopMedCode='" + card + "' and BillNo=" + billNo),
            "1");
        // Counts one event for each of the five steps, by the user who took it. Both reviews have
        // the same Action and are told apart by ToStatus; the deduction is an event with another
        // Action and is not counted.
        const std::string story =
            second.Scalar(" select count(*) from o_CbZyZdbEvent where BillCode='320101' and BillNo=" + billNo +
                          " and ((Action='制单' and UserCode='1001') or (Action='上报' and UserCode='1001') or"
                          " (Action='审核' and ToStatus='3' and UserCode='2001') or (Action='审核' and ToStatus='4' and"
                          " UserCode='2002') or (Action='归档' and UserCode='2002')) ");
        EXPECT_EQ(story, "5");
    }
    {
        TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
        clerk.ChooseTab(QStringLiteral("历史制单查询"));
        // The number alone does not show that the bill is archived, so the node's first column
        // must bear the mark as well.
        TdxTreeListNode* archived = nullptr;
        clerk.List("dxTLOldOrg")->ForEachNode([&](TdxTreeListNode& n) {
            if (n.Level() == 1 && n.Strings(3) == billNo && n.Strings(0).find("【二审】") != std::string::npos)
                archived = &n;
        });
        ASSERT_NE(archived, nullptr) << "the bill is listed as archived";
        clerk.ClickBill("dxTLOldOrg", billNo);
        const int row = clerk.RowWith("dxTLOldBill", "CoopMedCode", card);
        ASSERT_GE(row, 0);
        // feeNo comes from the first reviewer's block. The name is read from the s_ tables, where
        // the stay now lies.
        const QString struckName = QString::fromStdString(clerk.Scalar(
            " select ItemName from s_CbZyBxDjZb b where" + OfTheBill("s", card, billNo) + " and FeeNo=" + feeNo));
        const TColor review = LoadDisplaySettings().Colors[6];  // "Color-7"
        // A TColor keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red and
        // becomes QColor(255, 0, 0).
        const QColor reviewColour(review & 0xFF, (review >> 8) & 0xFF, (review >> 16) & 0xFF);
        std::vector<QColor> struck;
        // Armed before the double click below, which returns only once the dialog is closed by
        // btnExit. The colours are gathered inside, while the dialog's list still exists.
        WhenModalOpens([&](QWidget* dialog) {
            auto* items = dialog->findChild<QTreeView*>(QStringLiteral("dxTLFeeInfo"));
            for (int r = 0; r < items->model()->rowCount(); ++r)
                for (int c = 0; c < items->model()->columnCount(); ++c)
                    if (items->model()->index(r, c).data().toString() == struckName)
                        struck.push_back(items->model()->index(r, 2).data(Qt::BackgroundRole).value<QColor>());
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
        });
        clerk.ClickIndex("dxTLOldBill", clerk.Widget<QTreeView>("dxTLOldBill")->model()->index(row, 10), true);
        // Also fails when the dialog did not open or does not list the item, and guards front() in
        // the next line.
        ASSERT_FALSE(struck.empty());
        EXPECT_EQ(struck.front(), reviewColour) << "the item struck off shows in the review's colour";
        clerk.ChooseFromMenu("dxTLOldBill", QStringLiteral("补打审批表"), false);
        EXPECT_EQ(clerk.Previews, QStringList{QStringLiteral("打印预览 - 住院补偿审批表")});
    }
}

TEST(ReviewCycle, AReturnedBillShowsItsReasonToTheClerkWhoAddsAStayAndResubmits)
{
    DemoScheme scheme;
    std::string billNo, card;
    {
        TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
        card = StayToBill(clerk);
        billNo = SaveAndSubmit(clerk, card);
    }
    {
        TDesk first(scheme, QStringLiteral("2001"), kReview);
        first.ClickBill("dxTLCheckOrg", billNo);
        // The reason has to be given from inside the modal dialog; btnOk closes it and lets the
        // click on btnReturn below come back.
        WhenModalOpens([&](QWidget* dialog) {
            SavePicture(*dialog, QStringLiteral("dialog-return-reason.png"));
            auto* reason = dialog->findChild<QLineEdit*>(QStringLiteral("edtReason"));
            EXPECT_EQ(dialog->focusWidget(), reason)
                << "the reason is focused: what the reviewer types first goes there";
            TypeText(reason, QStringLiteral("缺出院小结"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        first.Click("btnReturn");
        EXPECT_EQ(first.Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "9");
    }
    {
        TDesk clerk(scheme, QStringLiteral("1001"), kBilling);
        clerk.ChooseTab(QStringLiteral("退单制单"));
        clerk.ClickBill("dxTLBackOrg", billNo);
        EXPECT_EQ(clerk.Window().Module(0).Window().FindAs<TLabel>("LbBackReason")->Caption(), "退单原因：缺出院小结");
        SaveShellPicture(clerk.Window(), QStringLiteral("tab4-returned-reason.png"));
        clerk.ClickRow("dxTLBackBill", 0);
        // The returned bill keeps its number on the first stay, so StayToBill passes that one over
        // and names a different stay.
        const std::string another = StayToBill(clerk);
        WhenModalOpens([&](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
            ASSERT_TRUE(list);
            int row = -1;
            // The card is looked for in every column, so the search does not depend on where it
            // stands. The `row < 0` in the outer loop ends it after the first row that matches.
            for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
                for (int c = 0; c < list->model()->columnCount(); ++c)
                    if (list->model()->index(r, c).data().toString() == QString::fromStdString(another)) row = r;
            ASSERT_GE(row, 0) << another;
            list->scrollTo(list->model()->index(row, 0));
            ClickCheckBox(*list, list->model()->index(row, 0));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
        });
        clerk.Click("btnBackAdd");
        EXPECT_EQ(clerk.Scalar(" select count(*) from o_CbZyBxDj where BillCode='320101' and BillNo=" + billNo), "2");
        // The bill is clicked again after the stay was added, so that the menu opens on its node
        // and submits the whole bill.
        clerk.ClickBill("dxTLBackOrg", billNo);
        clerk.ChooseFromMenu("dxTLBackOrg", QStringLiteral("整批上报制单"), true);
        EXPECT_EQ(clerk.Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "2");
    }
    {
        TDesk first(scheme, QStringLiteral("2001"), kReview);
        first.ClickBill("dxTLCheckOrg", billNo);
        EXPECT_EQ(first.Widget<QTreeView>("dxTLCheckBill")->model()->rowCount(), 2)
            << "back in the queue, with both stays";
        // An amount struck off is a step of the story too.
        const int stay = first.RowWith("dxTLCheckBill", "CoopMedCode", card);
        ASSERT_GE(stay, 0);
        first.ClickRow("dxTLCheckBill", stay);
        // The bill now holds two stays. The item is chosen by the first stay's card, matching the
        // row clicked just above.
        const int item = first.RowWith("dxTLCheckFee", "FeeNo", FeeNoToStrike(first, card, billNo));
        ASSERT_GE(item, 0);
        first.ClickRow("dxTLCheckFee", item, 0);
        first.Type("dxCEKnockOff", QStringLiteral("5"));
        first.Type("edtReason", QStringLiteral("重复收费"));
        first.Click("btnKnockOff");
        // ltrim takes off the padding of Str, so 5 gives "5.00" and the three parts join with
        // single spaces.
        EXPECT_EQ(first.Scalar(" select Action+' '+ltrim(Str(Amount,15,2))+' '+Reason from o_CbZyZdbEvent where"
                               " BillCode='320101' and CheckLevel=1 and BillNo=" +
                               billNo),
                  "剔除 5.00 重复收费");
        WhenModalOpens([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("单据日志 - 320101/") + QString::fromStdString(billNo));
            SavePicture(*dialog, QStringLiteral("dialog-bill-events.png"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        first.Click("btnEvents");
    }
}

}  // namespace
}  // namespace ht
