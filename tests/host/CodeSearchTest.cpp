// The code look-up: the module's table and condition, the user's search box, values by caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "HostTestSupport.h"
#include "engine/Database.h"
#include "services/CodeSearch.h"

namespace ht {
namespace {

class CodeSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        search.Init();
        search.SetTable("p_ylfwdw");
        search.SetWhere(" OrgCode like '3201%'");
        // An empty order adds no order clause, as the statement checked in the first test shows.
        search.SetOrderBy("");
        search.SetFieldList("OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称");
        search.SetCustomField("OrgCode");
        search.SetCode("3");
    }
    // Shows the dialog; the user types `text` into the search box and ends with `key`.
    void SearchFor(const QString& text, Qt::Key key = Qt::Key_Return)
    {
        // Armed before Show, which blocks while the dialog is open. The text and key are copied
        // into the callback, and the results go into the members below.
        QTimer::singleShot(0, [=, this] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("search"));
            auto* table = dialog->findChild<QTableView*>(QStringLiteral("results"));
            headers.clear();
            for (int c = 0; c < table->model()->columnCount(); ++c)
                headers << table->model()->headerData(c, Qt::Horizontal).toString();
            box->clear();
            TypeText(box, text);
            // Taken before the closing key, while the dialog and its table still exist.
            shownRows = table->model()->rowCount();
            // Escape goes to the dialog itself, any other key to the search box.
            QTest::keyClick(key == Qt::Key_Escape ? static_cast<QWidget*>(dialog) : box, key);
        });
        search.Show();
    }
    std::string Value(const std::string& caption) { return search.GetCodeValue(caption).AsString(); }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
    HostCodeSearch search{
        std::make_shared<engine::TSqliteDataCtl>(engine::OpenDatabase(demo.Options().Database.toStdString()))};
    QStringList headers;
    // Starts at -1 so that a callback that never ran is not mistaken for a search with 0 rows.
    int shownRows = -1;
};

TEST_F(CodeSearch, TheChosenRowGivesItsValuesByCaption)
{
    // The condition keeps its own leading blank, hence the two spaces after "where".
    EXPECT_EQ(
        search.Statement(),
        " select OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称 from p_ylfwdw where  OrgCode like '3201%'");
    SearchFor(QStringLiteral("东山"));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("医疗服务单位代码"), QStringLiteral("医疗服务单位名称")}));
    EXPECT_EQ(shownRows, 1);
    EXPECT_EQ(Value("医疗服务单位代码"), "320102");
    EXPECT_EQ(Value("医疗服务单位名称"), "东山镇卫生院");
}

TEST_F(CodeSearch, TheConditionOfTheModuleLimitsTheRows)
{
    SearchFor(QStringLiteral("卫生院"));
    EXPECT_EQ(shownRows, 3);  // 320101..320103; the 3202 clinics lie outside the area
}

TEST_F(CodeSearch, SearchTextNeverReachesTheDatabase)
{
    SearchFor(QStringLiteral("' or 1=1; drop table p_Ylfwdw; --"));
    // The typed text is matched against the rows as plain text and fits none of them, so no value
    // is chosen.
    EXPECT_EQ(shownRows, 0);
    EXPECT_TRUE(search.GetCodeValue("医疗服务单位代码").IsNull());
    // The table still exists with its 7 rows, counted over the program's own connection and not
    // the search's.
    EXPECT_EQ(program.Db().Query(" select count(*) from p_Ylfwdw ").Cell(0, 0).AsInteger(), 7);
}

TEST_F(CodeSearch, CancellingChoosesNothing)
{
    // The code typed belongs to an existing row, so it is the Escape that leaves the value null. A
    // caption that is not in the field list gives null as well.
    SearchFor(QStringLiteral("320101"), Qt::Key_Escape);
    EXPECT_TRUE(search.GetCodeValue("医疗服务单位代码").IsNull());
    EXPECT_TRUE(search.GetCodeValue("no such caption").IsNull());
}

}  // namespace
}  // namespace ht
