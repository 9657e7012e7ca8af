/*
 * Popup menus and their items, which point at each other without owning each other. Add and Remove
 * change items_ and menu_ together, and both destructors undo the link, so neither side keeps a
 * pointer to a destroyed partner.
 */
#include "platform/Menus.h"

#include <algorithm>

#include "platform/SysUtils.h"

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu()
{
    for (TMenuItem* item : items_) item->menu_ = nullptr;
}

TMenuItem* TPopupMenu::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("Menu index out of bounds (" + std::to_string(index) + ")");
    return items_[index];
}

void TPopupMenu::Add(TMenuItem* item)
{
    if (!item) throw EComponentError("No menu item to add to " + Name());
    // An item is in one menu at a time; adding it again to the same menu moves it to the end.
    if (item->menu_) item->menu_->Remove(item);
    items_.push_back(item);
    item->menu_ = this;
}

void TPopupMenu::Remove(TMenuItem* item)
{
    if (!item || item->menu_ != this) throw EComponentError("The menu item is not an item of " + Name());
    items_.erase(std::find(items_.begin(), items_.end(), item));
    item->menu_ = nullptr;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    if (menu_) menu_->Remove(this);
}

void TMenuItem::Click()
{
    if (enabled_ && visible_ && OnClick) RunUserAction([&] { OnClick(this); });
}

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}
