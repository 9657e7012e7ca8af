// Popup menus and menu items.
#pragma once

#include <string>
#include <vector>

#include "platform/Classes.h"

class TMenuItem;

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const;  // EListError beyond the list
    void Add(TMenuItem* item);          // moves the item from its earlier menu
    void Remove(TMenuItem* item);

private:
    std::vector<TMenuItem*> items_;
};

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c) { caption_ = c; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    TPopupMenu* Menu() const { return menu_; }
    // The user choosing the item: runs OnClick (ignored while disabled or invisible);
    // an escaping exception goes to the exception display.
    void Click();
    TNotifyEvent OnClick;

private:
    friend class TPopupMenu;
    std::string caption_;
    bool enabled_ = true;
    bool visible_ = true;
    TPopupMenu* menu_ = nullptr;
};

// A list of small images for tree nodes; the host's peer draws image k of a list.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return count_; }
    void SetCount(int n) { count_ = n; }
    void SetSize(int w, int h)
    {
        width_ = w;
        height_ = h;
    }

private:
    int width_ = 16, height_ = 16, count_ = 0;
};
