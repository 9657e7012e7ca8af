// Components: ownership, names, tags, and the event plumbing every control shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Owns the components created with it as owner and frees them, last created first,
// when it is freed. A component can be found by its Name among the owner's components.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);  // EComponentError when the owner already has that name
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;                   // creation order; EListError beyond the list
    TComponent* FindComponent(const std::string& name) const;  // nullptr when absent (case-insensitive)

    template <class T> T* FindAs(const std::string& name) const { return dynamic_cast<T*>(FindComponent(name)); }

    // Pairs this component with `other`: whichever is freed first tells the other one through
    // Notification, so that a pointer to a freed popup menu or image list is dropped.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    // `component`, paired through FreeNotification, is being freed: drop every pointer to it.
    virtual void Notification(TComponent* component) { (void)component; }

private:
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

// Create a component of class T owned by `owner`, with its name set.
template <class T, class... Args> T* NewComponent(TComponent* owner, const std::string& name, Args&&... args)
{
    std::unique_ptr<T> c(new T(owner, std::forward<Args>(args)...));
    if (!name.empty()) c->SetName(name);  // a refused name frees the new component again
    return c.release();
}

// Runs a user action's handler as the message loop would: an exception that escapes it goes
// to Application->HandleException and does not reach the caller.
void RunUserAction(const std::function<void()>& handler);
