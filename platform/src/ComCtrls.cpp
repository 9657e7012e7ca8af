#include "platform/ComCtrls.h"

#include <algorithm>

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* pc)
{
    if (pc == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    // Set before SetActivePage below, which throws for a sheet whose page control is another one.
    pageControl_ = pc;
    if (!pc) return;
    pc->pages_.push_back(this);
    SetParent(pc);
    if (!pc->active_) pc->SetActivePage(this);
    SetVisible(pc->active_ == this);
    pc->Notify(TProp::Children);
}

int TTabSheet::PageIndex() const
{
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {}

TPageControl::~TPageControl()
{
    // Sheets may outlive the control; without this their destructors would call RemovePage on a
    // destroyed object.
    for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const
{
    if (index < 0 || index >= PageCount()) throw EListError("Tab index out of bounds (" + std::to_string(index) + ")");
    return pages_[index];
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page && page->PageControl() != this) throw EComponentError("The tab sheet is not a page of " + Name());
    if (page == active_) return;
    active_ = page;
    for (TTabSheet* p : pages_) p->SetVisible(p == active_);
    Notify(TProp::ActivePage);
}

namespace {

constexpr int kFrame = 4;  // the frame round the sheets
constexpr int kTabsHeight = 20;

}  // namespace

TRect TPageControl::ClientRect() const
{
    // A control of 200x100 gives the sheets {4, 24, 192, 72}; the size stops at 0 when the control
    // is smaller than its frame.
    return {kFrame, kFrame + kTabsHeight, std::max(0, Width() - 2 * kFrame),
            std::max(0, Height() - 2 * kFrame - kTabsHeight)};
}

void TPageControl::ArrangeAligned()
{
    const TRect sheets = ClientRect();
    for (TTabSheet* page : pages_) {
        // Hidden sheets are laid out too, so switching pages needs no new layout.
        page->SetBounds(sheets.Left, sheets.Top, sheets.Width, sheets.Height);
        page->ArrangeAligned();
    }
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SelectPage(TTabSheet* page)
{
    if (!AcceptsInput() || page == active_) return;
    SetActivePage(page);
    Fire(OnChange);
}

void TPageControl::RemovePage(TTabSheet* page)
{
    // Erased first, so that front() below is a remaining page.
    pages_.erase(std::find(pages_.begin(), pages_.end(), page));
    if (active_ == page) SetActivePage(pages_.empty() ? nullptr : pages_.front());
    Notify(TProp::Children);
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner), date_(::Date()) {}

void TDateTimePicker::SetDate(TDate d)
{
    date_ = d;
    Changed(TProp::Value);
}

void TDateTimePicker::ChooseDate(TDate d)
{
    if (!AcceptsInput()) return;
    SetDate(d);
    Fire(OnChange);
}
