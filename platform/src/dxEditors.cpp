/*
 * Editors for amounts and dates. The currency edit keeps a number and formats it on demand, while
 * the date edit keeps only its text and parses it on each read.
 */
#include "platform/dxEditors.h"

TdxCurrencyEdit::TdxCurrencyEdit(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

void TdxCurrencyEdit::SetValue(double v)
{
    FormatFloat(displayFormat_, v);  // refuses a value that no format can show
    value_ = v;
    Changed(TProp::Value);
}

void TdxCurrencyEdit::SetDisplayFormat(const std::string& f)
{
    FormatFloat(f, 0);  // a bad format fails here, not when painting
    displayFormat_ = f;
    Changed(TProp::Value);
}

std::string TdxCurrencyEdit::DisplayText() const { return FormatFloat(displayFormat_, value_); }

// Blank text means 0; other text that is no number throws and leaves the value as it was.
void TdxCurrencyEdit::SetEditText(const std::string& text) { SetValue(Trim(text).empty() ? 0 : StrToFloat(text)); }

TdxDateEdit::TdxDateEdit(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

// Throws EConvertError while the text is no date, an empty one included.
TDate TdxDateEdit::Date() const { return StrToDate(Text()); }

void TdxDateEdit::SetDate(TDate d) { SetText(DateToStr(d)); }

void TdxDateEdit::TypeText(const std::string& text)
{
    if (AcceptsInput()) SetText(text);
}
