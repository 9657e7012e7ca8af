/*
 * Draws the list's cells and keeps a footer strip below the rows. StyleAsList gives a view the
 * cell delegate, which paints what the model supplies, adds grid lines and reports cut texts to
 * the one watcher shared by all lists, and a branch style shared by all views. ListView reserves
 * the footer's space as a bottom viewport margin in updateGeometries, and the strip reads the
 * header's sections each time it paints, so it has no column data of its own.
 */
#include "qt/peers/TreeListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include "platform/dxTL.h"
#include "qt/peers/Look.h"

namespace peers {

namespace {

ElisionWatcher& Watcher()
{
    static ElisionWatcher watcher;
    return watcher;
}

// Paints the cell as the model says, with the grid lines of the list. Qt's own selection
// colours are kept out where the module's draw handlers colour the focused row.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(TdxTreeList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        // Only the copy loses these states; without them Qt paints the handler's colours instead
        // of its highlight and focus frame.
        if (HandlerColours(index.column())) opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(p, opt, index);
        if (const ElisionWatcher& watch = CurrentElisionWatcher()) ReportCut(option, index, watch);
        if (!list_.ShowGrid()) return;
        const auto line = ResolveColor(list_.GridLineColor(), option.palette);
        p->save();
        p->setPen(line ? *line : option.palette.color(QPalette::Mid));
        // Each cell draws just its right and bottom edges; its neighbours supply the other two.
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }

private:
    // The text rectangle as Qt's style lays the cell out, inside its text margins.
    void ReportCut(const QStyleOptionViewItem& option, const QModelIndex& index, const ElisionWatcher& watch) const
    {
        QStyleOptionViewItem opt(option);
        // The option handed to paint has no text yet; this fills in text, font and features from
        // the model.
        initStyleOption(&opt, index);
        if (opt.text.isEmpty()) return;
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The same margin is taken from both sides. With a frame margin of 2 it is 3, so a 100
        // pixel text rectangle leaves 94, and a text 95 wide is reported.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect text =
            style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
        if (opt.fontMetrics.horizontalAdvance(opt.text) > text.width()) watch(Qs(list_.Name()), opt.text);
    }
    bool HandlerColours(int column) const
    {
        // A handler on the whole list counts for every column; otherwise the column's own decides,
        // once the column is known to exist.
        return list_.OnCustomDrawCell || (column < list_.ColumnCount() && list_.Columns(column)->OnCustomDrawCell);
    }
    TdxTreeList& list_;
};

// The focused row's colours are the draw handlers' business, also in the tree's branch area.
class BranchStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        // Zero keeps the selection highlight on the items themselves, out of the branch area.
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* SharedBranchStyle()
{
    static QStyle* style = [] {
        auto* s = new BranchStyle;
        // QWidget::setStyle takes no ownership, so the application owns the shared style. It must
        // exist before the first call.
        s->setParent(qApp);
        return s;
    }();
    return style;
}

}  // namespace

// An empty footer row: the rows' height, button face with a dividing line above and one at
// the right edge of each column, following the header's sections as they scroll.
class FooterStrip : public QWidget {
public:
    FooterStrip(QHeaderView& header, QWidget* parent) : QWidget(parent), header_(header) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        for (int i = 0; i < header_.count(); ++i) {
            if (header_.isSectionHidden(i)) continue;
            // The position already allows for scrolling and moved sections. A section at 100 that
            // is 50 wide gets its line at 149, its last pixel.
            const int right = header_.sectionViewportPosition(i) + header_.sectionSize(i) - 1;
            p.drawLine(right, 0, right, height());
        }
    }

private:
    QHeaderView& header_;
};

ListView::ListView(QWidget* parent) : QTreeView(parent), footer_(new FooterStrip(*header(), this))
{
    footer_->hide();
    QObject::connect(this, &QObject::objectNameChanged, footer_,
                     [this](const QString& name) { footer_->setObjectName(name + QStringLiteral(".footer")); });
    // The strip is not scrolled with the rows, so it repaints whenever the header's sections shift
    // or change width.
    const auto repaint = [this] { footer_->update(); };
    QObject::connect(header(), &QHeaderView::sectionResized, footer_, repaint);
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaint);
}

void ListView::SetFooterShown(bool shown)
{
    footer_->setVisible(shown);
    // This must follow setVisible, since the margin depends on whether the strip is shown.
    updateGeometries();
}

void ListView::updateGeometries()
{
    QTreeView::updateGeometries();
    // isVisibleTo ignores whether the view itself is on screen yet, so the space is reserved
    // before the first show.
    const int footer = footer_->isVisibleTo(this) ? FooterHeight() : 0;
    const QMargins margins = viewportMargins();
    // Setting the margin leads back into this method; the comparison ends that, because the second
    // pass finds the margin already right.
    if (margins.bottom() != footer) setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    // Read after the margin is set, so the strip starts directly below the shortened viewport:
    // rows ending at 199 put it at 200.
    const QRect rows = viewport()->geometry();
    footer_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
}

int ListView::FooterHeight() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    // Any single line of text would do; an empty one might measure lower than a real row.
    option.text = QStringLiteral("0");
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
}

void StyleAsList(QTreeView& view, TdxTreeList& list)
{
    view.setUniformRowHeights(true);
    // A row-select list selects and shows the focus on whole rows, another the focused cell.
    view.setSelectionBehavior(list.RowSelect() ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setAllColumnsShowFocus(list.RowSelect());
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not own its delegate through this call, so the parent given here deletes it.
    // The delegate keeps a reference to the list, which must outlive its painting.
    view.setItemDelegate(new CellDelegate(list, &view));
    view.setStyle(SharedBranchStyle());
    view.header()->setStretchLastSection(false);
    view.header()->setSectionsMovable(list.ColumnMoving());
    view.header()->setMinimumSectionSize(4);
    view.header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

// The new watcher replaces the previous one for all lists.
void SetElisionWatcher(ElisionWatcher watcher) { Watcher() = std::move(watcher); }
const ElisionWatcher& CurrentElisionWatcher() { return Watcher(); }

}  // namespace peers
