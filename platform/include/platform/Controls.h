// Visual controls: parent/child tree, bounds and alignment, state that a toolkit peer renders.
#pragma once

#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"

class TPopupMenu;
class TCustomForm;
class TControl;

enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// What changed on a control, for its peer.
enum class TProp : uint8_t {
    Bounds,
    Visible,
    Enabled,
    Color,
    Font,
    Caption,
    Hint,
    PopupMenu,
    Focus,
    Children,
    Checked,
    Value,
    ActivePage,
    Columns,
    Nodes,
    FocusedNode,
    Bevel,
    Items,
    ReadOnly
};

// The toolkit side of a control (Qt widgets in the host). The control keeps all state;
// the peer is told what changed and reports user input back through the control's
// user-action methods. The host gives peers to a form's controls when the form is shown
// (TUiDriver::FormShown); the platform runs and is tested with no peer at all.
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, int shift)>;

// Key codes the module tests.
inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_F5 = 116;

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TProp what) = 0;
};

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);  // appends to the parent's children
    const std::vector<TControl*>& Controls() const { return children_; }
    TCustomForm* ParentForm() const;  // the form this control sits on (itself for a form)

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return bounds_; }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);
    // The area that the aligned children share, in the control's own coordinates: here the
    // whole control; a form's client size, a panel less its bevels, a page control's sheets.
    virtual TRect ClientRect() const { return {0, 0, Width(), Height()}; }
    // Gives the aligned children their bounds (AlignChildren), then theirs, recursively.
    virtual void ArrangeAligned();

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    // True when this control and every parent are enabled and visible.
    bool CanFocus() const;
    // True when this control and every parent are enabled: a user can act on it.
    bool AcceptsInput() const;
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    bool ParentFont() const { return parentFont_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    // Text and Caption are the same property, as in the framework.
    const std::string& Text() const { return caption_; }
    void SetText(const std::string& text) { SetCaption(text); }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    TPopupMenu* PopupMenu() const { return popup_; }
    void SetPopupMenu(TPopupMenu* menu);  // nullptr detaches
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }

    // Moves the form's focus here; EComponentError ("Cannot focus a disabled or invisible window")
    // when the control cannot take the focus.
    void SetFocus();
    bool Focused() const;

    // User actions, as the message loop delivers them: ignored while disabled.
    void Click();
    void DblClick();
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    TControlPeer* Peer() const { return peer_.get(); }
    void SetPeer(TControlPeer* peer);  // takes ownership
    void Notify(TProp what) const
    {
        if (peer_) peer_->Changed(what);
    }

protected:
    // A user action moves the focus here when the control sits on a form and can take it.
    void FocusIfPossible()
    {
        if (ParentForm() && CanFocus()) SetFocus();
    }
    // A property changed: tells the peer. Controls whose state follows a property override it.
    virtual void Changed(TProp what) { Notify(what); }
    void Notification(TComponent* component) override;
    // Runs an event handler with exceptions routed to the application's display.
    void Fire(const TNotifyEvent& e)
    {
        if (e) RunUserAction([&] { e(this); });
    }
    virtual void DoClick() { Fire(OnClick); }
    virtual void DoDblClick() { Fire(OnDblClick); }

private:
    void RemoveChild(TControl* c);

    TControl* parent_ = nullptr;
    std::vector<TControl*> children_;
    TRect bounds_;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    bool enabled_ = true;
    bool parentFont_ = true;
    bool showHint_ = false;
    bool tabStop_ = true;
    TColor color_ = clBtnFace;
    TFont font_;
    std::string caption_;
    std::string hint_;
    TPopupMenu* popup_ = nullptr;
    std::unique_ptr<TControlPeer> peer_;
};

// Docks the visible aligned children of `parent` into its ClientRect as the form framework
// does: top, bottom, left and right edges in that order (each kind in child order), each
// taking a strip of what is left and no more, then the client area. Children with alNone
// keep their bounds.
void AlignChildren(TControl& parent);

// Windowed controls (can hold children and take the focus); in this layer the same as TControl.
class TWinControl : public TControl {
public:
    using TControl::TControl;
};

// A canvas bound to a control: it measures in the control's current font. When the control
// is freed first, the canvas lets go of it and keeps the font it had when it was bound.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control = nullptr);
    ~TControlCanvas() override;
    TControl* Control() const { return control_; }
    void SetControl(TControl* control);  // nullptr unbinds
    const TFont& Font() const override;

protected:
    void Notification(TComponent* component) override;

private:
    TControl* control_ = nullptr;
};
