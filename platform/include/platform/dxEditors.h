// Money edit and date edit.
#pragma once

#include "platform/Controls.h"
#include "platform/SysUtils.h"

class TdxCurrencyEdit : public TWinControl {
public:
    explicit TdxCurrencyEdit(TComponent* owner);
    double Value() const { return value_; }
    void SetValue(double v);
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& f);
    // Display text: Value through DisplayFormat.
    std::string DisplayText() const;
    // Setting the text sets the value (EConvertError for a text that is not a number; "" is 0).
    void SetEditText(const std::string& text);

private:
    double value_ = 0;
    std::string displayFormat_ = ",0.00;-,0.00";
};

// Date only, text in yyyy-mm-dd. The text is what the user typed, valid or not; Date()
// converts it (EConvertError when it is not a date).
class TdxDateEdit : public TWinControl {
public:
    explicit TdxDateEdit(TComponent* owner);
    TDate Date() const;
    void SetDate(TDate d);                   // text becomes yyyy-mm-dd
    void TypeText(const std::string& text);  // user typing (ignored while disabled)
};
