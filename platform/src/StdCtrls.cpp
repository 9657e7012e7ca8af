/*
 * Gives labels, edits, push buttons and radio buttons their behaviour on top of the shared control
 * base. Setters store the new state before acting on it, while TypeText, KeyDown, DoClick and
 * Choose carry the user's actions and raise the program's events. Radio buttons under one parent
 * act as a group.
 */
#include "platform/StdCtrls.h"

#include <cstdlib>

#include "platform/Forms.h"

namespace {

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int count)
{
    size_t i = 0;
    for (int n = 0; i < text.size(); ++i) {
        // Bytes 10xxxxxx continue a character, so just lead bytes count: "aéb" with count 2 stops
        // at index 3, before the "b".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count) break;
    }
    return text.substr(0, i);
}

}  // namespace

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
    // The font height may be negative, hence abs: -11 with two lines gives 2 * (11 + 2) = 26.
    if (autoSize_) SetHeight(LineCount() * (std::abs(Font().Height) + 2));
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

void TEdit::TypeText(const std::string& text)
{
    if (!AcceptsInput() || readOnly_) return;
    SetText(maxLength_ > 0 ? FirstCharacters(text, maxLength_) : text);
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
    Fire(OnClick);
    // Read after OnClick, so a handler that changes the modal result still decides it.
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
    // The nested calls pass false and return before this loop, so the clearing goes no deeper.
    for (TControl* sibling : Parent()->Controls())
        if (auto* rb = dynamic_cast<TRadioButton*>(sibling); rb && rb != this) rb->SetChecked(false);
}

void TRadioButton::Choose()
{
    if (!AcceptsInput()) return;
    const bool wasChecked = checked_;
    SetChecked(true);
    FocusIfPossible();
    if (!wasChecked) Fire(OnClick);
}
