// Page control with tab sheets, date picker.
#pragma once

#include "platform/Controls.h"
#include "platform/SysUtils.h"

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);  // also makes it the page control's child
    int PageIndex() const;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const;  // EListError beyond the list
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);  // program change: no OnChange; only the active page is visible
    int ActivePageIndex() const;
    // User clicking a tab: activates it (ignored while disabled) and runs OnChange when the page changed.
    void SelectPage(TTabSheet* page);
    TNotifyEvent OnChange;

    // The sheets' rectangle: below the tabs, inside the frame.
    TRect ClientRect() const override;
    // Every sheet, shown or not, takes the sheets' rectangle; then each lays out its own children.
    void ArrangeAligned() override;

private:
    friend class TTabSheet;
    void RemovePage(TTabSheet* page);
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner);
    TDate Date() const { return date_; }
    void SetDate(TDate d);
    // User choosing a date: ignored while disabled; fires OnChange.
    void ChooseDate(TDate d);
    TNotifyEvent OnChange;

private:
    TDate date_;
};
