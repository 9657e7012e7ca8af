// Labels, edits, buttons, radio buttons.
#pragma once

#include <functional>
#include <string>

#include "platform/Controls.h"

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a)
    {
        alignment_ = a;
        Notify(TProp::Caption);
    }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }
    // With AutoSize the height follows the text: one line per "\r\n"-separated line,
    // each the font's line height (|Font.Height| + 2 pixels).
    int LineCount() const;

protected:
    void Changed(TProp what) override;

private:
    void Fit();
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v)
    {
        readOnly_ = v;
        Notify(TProp::ReadOnly);
    }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; }

    // User typing: replaces the text (ignored while disabled or read-only) and fires OnChange.
    void TypeText(const std::string& text);
    // A key pressed while the edit has the focus: runs OnKeyDown with the key by reference
    // (ignored while disabled); returns the key as the handler left it.
    uint16_t KeyDown(uint16_t key, int shift = 0);

    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;

private:
    bool readOnly_ = false;
    int maxLength_ = 0;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }

protected:
    // Runs OnClick, then (when set) hands its modal result to the form.
    void DoClick() override;

private:
    int modalResult_ = 0;
};

enum class TButtonKind : uint8_t { bkCustom, bkOK, bkCancel, bkClose };

// A button with a glyph; the module treats it like any button.
class TBitBtn : public TButton {
public:
    using TButton::TButton;
    TButtonKind Kind() const { return kind_; }
    void SetKind(TButtonKind k) { kind_ = k; }

private:
    TButtonKind kind_ = TButtonKind::bkCustom;
};

// Radio buttons with the same parent form one group: checking one clears the others.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);  // program change: no OnClick
    // User choice: checks it (ignored while disabled) and runs OnClick when it was not checked.
    void Choose();

private:
    bool checked_ = false;
};
