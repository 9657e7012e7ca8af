/*
 * Filters the top-level rows of a list by typed text. The shortcut runs Open, which shows the line
 * and its count; each edit runs Apply, which tests the rows of the main view and hides the same
 * ones in every view that views_ returns. Close empties the line, and that edit brings the rows
 * back through Apply.
 */
#include "qt/peers/FindBar.h"

#include <algorithm>

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeView>

#include "qt/peers/ControlPeer.h"

namespace peers {

namespace {

// Whether some cell of the row shows `text` (case ignored).
bool RowShows(const QTreeView& view, int row, const QString& text)
{
    const QAbstractItemModel* model = view.model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // A match in a hidden column would keep a row for no reason the user can see.
        if (view.isColumnHidden(c)) continue;
        if (model->index(row, c).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace

// Both widgets belong to the main view, but their handlers capture this, so the FindBar must stay
// at its address as long as they can fire.
FindBar::FindBar(QTreeView& main, std::function<std::vector<QTreeView*>()> views)
    : main_(main), views_(std::move(views)), line_(new QLineEdit(&main)), count_(new QLabel(&main))
{
    line_->setObjectName(main.objectName() + QStringLiteral(".find"));
    count_->setObjectName(main.objectName() + QStringLiteral(".findCount"));
    count_->setAutoFillBackground(true);
    count_->setMargin(3);
    count_->hide();
    line_->setPlaceholderText(QStringLiteral("查找：证号、姓名……（Esc 关闭）"));
    line_->setClearButtonEnabled(true);
    line_->hide();
    QObject::connect(line_, &QLineEdit::textChanged, line_, [this] { Apply(); });
    auto* open = new QShortcut(QKeySequence::Find, &main, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(open, &QShortcut::activated, line_, [this] { Open(); });
    // Esc in the find line closes it, not the dialog around the list.
    OnEvent(line_, QEvent::ShortcutOverride, [](QEvent* e) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, which the next
        // hook handles, instead of triggering a shortcut.
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) e->accept();
        return false;
    });
    OnEvent(line_, QEvent::KeyPress, [this](QEvent* e) {
        if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
        Close();
        return true;
    });
}

void FindBar::Open()
{
    Place();
    line_->show();
    line_->raise();
    // Runs after show, because Apply places the bar again only when the line is visible; the
    // count's new text may need another width.
    Apply();
    count_->show();
    count_->raise();
    line_->setFocus(Qt::ShortcutFocusReason);
    line_->selectAll();
}

void FindBar::Close()
{
    // Comes first: clearing emits textChanged, and Apply with no text unhides the rows.
    line_->clear();
    line_->hide();
    count_->hide();
    main_.setFocus(Qt::ShortcutFocusReason);
}

// isHidden asks about the line itself, so the bar still counts as open while the window around it
// is not shown.
bool FindBar::IsOpen() const { return !line_->isHidden(); }

void FindBar::Place()
{
    const QRect rows = main_.viewport()->geometry();
    const int width = std::min(rows.width(), 320);
    const int height = line_->sizeHint().height();
    // QRect's right and bottom are the last pixels inside, hence the + 1: with x 0 and width 500,
    // right is 499 and the line starts at 180.
    line_->setGeometry(rows.right() - width + 1, rows.bottom() - height + 1, width, height);
    const int countWidth = count_->sizeHint().width();
    count_->setGeometry(line_->x() - countWidth, line_->y(), countWidth, height);
}

void FindBar::Apply()
{
    // Typing only blanks counts as no text and shows all rows.
    const QString text = line_->text().trimmed();
    const std::vector<QTreeView*> views = views_();
    const int rows = main_.model()->rowCount();
    int shown = 0;
    for (int r = 0; r < rows; ++r) {
        // The main view alone decides, so the views hide the same rows and stay level with each
        // other.
        const bool hidden = !text.isEmpty() && !RowShows(main_, r, text);
        shown += hidden ? 0 : 1;
        for (QTreeView* view : views)
            if (view->isRowHidden(r, {}) != hidden) view->setRowHidden(r, {}, hidden);
    }
    count_->setText(QStringLiteral("显示 %1 / 共 %2").arg(shown).arg(rows));
    if (line_->isVisible()) Place();
}

}  // namespace peers
