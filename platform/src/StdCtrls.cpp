/*
 * Gives the label, edit, button and radio button their behaviour. A label recomputes its height
 * from its lines and font when either changes. The methods that act for the user (TypeText,
 * KeyDown, Choose) first ask AcceptsInput, while SetChecked and the other setters change state
 * without asking.
 */
#include "platform/StdCtrls.h"

#include <cstdlib>

#include "platform/Forms.h"
#include "platform/SysUtils.h"

TLabel::TLabel(TComponent* owner) : TControl(owner) { Fit(); }

void TLabel::SetAutoSize(bool v)
{
    autoSize_ = v;
    Fit();
}

int TLabel::LineCount() const
{
    int lines = 1;
    for (char c : Caption())
        if (c == '\n') ++lines;
    return lines;
}

void TLabel::Changed(TProp what)
{
    if (what == TProp::Caption || what == TProp::Font) Fit();
    TControl::Changed(what);
}

void TLabel::Fit()
{
    if (autoSize_) SetHeight(LineCount() * (std::abs(Font().Height) + 2));
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

void TEdit::TypeText(const std::string& text)
{
    if (!AcceptsInput() || readOnly_) return;
    SetText(std::string(FirstCharacters(text, maxLength_)));
    Fire(OnChange);
}

uint16_t TEdit::KeyDown(uint16_t key, int shift)
{
    if (AcceptsInput() && OnKeyDown) RunUserAction([&] { OnKeyDown(this, key, shift); });
    return key;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {}

void TButton::DoClick()
{
    // OnClick runs before modalResult_ is read, so a handler can still set or clear the result
    // that closes the form.
    Fire(OnClick);
    if (modalResult_ == mrNone) return;
    if (TCustomForm* form = ParentForm()) form->SetModalResult(modalResult_);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {}

void TRadioButton::SetChecked(bool v)
{
    if (v == checked_) return;
    checked_ = v;
    Changed(TProp::Checked);
    if (!v || !Parent()) return;
    // Unchecks the radio buttons of the same parent. The recursion ends at once, as
    // SetChecked(false) returns before this loop.
    for (TControl* sibling : Parent()->Controls())
        if (auto* rb = dynamic_cast<TRadioButton*>(sibling); rb && rb != this) rb->SetChecked(false);
}

void TRadioButton::Choose()
{
    if (!AcceptsInput()) return;
    // Taken before SetChecked, so choosing a checked button again moves the focus but fires no
    // OnClick.
    const bool wasChecked = checked_;
    SetChecked(true);
    FocusIfPossible();
    if (!wasChecked) Fire(OnClick);
}
