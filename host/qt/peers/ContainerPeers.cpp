// Forms, panels with bevels, splitters, page controls and their tab sheets.
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "qt/peers/Look.h"
#include "qt/peers/PeerFactory.h"

namespace peers {

namespace {

// The form's widget: a window of its own until the host embeds it in the shell.
class FormPeer : public ControlPeer {
public:
    FormPeer(TCustomForm& form, QWidget* parent) : ControlPeer(form, new QWidget(parent)), form_(form)
    {
        const TRect client = form.ClientRect();
        // The form's model sets the first size; from then on Resized carries the widget's size
        // back to the model.
        Widget()->resize(client.Width, client.Height);
        OnEvent(Widget(), QEvent::Resize, [this](QEvent* e) { return Resized(static_cast<QResizeEvent*>(e)); });
        OnEvent(Widget(), QEvent::Close, [this](QEvent* e) { return CloseAsked(e); });
        // Keys that no control took come up to the window (F5 from a list).
        OnEvent(Widget(), QEvent::KeyPress, [this](QEvent* e) {
            const auto* key = static_cast<QKeyEvent*>(e);
            const uint16_t code = VirtualKeyOf(*key);
            // True only for a key that has a code and that the form took, which it shows by
            // bringing the code to 0. Other keys give false.
            return code != 0 && form_.KeyDown(code, ShiftStateOf(*key)) == 0;
        });
        // Esc leaves a dialog as its cancel would, also where no window manager draws a close box.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), Widget());
        // Only a visible modal form closes on Esc. A module's window embedded in the shell is not
        // modal, so there the key does not close it.
        QObject::connect(escape, &QShortcut::activated, Widget(), [this] {
            if (form_.Modal() && form_.Visible()) RunUserAction([this] { form_.Close(); });
        });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption)
            Widget()->setWindowTitle(Qs(form_.Caption()));
        else
            ControlPeer::Push(what);
    }
    bool PlacedByParent() const override { return false; }

private:
    bool Resized(QResizeEvent* e)
    {
        // Only a side that differs is written, so an event that repeats the model's size changes
        // nothing.
        if (e->size().width() != form_.ClientWidth()) form_.SetClientWidth(e->size().width());
        if (e->size().height() != form_.ClientHeight()) form_.SetClientHeight(e->size().height());
        return false;
    }
    // The window's close box asks the form, which hides itself (or ends its modal loop).
    bool CloseAsked(QEvent* e)
    {
        // Qt would hide the widget by itself if the event were accepted. Ignoring it leaves the
        // decision to the form's Close. A form already hidden is not asked again.
        e->ignore();
        if (form_.Visible()) RunUserAction([this] { form_.Close(); });
        return true;
    }

    TCustomForm& form_;
};

// Draws a frame one pixel wide just inside the rectangle. A raised cut is light at the top and
// left and dark at the bottom and right; a lowered one is the reverse. The second pair of lines is
// drawn last, so the top right and bottom left corners take its colour.
void DrawBevel(QPainter& p, QRect r, TBevelCut cut, const QPalette& pal)
{
    if (cut == TBevelCut::bvNone || cut == TBevelCut::bvSpace) return;
    const QColor topLeft = cut == TBevelCut::bvRaised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QColor bottomRight = cut == TBevelCut::bvRaised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Reads bevels, caption and alignment from the panel at every paint and keeps no copy, so a change
// needs only a repaint.
class PanelWidget : public QWidget {
public:
    PanelWidget(TPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect outer = rect();
        DrawBevel(p, outer, panel_.BevelOuter(), palette());
        // 1 for any outer bevel but bvNone, so bvSpace keeps its pixel although nothing is drawn
        // there. In a panel of 100 by 40 the inner frame then measures 98 by 38.
        const int inset = panel_.BevelOuter() != TBevelCut::bvNone;
        DrawBevel(p, outer.adjusted(inset, inset, -inset, -inset), panel_.BevelInner(), palette());
        if (panel_.Caption().empty()) return;
        p.setPen(palette().color(QPalette::WindowText));
        // The caption keeps 3 pixels from the left and right edges and is centred in height.
        p.drawText(outer.adjusted(3, 0, -3, 0), AlignmentOf(panel_.Alignment()) | Qt::AlignVCenter,
                   Qs(panel_.Caption()));
    }

private:
    TPanel& panel_;
};

class PanelPeer : public ControlPeer {
public:
    PanelPeer(TPanel& panel, QWidget* parent) : ControlPeer(panel, new PanelWidget(panel, parent)) {}

protected:
    void Push(TProp what) override
    {
        // A changed bevel can change the room the children have, so they are aligned again before
        // the repaint.
        if (what == TProp::Bevel) AlignChildren(Control());
        if (what == TProp::Caption || what == TProp::Bevel)
            Widget()->update();
        else
            ControlPeer::Push(what);
    }
};

// The sibling that the splitter resizes: the one that ends where the splitter begins.
TControl* SplitNeighbour(const TControl& splitter)
{
    for (TControl* c : splitter.Parent()->Controls()) {
        // A candidate must be visible and aligned to the same side as the splitter.
        if (c == &splitter || !c->Visible() || c->Align() != splitter.Align()) continue;
        const TRect r = c->BoundsRect();
        const TRect s = splitter.BoundsRect();
        // The edges must meet exactly. For a left splitter at 200, a panel from 0 with width 200
        // matches, and one with width 195 does not. On the right and at the bottom the order turns
        // round: a splitter at 600 with width 5 needs a neighbour that begins at 605.
        const bool touches = (splitter.Align() == TAlign::alLeft && r.Left + r.Width == s.Left) ||
                             (splitter.Align() == TAlign::alRight && s.Left + s.Width == r.Left) ||
                             (splitter.Align() == TAlign::alTop && r.Top + r.Height == s.Top) ||
                             (splitter.Align() == TAlign::alBottom && s.Top + s.Height == r.Top);
        if (touches) return c;
    }
    return nullptr;
}

// Resizes the neighbour in the model while the mouse is dragged. The press records the neighbour,
// its size and the mouse position; each move works out the new size from these, and the release
// ends the drag.
class SplitterWidget : public QWidget {
public:
    SplitterWidget(TSplitter& splitter, QWidget* parent) : QWidget(parent), splitter_(splitter) {}

protected:
    bool Horizontal() const { return splitter_.Align() == TAlign::alLeft || splitter_.Align() == TAlign::alRight; }
    void enterEvent(QEnterEvent*) override { setCursor(Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor); }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Looked up at each press, because the layout may have changed since the last drag. With
        // no neighbour the moves do nothing.
        neighbour_ = SplitNeighbour(splitter_);
        // Global coordinates, because the splitter itself moves during the drag and positions
        // relative to it would shift along.
        start_ = e->globalPosition().toPoint();
        startSize_ = neighbour_ ? (Horizontal() ? neighbour_->Width() : neighbour_->Height()) : 0;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!neighbour_ || !(e->buttons() & Qt::LeftButton)) return;
        const QPoint d = e->globalPosition().toPoint() - start_;
        const bool growsForward = splitter_.Align() == TAlign::alLeft || splitter_.Align() == TAlign::alTop;
        // On the right and at the bottom the neighbour grows as the mouse goes back. For a right
        // splitter, 40 pixels to the left give d.x() = -40 and a delta of 40, so a width of 200
        // becomes 240.
        const int delta = (Horizontal() ? d.x() : d.y()) * (growsForward ? 1 : -1);
        // Counted from the size at the press, so moves do not add up. From 200, a delta of -190
        // would leave 10 and gives 30 instead.
        const int size = std::max(kMinSize, startSize_ + delta);
        if (Horizontal())
            neighbour_->SetWidth(size);
        else
            neighbour_->SetHeight(size);
        // Setting the size changes only the neighbour; aligning the parent's children moves the
        // splitter and the other siblings to suit.
        AlignChildren(*splitter_.Parent());
    }
    void mouseReleaseEvent(QMouseEvent*) override { neighbour_ = nullptr; }

private:
    static constexpr int kMinSize = 30;
    TSplitter& splitter_;
    TControl* neighbour_ = nullptr;
    QPoint start_;
    int startSize_ = 0;
};

class TabSheetPeer : public ControlPeer {
public:
    TabSheetPeer(TTabSheet& sheet, QWidget* parent) : ControlPeer(sheet, new QWidget(parent)), sheet_(sheet)
    {
        OnEvent(Widget(), QEvent::Resize, [this](QEvent* e) { return Resized(static_cast<QResizeEvent*>(e)); });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption)
            PushTabText();
        else if (what != TProp::Visible)
            ControlPeer::Push(what);  // the tab widget shows one page at a time
    }
    // QTabWidget lays out its pages itself.
    bool PlacedByParent() const override { return false; }

private:
    QTabWidget* Tabs() const
    {
        // Null while the sheet has no page control or that control has no peer yet.
        auto* pc = sheet_.PageControl();
        auto* peer = pc ? PeerOf(*pc) : nullptr;
        return peer ? static_cast<QTabWidget*>(peer->Widget()) : nullptr;
    }
    void PushTabText()
    {
        // Before the page is in the tab widget indexOf gives -1 and Qt ignores the call;
        // AttachChild later brings the caption along.
        if (QTabWidget* tabs = Tabs()) tabs->setTabText(tabs->indexOf(Widget()), Qs(sheet_.Caption()));
    }
    // Qt sizes the page; every page of the control gets that size in the model.
    bool Resized(QResizeEvent* e)
    {
        TPageControl* pc = sheet_.PageControl();
        // Sizes of a page not on screen are passed over, so they cannot overwrite what
        // SizePagesFromTabs has set.
        if (!pc || !Widget()->isVisible()) return false;
        // Pages behind the current one get the size too, so their controls are already laid out
        // for it when they are opened.
        for (int i = 0; i < pc->PageCount(); ++i) {
            TTabSheet* page = pc->Pages(i);
            if (page->Width() != e->size().width() || page->Height() != e->size().height())
                page->SetBounds(0, 0, e->size().width(), e->size().height());
        }
        return false;
    }

    TTabSheet& sheet_;
};

// Carries the chosen page both ways: a click on a tab reaches the model through Selected, and a
// change in the model reaches the tabs through PushActivePage. It also gives the pages a size
// while the tab widget is not visible.
class PageControlPeer : public ControlPeer {
public:
    PageControlPeer(TPageControl& pc, QWidget* parent) : ControlPeer(pc, new QTabWidget(parent)), pc_(pc)
    {
        QObject::connect(Tabs(), &QTabWidget::currentChanged, Tabs(), [this](int index) { Selected(index); });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::ActivePage)
            PushActivePage();
        else
            ControlPeer::Push(what);
        // Comes after the base class has handled the new bounds. Once the widget is visible, the
        // sheets' own resize events take over.
        if (what == TProp::Bounds && !Tabs()->isVisible()) SizePagesFromTabs();
    }
    void AttachChild(ControlPeer& child) override
    {
        auto* sheet = dynamic_cast<TTabSheet*>(&child.Control());
        // Only tab sheets become tabs, and a page already in the widget is not inserted twice.
        if (!sheet || Tabs()->indexOf(child.Widget()) >= 0) return;
        Tabs()->insertTab(sheet->PageIndex(), child.Widget(), Qs(sheet->Caption()));
    }

private:
    QTabWidget* Tabs() const { return static_cast<QTabWidget*>(Widget()); }
    void PushActivePage()
    {
        // Setting the page that is already in front emits no currentChanged, so a selection that
        // began with a click does not go round again.
        if (ControlPeer* page = pc_.ActivePage() ? PeerOf(*pc_.ActivePage()) : nullptr)
            Tabs()->setCurrentWidget(page->Widget());
    }
    void Selected(int index)
    {
        // Qt reports -1 when the last tab is gone, which selects nothing.
        if (index >= 0 && index < pc_.PageCount()) pc_.SelectPage(pc_.Pages(index));
        Changed(TProp::ActivePage);  // the control may refuse the change
    }
    // Until Qt has laid the tab widget out, the pages get the area below the tabs.
    void SizePagesFromTabs()
    {
        // Takes 4 pixels off each dimension and the tab bar off the height: a control of 400 by
        // 300 with a bar of 24 gives pages of 396 by 272. A control too small for that gives 0,
        // never a negative size.
        const int w = std::max(0, pc_.Width() - 4);
        const int h = std::max(0, pc_.Height() - Tabs()->tabBar()->sizeHint().height() - 4);
        for (int i = 0; i < pc_.PageCount(); ++i) {
            TTabSheet* page = pc_.Pages(i);
            if (page->Width() != w || page->Height() != h) page->SetBounds(0, 0, w, h);
        }
    }

    TPageControl& pc_;
};

}  // namespace

// Chooses the peer by the control's actual type, the first match winning. A class derived from two
// of these types, or from one listed here, takes the branch that comes first. Null means that the
// control is none of these containers.
ControlPeer* MakeContainerPeer(TControl& control, QWidget* parent)
{
    if (auto* form = dynamic_cast<TCustomForm*>(&control)) return new FormPeer(*form, parent);
    if (auto* panel = dynamic_cast<TPanel*>(&control)) return new PanelPeer(*panel, parent);
    // The splitter's widget does all the work itself, so the plain peer is enough.
    if (auto* splitter = dynamic_cast<TSplitter*>(&control))
        return new ControlPeer(*splitter, new SplitterWidget(*splitter, parent));
    if (auto* pc = dynamic_cast<TPageControl*>(&control)) return new PageControlPeer(*pc, parent);
    if (auto* sheet = dynamic_cast<TTabSheet*>(&control)) return new TabSheetPeer(*sheet, parent);
    return nullptr;
}

}  // namespace peers
