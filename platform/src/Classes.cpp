/*
 * Keeps components in an ownership tree and in mutual free-notification links. A constructor
 * enters the component in its owner's list; the destructor tells linked components, deletes owned
 * ones from last to first, then leaves the owner's list. Names are optional, and unique within one
 * owner without regard to case.
 */
#include "platform/Classes.h"

#include <algorithm>
#include <utility>

#include "platform/SysUtils.h"

namespace {

bool IsIdentifier(const std::string& name)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Emptying the list first keeps the loop valid when a handler calls RemoveFreeNotification.
    // Derived parts are already destroyed here, so Notification may compare the pointer but not
    // use the derived object.
    for (TComponent* other : std::exchange(freeNotifies_, {})) {
        std::erase(other->freeNotifies_, this);
        other->Notification(this);
    }
    while (!components_.empty()) delete components_.back();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name)
{
    if (name == name_) return;
    if (!name.empty() && !IsIdentifier(name)) throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_ && !name.empty()) {
        const TComponent* other = owner_->FindComponent(name);
        // Finding itself is allowed, so "edit1" can become "Edit1".
        if (other && other != this) throw EComponentError("A component named " + name + " already exists");
    }
    name_ = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("Component index out of bounds (" + std::to_string(index) + ")");
    return components_[index];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this || std::find(freeNotifies_.begin(), freeNotifies_.end(), other) != freeNotifies_.end())
        return;
    freeNotifies_.push_back(other);
    // Links go both ways, so whichever side dies first removes itself from the other.
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other) return;
    std::erase(freeNotifies_, other);
    std::erase(other->freeNotifies_, this);
}

void TComponent::InsertComponent(TComponent* c) { components_.push_back(c); }

void TComponent::RemoveComponent(TComponent* c)
{
    // Owners free their components from the back, so search from there.
    const auto it = std::find(components_.rbegin(), components_.rend(), c);
    // A reverse iterator's base() lies one element further on: for the last of three, it.base() is
    // end(), next(it).base() index 2. `c` must be in the list.
    components_.erase(std::next(it).base());
    c->owner_ = nullptr;
}
