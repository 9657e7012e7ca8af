// The host on a clinic laptop's screen of 1366×768 (this suite's offscreen screen): every window
// inside it, no key value cut, lists that keep their layout, find and export, Esc and F5.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "engine/Connection.h"
#include "qt/peers/ListExport.h"
#include "qt/peers/TreeListModel.h"
#include "qt/peers/TreeListView.h"
#include "qt/report/ReportPreview.h"

namespace ht {
namespace {

// A text counts as a key value when it holds at least one digit and otherwise only digits, signs,
// separators, percent or yuan signs and blanks. So "2024-03-05" and "¥1,200.50" match, while "-"
// alone, an empty text or a name with a digit in it does not.
const QRegularExpression kKeyValue(QStringLiteral("^[-+0-9.,:/%¥￥ ]*[0-9][-+0-9.,:/%¥￥ ]*$"));

// The folder is made first because QPixmap::save does not create one. The result of the save is
// not asserted, so a picture is a by-product of a test and not one of its conditions.
void SavePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    widget.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + name);
}

// The available geometry leaves out what the desktop reserves for itself, such as a task bar, so
// it can be smaller than the screen.
QRect Screen() { return QApplication::primaryScreen()->availableGeometry(); }

// The check takes the frame and not just the client area, since a title bar pushed off the screen
// would make the window hard to move. It is an EXPECT, so the rest of the test still runs.
void ExpectInsideTheScreen(QWidget& window, const char* what)
{
    EXPECT_TRUE(Screen().contains(window.frameGeometry()))
        << what << ": " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "×" << window.frameGeometry().height();
}

// Paints every cell of the list, a screen at a time, and returns the card numbers, dates and
// amounts that a cell drew cut.
std::string KeyValuesCut(QTreeView& list)
{
    // Filled by the watcher below while the cells are painted; nothing is measured here, so a cell
    // that is never painted is never reported.
    QStringList cut;
    peers::SetElisionWatcher([&](const QString& name, const QString& text) {
        if (kKeyValue.match(text).hasMatch()) cut << name + QStringLiteral(": ") + text;
    });
    const QAbstractItemModel& m = *list.model();
    // The number of rows that fit the view, less one so that neighbouring screens overlap: a
    // viewport of 400 pixels with rows of 20 gives a step of 19. The inner max avoids a division
    // by zero or by the -1 of a list without a hint, the outer one keeps the loop moving in a very
    // low view.
    const int step = std::max(1, list.viewport()->height() / std::max(1, list.sizeHintForRow(0)) - 1);
    for (int row = 0; row < m.rowCount(); row += step)
        for (int c = 0; c < m.columnCount(); ++c) {
            if (list.isColumnHidden(c)) continue;
            // Scrolling to each column in turn brings the ones beyond the right edge into view as
            // well; the grab that follows forces the painting on which the watcher depends.
            list.scrollTo(m.index(row, c));
            list.viewport()->grab();
            // The fixed columns are drawn by a view of their own, found by the list's name with
            // ".fixed" added. It is grabbed separately, so that its cells reach the watcher too; a
            // list without such a band skips this.
            if (auto* fixed = list.findChild<QTreeView*>(list.objectName() + QStringLiteral(".fixed")))
                fixed->viewport()->grab();
        }
    // The watcher holds a reference to the local list of texts, so it has to be taken off before
    // this function returns.
    peers::SetElisionWatcher({});
    // One screen of rows is painted once for each visible column, so the same cut cell is usually
    // reported several times.
    cut.removeDuplicates();
    return cut.join(QStringLiteral("; ")).toStdString();
}

// Plain containers are left out on purpose: a group box or a tab page lies under its own fields,
// and counting it would report an overlap for each of them.
bool ShowsSomething(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

// The visible labels, buttons, fields, choices and lists of the window, not those inside another.
std::vector<const QWidget*> ShownParts(const QWidget& window)
{
    std::vector<const QWidget*> parts;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !ShowsSomething(w)) continue;
        bool inner = false;
        // Walks up to the window and drops a part whose ancestor already counts. The line edit
        // inside an editable combo box, for example, lies within the box and would otherwise be
        // reported as covering it.
        for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            inner = inner || ShowsSomething(p);
        if (!inner) parts.push_back(w);
    }
    return parts;
}

QString NameOf(const QWidget* w)
{
    // Prefers the text a user would see, so that a failure can be found on the screen; the other
    // widgets give their object name, or their class when they have none.
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The texts that the window's labels, buttons, choices, check lists and tables show cut, the
// tables whose columns run beyond their view, and the parts of the window that cover each other.
std::string TextsCut(QWidget& window)
{
    QStringList cut;
    const std::vector<const QWidget*> parts = ShownParts(window);
    // Each pair is compared once. Positions are mapped to the window because the parts may have
    // different parents. Parts that merely touch do not intersect: one at x 0 with width 100 ends
    // at pixel 99, and its neighbour may start at 100.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            if (QRect(parts[i]->mapTo(&window, QPoint()), parts[i]->size())
                    .intersects(QRect(parts[j]->mapTo(&window, QPoint()), parts[j]->size())))
                cut << NameOf(parts[i]) + QStringLiteral(" covers ") + NameOf(parts[j]);
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // A wrapped label has no single right size: its height follows from the width it was
        // given, so the height is asked for that width and only the minimum width is demanded. An
        // unwrapped label needs its full size hint.
        const QSize needed = label->wordWrap()
                                 ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                                 : label->sizeHint();
        if (needed.width() > label->width() || needed.height() > label->height()) cut << label->text();
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->sizeHint().width() > button->width()) cut << button->text();
    for (const QComboBox* box : window.findChildren<QComboBox*>())
        if (box->isVisible() && box->sizeHint().width() > box->width()) cut << box->currentText();
    // The hint of column 0 is that of the widest item, compared with the viewport and not the
    // widget, since a frame or a scroll bar takes room from the items.
    for (const QListWidget* list : window.findChildren<QListWidget*>())
        if (list->isVisible() && list->sizeHintForColumn(0) > list->viewport()->width())
            cut << list->objectName() + QStringLiteral(": items wider than the list");
    for (const QTableWidget* table : window.findChildren<QTableWidget*>()) {
        if (!table->isVisible()) continue;
        // The cast is needed to compile: QTableView declares sizeHintForColumn protected, while it
        // is public in QAbstractItemView. The call is virtual, so the table's own version still
        // runs.
        for (int c = 0; c < table->columnCount(); ++c)
            if (static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c) > table->columnWidth(c))
                cut << table->objectName() + QStringLiteral(": ") + table->horizontalHeaderItem(c)->text();
        // The header's length is the sum of its sections. When it exceeds the viewport the last
        // columns can be reached only by scrolling, even if each of them is wide enough for its
        // texts.
        if (table->horizontalHeader()->length() > table->viewport()->width())
            cut << table->objectName() + QStringLiteral(": columns beyond the view");
    }
    return cut.join(QStringLiteral("; ")).toStdString();
}

// The window's editable fields, top to bottom and left to right, as the eye reads them.
std::vector<QWidget*> FieldsAsRead(QWidget& window)
{
    std::vector<QWidget*> fields;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // The Tab focus policy is tested so that a field the keyboard passes over is not expected
        // to take the first input.
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        auto* line = qobject_cast<QLineEdit*>(w);
        // The editor inside a combo box or spin box is skipped because its owner is collected
        // instead; taking both would list one field twice.
        const bool inner =
            qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        if ((line && !line->isReadOnly() && !inner) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            fields.push_back(w);
    }
    // Orders by the top edge first and by the left edge only when the tops are equal, so a field
    // at y 40, x 200 comes before one at y 41, x 10. Both positions are taken relative to the
    // window, as the fields may sit in different containers.
    std::stable_sort(fields.begin(), fields.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(&window, QPoint()), pb = b->mapTo(&window, QPoint());
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    return fields;
}

// A window with fields opens with the first of them focused, so that what the user types
// first goes there.
void ExpectFirstFieldFocused(QWidget& window)
{
    const std::vector<QWidget*> fields = FieldsAsRead(window);
    // A window without editable fields, such as one with only lists and buttons, has nothing to
    // focus and passes.
    if (fields.empty()) return;
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, fields.front()) << window.windowTitle().toStdString() << ": focused "
                                       << (focused ? focused->objectName().toStdString() : std::string("nothing"))
                                       << " instead of " << fields.front()->objectName().toStdString();
}

// The result is a logical column, which stays the same when the user moves columns. It is -1 for
// an unknown caption; an index made from that is invalid and its data empty.
int ColumnCaptioned(const QAbstractItemModel& m, const QString& caption)
{
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

// Blocks for at most a minute and returns what the tool printed, read as UTF-8. The exit code is
// not looked at, so a caller has to judge by the output.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test starts with user 1001 logged in and the module open on a demo database. A test that
// needs another user ends that host and starts its own; the shell pointer then has to be set again
// too.
class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSettings outlives a test and even the process, so a width or sort order kept by an
        // earlier test would change what this one sees. Both groups are cleared before the host
        // starts and reads them.
        QSettings().remove(QStringLiteral("lists"));  // each test starts from the designed layouts
        QSettings().remove(QStringLiteral("shell"));
        Start(demo.Options());
    }
    void TearDown() override
    {
        // Tests here expect no message box, so one that came up fails the test with its text. The
        // boxes belong to the current host's driver, which is why a program that failed to start
        // or was reset is skipped.
        if (program)
            for (const ShownBox& b : program->Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;
    }
    void Start(const HostOptions& options)
    {
        // The assignment builds the new host before it destroys an old one, so whoever starts a
        // second host resets the first beforehand, as Restart does.
        program = std::make_unique<HostProgram>(options);
        shell = &LogInAndOpenModule(*program, QStringLiteral("1001"));
    }
    // The host ends and starts again on the same database.
    void Restart()
    {
        // Cleared before the host ends, so that no pointer to one of its windows is left over.
        // Pointers a test took from the old shell, such as lists and headers, must be fetched
        // again after a restart.
        shell = nullptr;
        program.reset();
        HostOptions again = demo.Options();
        again.Demo = false;
        Start(again);
    }
    void ChooseTab(const QString& caption)
    {
        auto* pages = shell->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        // The page is found by caption and not by position. A caption that no page has leaves the
        // current tab in front; the events are then processed so that the change has taken effect
        // before the caller looks at the page.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption) pages->setCurrentIndex(i);
        QApplication::processEvents();
    }
    QTreeView* List(const char* name) { return shell->findChild<QTreeView*>(QString::fromLatin1(name)); }
    void Click(QTreeView& view, const QModelIndex& index)
    {
        // An index outside the view has a rectangle outside the viewport, and a click there would
        // miss the row, so the view is scrolled before the rectangle is asked for.
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }
    void DoubleClick(QTreeView& view, const QModelIndex& index)
    {
        // The plain click goes first because it scrolls the row into view and makes it current
        // before the double click arrives.
        Click(view, index);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }
    // The first bill of the tree of a bill tab (the first institution on tab 1).
    void FocusFirstBill(QTreeView& tree)
    {
        // A first node with children gives its first child, one without is clicked itself. The
        // ASSERT ends only this helper and not the calling test, though the test is still marked
        // as failed.
        const QModelIndex top = tree.model()->index(0, 0);
        ASSERT_TRUE(top.isValid());
        Click(tree, tree.model()->rowCount(top) > 0 ? tree.model()->index(0, 0, top) : top);
    }
    // Takes the first cell of the first row, so a query that can return several rows needs an
    // order by for a definite answer.
    std::string Scalar(const std::string& sql) { return program->Db().Query(sql).Cell(0, 0).AsString(); }

    // Runs `inside` in the modal window that `open` opens, then presses Esc there; the window
    // must be inside the screen and gone afterwards.
    void InDialog(const QString& title, const std::function<void()>& open, const std::function<void(QWidget&)>& inside)
    {
        // Stays empty when no modal window opens, so the comparison with the title at the end
        // fails then as well.
        QString shown;
        bool closedByEsc = true;
        // Null when the dialog is opened from the main window. For a nested one it is the outer
        // dialog, which must be the active modal again at the end; this lets InDialog be called
        // from within its own `inside`.
        QWidget* const over = QApplication::activeModalWidget();  // a dialog opened from another
        // Registered before `open` runs, because `open` does not return until the modal window has
        // closed; all that happens in the dialog happens in this callback.
        WhenModalOpens([&](QWidget* dialog) {
            shown = dialog->windowTitle();
            ExpectInsideTheScreen(*dialog, qPrintable(shown));
            ExpectFirstFieldFocused(*dialog);
            inside(*dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The modal loop ends once this returns; a dialog still open a moment later ignored Esc.
            QTimer::singleShot(300, dialog, [&closedByEsc, dialog] {
                // A dialog that is no longer visible has obeyed Esc. The dialog is also the
                // timer's context object, so if it has been destroyed by then this function is not
                // called at all.
                if (!dialog->isVisible()) return;
                closedByEsc = false;
                // Ends the modal loop by force, so that a dialog that ignores Esc gives a failed
                // expectation and not a test that hangs.
                dialog->close();
            });
        });
        open();
        EXPECT_EQ(shown, title);
        EXPECT_TRUE(closedByEsc) << "Esc closes " << title.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), over);
    }

    // Declared before the program because members are destroyed in reverse order: the host goes
    // first and the database it works on after it.
    DemoDatabase demo;
    std::unique_ptr<HostProgram> program;
    Shell* shell = nullptr;
};

TEST_F(Screens, EveryTabFitsTheScreenAndNoCardNumberDateOrAmountIsCut)
{
    ExpectInsideTheScreen(*shell, "the main window");
    // A null Tree means that the list is filled without choosing a bill first, and a null Picture
    // that no screenshot is taken.
    const struct {
        const char* Tab;
        const char* Tree;
        const char* List;
        const char* Picture;
    } tabs[] = {
        {"未制单病人查询", "dxTLDjOrgInfo", "dxTLBxDjDetail", nullptr},
        {"报销制单", nullptr, "dxTLUp", "screen1366-tab2-bill-making.png"},
        {"上报制单", "dxTLUpOrgInfo", "dxTLUpBill", nullptr},
        {"退单制单", "dxTLBackOrg", "dxTLBackBill", nullptr},
        {"历史制单查询", "dxTLOldOrg", "dxTLOldBill", "screen1366-tab5-history.png"},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.Tab);
        ChooseTab(QString::fromUtf8(t.Tab));
        if (t.Tree) FocusFirstBill(*List(t.Tree));
        QTreeView* list = List(t.List);
        ASSERT_TRUE(list);
        // An empty list would pass the next check without a single cell having been painted, so
        // rows are demanded first.
        EXPECT_GT(list->model()->rowCount(), 0);
        EXPECT_EQ(KeyValuesCut(*list), "");
        // The check for cut values leaves the list scrolled to its last cell; the picture should
        // show it from the start.
        list->scrollTo(list->model()->index(0, 0));
        if (t.Picture) SavePicture(*shell, QString::fromLatin1(t.Picture));
    }
}

TEST_F(Screens, TheReviewWindowFitsTheScreenAndNoCardNumberDateOrAmountIsCut)
{
    // SetUp has logged in user 1001, who is replaced here by 2001 on the same database. Restart
    // cannot be used, as it always logs in 1001.
    shell = nullptr;
    program.reset();
    HostOptions again = demo.Options();
    again.Demo = false;
    program = std::make_unique<HostProgram>(again);
    const auto user = LogInThroughDialog(*program, QStringLiteral("2001"), QStringLiteral("demo2001"));
    ASSERT_TRUE(user);
    shell = &program->StartShell(*user);
    OpenFunction(*shell, QStringLiteral("参合住院报销审核"));
    QApplication::processEvents();
    ExpectInsideTheScreen(*shell, "the review window");
    FocusFirstBill(*List("dxTLCheckOrg"));
    for (const char* name : {"dxTLCheckBill", "dxTLCheckFee"}) {
        SCOPED_TRACE(name);
        QTreeView* list = List(name);
        ASSERT_TRUE(list);
        // The fee list is looked at only after a bill has been clicked in the list before it, so
        // the order of the two names matters. The string_view is there because comparing two char
        // pointers would compare addresses.
        if (std::string_view(name) == "dxTLCheckFee")
            Click(*List("dxTLCheckBill"), List("dxTLCheckBill")->model()->index(0, 0));
        EXPECT_GT(list->model()->rowCount(), 0);
        EXPECT_EQ(KeyValuesCut(*list), "");
    }
}

TEST_F(Screens, ALongReturnReasonBesideTheTotalsShowsWholeInItsTip)
{
    const std::string reason = "出院小结缺少主治医师签字请补齐后再报。";
    // Written straight to the database before the tab is opened and a bill chosen, so that the
    // page reads the long reason when it shows that bill.
    program->Db().Exec(" update o_CbZyZdbEvent set Reason='" + reason + "' where ToStatus='9' ");
    ChooseTab(QStringLiteral("退单制单"));
    FocusFirstBill(*List("dxTLBackOrg"));
    auto* label = shell->findChild<QWidget*>(QStringLiteral("LbBackReason"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->toolTip(), QStringLiteral("退单原因：") + QString::fromStdString(reason));
}

TEST_F(Screens, ThePrintPreviewOpensInsideTheScreenWithRoomForItsTitleBar)
{
    QTreeView* up = List("dxTLUp");
    Click(*up, up->model()->index(0, 10));
    QRect shown;
    // The handler stands in for a user at the preview: it shows the window, measures it and closes
    // it again, so the click on the button below can return.
    program->Driver().HandleReportsWith([&](report::ReportPreview& preview) {
        preview.show();
        QApplication::processEvents();
        // Read while the preview is still open and after the events have run, when the window has
        // its final place.
        shown = preview.frameGeometry();
        preview.close();
    });
    QTest::mouseClick(shell->findChild<QPushButton*>(QStringLiteral("btnOutFee")), Qt::LeftButton);
    // The handler refers to a local variable of this test, so it is removed as soon as the click
    // is done.
    program->Driver().HandleReportsWith({});
    // A default QRect is null, so this catches a click that never led to a preview; the checks
    // after it would mean nothing then.
    ASSERT_FALSE(shown.isNull()) << "no preview";
    EXPECT_TRUE(Screen().contains(shown)) << shown.y() << "+" << shown.height();
    EXPECT_GE(shown.top() - Screen().top(), 24) << "a title bar above it stays on the screen";
}

TEST_F(Screens, TheDeskWindowsFitTheScreenAndNoCardNumberDateOrAmountIsCut)
{
    shell = nullptr;
    program.reset();
    HostOptions again = demo.Options();
    again.Demo = false;
    program = std::make_unique<HostProgram>(again);
    const auto user = LogInThroughDialog(*program, QStringLiteral("3001"), QStringLiteral("demo3001"));
    ASSERT_TRUE(user);
    shell = &program->StartShell(*user);
    OpenFunction(*shell, QStringLiteral("参合住院登记结算"));
    QApplication::processEvents();
    ExpectInsideTheScreen(*shell, "the desk window");
    QTreeView* inHospital = List("dxTLInHosp");
    ASSERT_TRUE(inHospital);
    EXPECT_GT(inHospital->model()->rowCount(), 0);
    EXPECT_EQ(KeyValuesCut(*inHospital), "");
    SavePicture(*shell, QStringLiteral("screen1366-desk-in-hospital.png"));
    // On these tabs only the window's fit is checked again; the search for cut values above covers
    // the in-hospital list alone.
    for (const char* tab : {"入院登记", "费用录入", "出院结算", "出院未结算", "今日结算"}) {
        SCOPED_TRACE(tab);
        ChooseTab(QString::fromUtf8(tab));
        ExpectInsideTheScreen(*shell, tab);
    }
}

TEST_F(Screens, AHeaderClickSortsNamesByPinyinAndTheNextStartKeepsThatOrder)
{
    QTreeView* list = List("dxTLUp");
    const int name = ColumnCaptioned(*list->model(), QStringLiteral("患者姓名"));
    ASSERT_TRUE(list->header()->sectionsClickable());
    // The column has to be in view before its header can be clicked. sectionViewportPosition
    // already takes the scrolling into account, so the point lies five pixels inside the section.
    list->scrollTo(list->model()->index(0, name));
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(name) + 5, list->header()->height() / 2));

    // Looks the list up on each call and does not use `list`, because it is called again after
    // Restart, when that pointer belongs to a window that is gone.
    const auto names = [&] {
        QStringList shown;
        for (int r = 0; r < List("dxTLUp")->model()->rowCount(); ++r)
            shown << List("dxTLUp")->model()->index(r, name).data().toString();
        return shown;
    };
    const QStringList sorted = names();
    EXPECT_GE(list->header()->sectionSize(name), list->header()->sectionSizeHint(name))
        << "room for the arrow beside 患者姓名";
    QCollator pinyin{QLocale(QLocale::Chinese, QLocale::China)};
    // Compares neighbours only, which is enough for the whole order; equal names are allowed to
    // follow each other.
    for (int r = 1; r < sorted.size(); ++r)
        EXPECT_LE(pinyin.compare(sorted[r - 1], sorted[r]), 0)
            << sorted[r - 1].toStdString() << " before " << sorted[r].toStdString();
    // Guards the test data: if both orders agreed, the check above could not tell pinyin from a
    // plain sort. 陈 (chen) goes before 王 (wang) by pinyin, for example, although its code point
    // U+9648 is higher than U+738B.
    QStringList byCodePoint = sorted;
    byCodePoint.sort();
    EXPECT_NE(sorted, byCodePoint) << "the demo's names tell pinyin from code points";

    Restart();
    // No header is clicked after the restart, so the order and the arrow can come only from what
    // the first run kept.
    EXPECT_EQ(names(), sorted);
    EXPECT_TRUE(List("dxTLUp")->header()->isSortIndicatorShown());
    EXPECT_EQ(List("dxTLUp")->header()->sortIndicatorSection(), name);
}

TEST_F(Screens, ABillNodesTipNamesItsNumberDateStatusAndSums)
{
    ChooseTab(QStringLiteral("上报制单"));
    QTreeView* tree = List("dxTLUpOrgInfo");
    const QModelIndex series = tree->model()->index(0, 0);
    ASSERT_GT(tree->model()->rowCount(series), 0);
    const QModelIndex bill = tree->model()->index(0, 0, series);
    // Shared by both queries so that they read the same bill: the highest number of institution
    // 320101 with status 1. The first node under the first series is expected to be that one, so
    // this also fixes the newest-first order.
    const std::string latest = " from o_CbZyZdb where BillCode='320101' and CheckStatus='1' order by BillNo desc";
    const std::string billNo = Scalar(" select BillNo" + latest);
    const QString tip = bill.data(Qt::ToolTipRole).toString();
    // Style 126 is the ISO form, of which ten characters keep just the date, as in 2024-03-05.
    EXPECT_EQ(bill.data().toString().toStdString(), Scalar(" select convert(varchar(10),WriteDate,126)" + latest))
        << "the node's text stays the date";
    EXPECT_TRUE(tip.startsWith(QStringLiteral("单据号 %1\n填表日期 ").arg(QString::fromStdString(billNo))))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("状态 制单"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("总费用 ")) && tip.contains(QStringLiteral("可报销费用 ")))
        << tip.toStdString();
}

TEST_F(Screens, TotalsAreReadOnlyButNotGreyed)
{
    for (const char* name : {"edtUpNum", "dxCEUpTotal", "dxCEUpCanFee", "dxCEOldTotal"}) {
        auto* total = shell->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(total) << name;
        // Read-only and enabled together are the point: a disabled field would be drawn in the
        // grey of the palette's disabled group, which the next check compares against the active
        // text colour.
        EXPECT_TRUE(total->isEnabled() && total->isReadOnly()) << name;
        EXPECT_EQ(total->palette().color(QPalette::Text),
                  QApplication::palette().color(QPalette::Active, QPalette::Text))
            << name;
        // Without focus the totals are passed over by Tab and by clicks, so the keyboard goes from
        // one editable field to the next.
        EXPECT_EQ(total->focusPolicy(), Qt::NoFocus) << name;
    }
}

TEST_F(Screens, BothDetailDialogsAndTheOthersFitTheScreenShowTheirItemsWholeAndCloseWithEsc)
{
    QTreeView* up = List("dxTLUp");
    InDialog(
        QStringLiteral("明细信息"), [&] { DoubleClick(*up, up->model()->index(0, 10)); },
        [](QWidget& dialog) {
            auto* items = dialog.findChild<QTreeView*>(QStringLiteral("dxTLFeeInfo"));
            ASSERT_TRUE(items);
            EXPECT_GT(items->model()->rowCount(), 0);
            EXPECT_EQ(KeyValuesCut(*items), "");
            EXPECT_EQ(KeyValuesCut(*dialog.findChild<QTreeView*>(QStringLiteral("dxTLFeeType"))), "");
            EXPECT_TRUE(items->header()->sectionsMovable()) << "the detail's grids are resizable and movable";
            items->scrollTo(items->model()->index(0, 0));
            SavePicture(dialog, QStringLiteral("screen1366-dialog-detail.png"));
        });
    // A plain click leaves a row current before the button is pressed. The empty callback after it
    // is enough, as InDialog itself checks the title, the fit, the first focus and Esc.
    Click(*up, up->model()->index(0, 10));
    InDialog(
        QStringLiteral("打印费用清单"),
        [&] { QTest::mouseClick(shell->findChild<QPushButton*>(QStringLiteral("btnFeeInfo")), Qt::LeftButton); },
        [](QWidget&) {});

    ChooseTab(QStringLiteral("上报制单"));
    FocusFirstBill(*List("dxTLUpOrgInfo"));
    // The list in this dialog has the same object name as the one on the bill-making tab, so it
    // must be looked up in the dialog; a search from the shell could find the other.
    InDialog(
        QStringLiteral("添加制单"),
        [&] { QTest::mouseClick(shell->findChild<QPushButton*>(QStringLiteral("btnUpAdd")), Qt::LeftButton); },
        [](QWidget& dialog) { EXPECT_EQ(KeyValuesCut(*dialog.findChild<QTreeView*>(QStringLiteral("dxTLUp"))), ""); });

    ChooseTab(QStringLiteral("历史制单查询"));
    FocusFirstBill(*List("dxTLOldOrg"));
    QTreeView* old = List("dxTLOldBill");
    InDialog(
        QStringLiteral("历史明细"), [&] { DoubleClick(*old, old->model()->index(0, 10)); },
        [](QWidget& dialog) {
            auto* items = dialog.findChild<QTreeView*>(QStringLiteral("dxTLFeeInfo"));
            EXPECT_LE(items->header()->length(), items->width())
                << "the review's columns are in view, not beyond a scroll";
            EXPECT_EQ(KeyValuesCut(*items), "");
            items->scrollTo(items->model()->index(0, 0));
            SavePicture(dialog, QStringLiteral("screen1366-dialog-history-detail.png"));
        });
}

TEST_F(Screens, AWidenedColumnAndTheWindowsPlaceAreKeptForTheNextStart)
{
    QHeaderView* header = List("dxTLUp")->header();
    const int card = ColumnCaptioned(*List("dxTLUp")->model(), QStringLiteral("合作医疗证号"));
    const int illName = ColumnCaptioned(*List("dxTLUp")->model(), QStringLiteral("疾病名称"));
    // Wider than the width the column has now, so a list that merely fitted its columns afresh at
    // the next start would not reach this value.
    const int widened = header->sectionSize(illName) + 57;
    header->resizeSection(illName, widened);  // what the user's drag of the header's edge ends in
    const int cardWidth = header->sectionSize(card);
    // The left and top edges move in by 10 and the right and bottom ones by 20, so the window gets
    // 30 pixels narrower and lower: 1000×700 would become 970×670.
    shell->setGeometry(shell->geometry().adjusted(10, 10, -20, -20));
    // Read back and not calculated, since a minimum size may keep the window from taking exactly
    // the size it was given.
    const QRect place = shell->geometry();

    Restart();

    // The header from before belonged to the ended host; only the column numbers and widths taken
    // from it are still usable.
    header = List("dxTLUp")->header();
    EXPECT_EQ(header->sectionSize(illName), widened);
    EXPECT_EQ(header->sectionSize(card), cardWidth) << "and the others as they were fitted";
    EXPECT_EQ(shell->geometry(), place);
}

TEST_F(Screens, AWidenedColumnOfTheFixedBandWidensTheBand)
{
    QTreeView* list = List("dxTLUp");
    auto* fixed = list->findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
    ASSERT_TRUE(fixed);
    const int sex = ColumnCaptioned(*list->model(), QStringLiteral("性别"));
    const int age = ColumnCaptioned(*list->model(), QStringLiteral("年龄"));
    const int before = fixed->width();
    // The resize is done on the band's own header. The band must then grow by the same 30 pixels,
    // and the list's column must follow, or the two views would no longer line up.
    fixed->header()->resizeSection(sex, fixed->header()->sectionSize(sex) + 30);
    EXPECT_EQ(fixed->width(), before + 30);
    EXPECT_EQ(list->header()->sectionSize(sex), fixed->header()->sectionSize(sex));
    EXPECT_FALSE(fixed->isColumnHidden(age));
    // The column's left edge must not lie left of the band, and its right edge not beyond the
    // band's width; together they show that widening one column did not push the next one out.
    EXPECT_GE(fixed->header()->sectionViewportPosition(age) + fixed->header()->sectionSize(age), 0);
    EXPECT_LE(fixed->header()->sectionViewportPosition(age) + fixed->header()->sectionSize(age), fixed->width())
        << "年龄 stays whole inside the band";
}

TEST_F(Screens, CtrlFWithACardNumberLeavesExactlyItsRowsWithoutAStatement)
{
    QTreeView* list = List("dxTLUp");
    const QAbstractItemModel& m = *list->model();
    const int cardColumn = ColumnCaptioned(m, QStringLiteral("合作医疗证号"));
    const QString card = m.index(m.rowCount() - 1, cardColumn).data().toString();
    // Worked out from the model before anything is typed. It is a set of rows because one card may
    // have several stays, and all of them should remain.
    std::set<int> itsRows;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.index(r, cardColumn).data().toString() == card) itsRows.insert(r);

    list->setFocus();
    // The key goes to the list, which has the focus, and the find field is then a child of the
    // list, named after it with ".find" added.
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    auto* find = list->findChild<QLineEdit*>(QStringLiteral("dxTLUp.find"));
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    QTest::keyClicks(find, card);

    std::set<int> shown;
    // Finding hides rows in the view only. The model keeps all of them, so row numbers stay
    // comparable with the set taken before and rowCount remains the total.
    for (int r = 0; r < m.rowCount(); ++r)
        if (!list->isRowHidden(r, {})) shown.insert(r);
    EXPECT_EQ(shown, itsRows);
    auto* fixed = list->findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
    // The band is a second view on the same rows; if it hid others than the list, the names in it
    // would stand beside the wrong stays.
    for (int r = 0; r < m.rowCount(); ++r) EXPECT_EQ(fixed->isRowHidden(r, {}), list->isRowHidden(r, {})) << r;
    auto* count = list->findChild<QLabel*>(QStringLiteral("dxTLUp.findCount"));
    ASSERT_TRUE(count);
    EXPECT_TRUE(count->isVisible());
    // With 2 matching rows out of 12 the text is "显示 2 / 共 12".
    EXPECT_EQ(count->text(), QStringLiteral("显示 %1 / 共 %2").arg(itsRows.size()).arg(m.rowCount()));
    EXPECT_FALSE(count->geometry().intersects(find->geometry()));
    EXPECT_GE(count->width(), count->sizeHint().width()) << "the count is not cut";

    // Esc goes to the find field here, and closing it must also undo the filter, or rows would
    // stay hidden with nothing on the screen to say so.
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_FALSE(count->isVisible());
    for (int r = 0; r < m.rowCount(); ++r) EXPECT_FALSE(list->isRowHidden(r, {})) << r;
}

TEST_F(Screens, TheBillMakingListExportsEveryRowWithItsAmountsAsNumbers)
{
    QTreeView* list = List("dxTLUp");
    // The cast relies on the list's model being a TreeListModel, which gives access to the stored
    // texts. The amounts are compared with these and not with what the view displays.
    const auto& model = static_cast<const peers::TreeListModel&>(*list->model());
    const int rows = model.rowCount();
    const int total = ColumnCaptioned(model, QStringLiteral("总费用"));
    ASSERT_GT(rows, 0);
    QTemporaryDir folder;
    const QString xlsx = folder.filePath(QStringLiteral("报销制单.xlsx")),
                  csv = folder.filePath(QStringLiteral("报销制单.csv"));
    // The two calls differ only in the file's ending, which decides the format.
    peers::ExportList(model.List(), *list, xlsx);
    peers::ExportList(model.List(), *list, csv);

    // The spreadsheet: the captions, then a row per stay whose 总费用 is a number, as the list holds it.
    const QString sheet =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    // One row more than the list has, for the captions. The blank after "<row" keeps other tags
    // that begin alike out of the count.
    EXPECT_EQ(sheet.count(QStringLiteral("<row ")), rows + 1);
    int shownColumn = 0;
    // The sheet has the columns in the order on the screen, without those that are hidden or have
    // no width. So the position of 总费用 is the number of visible columns to its left: at visual
    // index 5 with one of the five before it hidden, it is 4.
    for (int visual = 0; visual < list->header()->visualIndex(total); ++visual) {
        const int c = list->header()->logicalIndex(visual);
        if (!list->isColumnHidden(c) && list->header()->sectionSize(c) > 0) ++shownColumn;
    }
    // Index 4 gives the letter E. One letter is enough up to index 25, which is Z; a list with
    // more visible columns before this one would need two.
    const QString letter(QChar(u'A' + shownColumn));
    for (int r = 0; r < rows; ++r) {
        // Sheet rows count from 1 and the first holds the captions, so the list's row 0 is sheet
        // row 2, as in cell E2. The first capture is the cell's remaining attributes, the second
        // its value.
        const QRegularExpression cell(QStringLiteral("<c r=\"%1%2\"([^>]*)><v>([^<]*)</v>").arg(letter).arg(r + 2));
        const auto match = cell.match(sheet);
        ASSERT_TRUE(match.hasMatch()) << "row " << r;
        // In a worksheet a cell without a type attribute is a number; a text carries one, such as
        // t="s", and a spreadsheet would not add it up.
        EXPECT_FALSE(match.captured(1).contains(QStringLiteral("t=\""))) << "a number, not a text: " << r;
        // Compared as numbers and not as texts, since 1200.50 may be written as 1200.5 in the
        // sheet; the stored text is trimmed before it is converted.
        EXPECT_DOUBLE_EQ(match.captured(2).toDouble(),
                         QString::fromStdString(model.List().Items(r)->Strings(total)).trimmed().toDouble());
    }

    // The CSV: UTF-8 with its mark, the captions and a line per stay.
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the UTF-8 mark, which would otherwise stick to the first caption.
    // The line break after the last row leaves an empty part, which is dropped.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), rows + 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("合作医疗证号")));
    EXPECT_TRUE(
        lines[1].contains(model.index(0, ColumnCaptioned(model, QStringLiteral("合作医疗证号"))).data().toString()));
}

TEST_F(Screens, ExportProposesTheTabsCaptionAndTheDayInTheDocumentsOrElseTheHomeFolder)
{
    ChooseTab(QStringLiteral("历史制单查询"));
    QTreeView* list = List("dxTLOldBill");
    QTemporaryDir home;
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end; later tests would otherwise work in a deleted folder.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Opens the header's menu, chooses the export and returns the path that the file dialog
    // proposes. It runs twice, without and with a Documents folder, so the folder must be
    // determined anew at each export.
    const auto proposed = [&] {
        QString shown;
        // Queued before the menu is opened, because the menu runs its own event loop and the code
        // after sendEvent continues only once it has closed. The timer fires inside that loop.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "no header menu";
            // Set up before the action is triggered, for the same reason: the file dialog blocks
            // until it is closed, and this callback is what closes it.
            WhenModalOpens([&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                ASSERT_TRUE(files);
                shown = files->directory().absolutePath() + QLatin1Char('/') +
                        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                // Rejected, so that only the proposal is read and no file is written.
                files->reject();
            });
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("导出列表...")) a->trigger();
            menu->close();
        });
        const QPoint onTheHeader(list->header()->viewport()->width() / 2, list->header()->height() / 2);
        QContextMenuEvent menuKey(QContextMenuEvent::Mouse, onTheHeader,
                                  list->header()->viewport()->mapToGlobal(onTheHeader));
        QApplication::sendEvent(list->header()->viewport(), &menuKey);
        return shown;
    };
    const QString name =
        QStringLiteral("历史制单查询-") + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".xlsx");
    EXPECT_EQ(proposed(), QDir(home.path()).absolutePath() + QLatin1Char('/') + name)
        << "no documents folder: the home folder";
    // Creating the folder is the only change between the two calls, so it alone accounts for the
    // different proposal.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(proposed(), QDir(home.path()).absoluteFilePath(QStringLiteral("Documents")) + QLatin1Char('/') + name);
    qputenv("HOME", realHome);
}

TEST_F(Screens, F5ReloadsTheTabInFrontFromTheSharedDatabase)
{
    QTreeView* list = List("dxTLUp");
    const int rows = list->model()->rowCount();
    const QString card =
        list->model()->index(0, ColumnCaptioned(*list->model(), QStringLiteral("合作医疗证号"))).data().toString();
    // Another clerk bills the stay meanwhile.
    program->Db().Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=9999 where CoopMedCode='" + card.toStdString() +
                       "'");
    EXPECT_EQ(list->model()->rowCount(), rows) << "nothing reloads by itself";

    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);

    // Fewer, and not exactly one fewer, because the update bills every stay with that card number.
    // The loop then makes sure that none of them is left.
    EXPECT_LT(list->model()->rowCount(), rows);
    for (int r = 0; r < list->model()->rowCount(); ++r)
        EXPECT_NE(
            list->model()->index(r, ColumnCaptioned(*list->model(), QStringLiteral("合作医疗证号"))).data().toString(),
            card);
}

TEST_F(Screens, TheAccountDialogsFitTheScreenAndCutNoText)
{
    // Returns a callback for InDialog that looks for cut texts and then takes a picture, or none
    // when the name is null. The name is captured by value, as the callback runs after this
    // function has returned.
    const auto noTextCut = [](const char* picture) {
        return [picture](QWidget& dialog) {
            EXPECT_EQ(TextsCut(dialog), "") << dialog.windowTitle().toStdString();
            if (picture) SavePicture(dialog, QString::fromLatin1(picture));
        };
    };
    InDialog(
        QStringLiteral("修改密码"), [&] { SystemCommand(*shell, "changePassword")->trigger(); },
        noTextCut("screen1366-dialog-change-password.png"));
    InDialog(
        QStringLiteral("用户管理"), [&] { SystemCommand(*shell, "manageUsers")->trigger(); },
        [&](QWidget& admin) {
            noTextCut("screen1366-dialog-user-admin.png")(admin);
            auto* users = admin.findChild<QTableWidget*>(QStringLiteral("users"));
            auto* roles = admin.findChild<QTableWidget*>(QStringLiteral("roles"));
            auto* orgs = admin.findChild<QTableWidget*>(QStringLiteral("orgs"));
            // A row is selected in each table because the commands below work on a selected user,
            // role or institution; the first cell of that row appears in the titles expected of
            // their forms.
            users->selectRow(0);
            roles->selectRow(0);
            orgs->selectRow(0);
            const QString user = users->item(0, 0)->text();
            const QString role = roles->item(0, 0)->text();
            const QString org = orgs->item(0, 0)->text();
            // Command is the object name of the button to press, and Title the whole window title,
            // so a form opened for another row than the selected one fails the comparison.
            const struct {
                const char* Command;
                QString Title;
                const char* Picture;
            } forms[] = {
                {"addUser", QStringLiteral("新增用户"), "screen1366-dialog-add-user.png"},
                {"renameUser", QStringLiteral("修改姓名 - ") + user, "screen1366-dialog-rename-user.png"},
                {"moveUser", QStringLiteral("调整机构 - ") + user, "screen1366-dialog-move-user.png"},
                {"resetPassword", QStringLiteral("重置密码 - ") + user, nullptr},
                {"grantRoles", QStringLiteral("授予角色 - ") + user, nullptr},
                {"addRole", QStringLiteral("新增角色"), "screen1366-dialog-add-role.png"},
                {"setRights", QStringLiteral("修改权限 - ") + role, "screen1366-dialog-role-rights.png"},
                {"grantOrgs", QStringLiteral("授予机构 - ") + role, nullptr},
                {"addOrg", QStringLiteral("新增机构"), "screen1366-dialog-add-org.png"},
                {"setOrgLevel", QStringLiteral("修改级别 - ") + org, "screen1366-dialog-org-level.png"},
            };
            // These calls run inside the callback of the outer InDialog, with the user window
            // still open; each form must leave that window as the active one when it closes.
            for (const auto& f : forms)
                InDialog(
                    f.Title,
                    [&] {
                        QTest::mouseClick(admin.findChild<QPushButton*>(QString::fromLatin1(f.Command)),
                                          Qt::LeftButton);
                    },
                    noTextCut(f.Picture));
            // The red line of a refused entry: its longest message, whole.
            InDialog(
                QStringLiteral("新增用户"),
                [&] { QTest::mouseClick(admin.findChild<QPushButton*>(QStringLiteral("addUser")), Qt::LeftButton); },
                [&](QWidget& form) {
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("userCode")),
                             QStringLiteral("a very long code for one"));
                    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                    // The message has only just been set. The events are processed so that the
                    // form is laid out with the red line in it before the texts are measured.
                    QApplication::processEvents();
                    EXPECT_THAT(form.findChild<QLabel*>(QStringLiteral("message"))->text().toStdString(),
                                ::testing::HasSubstr("不合格"));
                    noTextCut("screen1366-dialog-add-user-refused.png")(form);
                });
        });
}

TEST_F(Screens, TheCompensationRulesDialogAndItsFormsFitTheScreenAndCutNoText)
{
    InDialog(
        QStringLiteral("补偿方案"), [&] { SystemCommand(*shell, "compensationRules")->trigger(); },
        [&](QWidget& rules) {
            EXPECT_EQ(TextsCut(rules), "");
            SavePicture(rules, QStringLiteral("screen1366-dialog-compensation-rules.png"));
            auto* table = rules.findChild<QTableWidget*>(QStringLiteral("rules"));
            ASSERT_GT(table->rowCount(), 0);
            table->selectRow(0);
            // Built from the first two cells of the selected row: with 2024 and 1 the title is
            // "修改补偿方案 - 2024年级别1".
            const QString changed = QStringLiteral("修改补偿方案 - ") + table->item(0, 0)->text() +
                                    QStringLiteral("年级别") + table->item(0, 1)->text();
            InDialog(
                changed,
                [&] { QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("changeRule")), Qt::LeftButton); },
                [&](QWidget& form) {
                    EXPECT_EQ(TextsCut(form), "");
                    SavePicture(form, QStringLiteral("screen1366-dialog-change-rule.png"));
                });
            // The red line of a refused rule, whole.
            InDialog(
                QStringLiteral("新增补偿方案"),
                [&] { QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("addRule")), Qt::LeftButton); },
                [&](QWidget& form) {
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("year")), QStringLiteral("1999"));
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("level")), QStringLiteral("1"));
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("deductible")), QStringLiteral("100"));
                    // The one wrong entry: the ratio is a fraction, so 85 percent is entered as
                    // 0.85 and 85 is refused. The other fields are filled in so that the message
                    // is about this one.
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("ratio")), QStringLiteral("85"));
                    TypeText(form.findChild<QLineEdit*>(QStringLiteral("cap")), QStringLiteral("80000"));
                    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                    QApplication::processEvents();
                    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("message"))->text(),
                              QStringLiteral("补偿比例应在0到1之间（如0.85）。"));
                    EXPECT_EQ(TextsCut(form), "");
                    SavePicture(form, QStringLiteral("screen1366-dialog-add-rule-refused.png"));
                });
        });
}

TEST(FirstAdministratorScreen, TheDialogFitsTheScreenAndCutsNoText)
{
    // Does without the Screens fixture, whose SetUp logs in a user; an empty database has none
    // yet. It is declared before the program, so that it is also destroyed after it.
    EmptyDatabase empty;
    HostProgram program{empty.Options()};
    QString shown;
    WhenModalOpens([&](QWidget* form) {
        shown = form->windowTitle();
        ExpectInsideTheScreen(*form, "the first administrator");
        ExpectFirstFieldFocused(*form);
        EXPECT_EQ(TextsCut(*form), "");
        SavePicture(*form, QStringLiteral("screen1366-dialog-first-administrator.png"));
        // Ends the dialog without an account, which the call below has to report as false. The
        // title is compared afterwards, so a dialog that never opened is noticed too.
        static_cast<QDialog*>(form)->reject();
    });
    EXPECT_FALSE(program.AskFirstAdministrator());
    EXPECT_EQ(shown, QStringLiteral("创建第一个管理员"));
}

TEST(ToolkitTranslations, TheToolkitsOwnDialogsSpeakChinese)
{
    // Must come before the lookups, as translate returns its source text unchanged while no
    // translation is installed; without it the two checks below would fail for a less obvious
    // reason.
    ASSERT_TRUE(InstallToolkitTranslations()) << "install qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // Only asks that the text is translated at all, leaving the exact wording to the toolkit's
    // translators.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
}

}  // namespace
}  // namespace ht
