#include <cstring>

#include "platform/dxTL.h"

namespace {

template <class T>
void Store(unsigned char* bytes, T value) { std::memcpy(bytes, &value, sizeof value); }

template <class T>
T Load(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

TdxCellValue::TdxCellValue(TdxCellValue&& other) noexcept : tag_(other.tag_)
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.tag_ = kNull;
}

TdxCellValue& TdxCellValue::operator=(TdxCellValue&& other) noexcept
{
    if (this == &other) return *this;
    Release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    tag_ = other.tag_;
    other.tag_ = kNull;
    return *this;
}

void TdxCellValue::Release()
{
    if (tag_ == kHeapText) delete[] Load<char*>(bytes_);
    tag_ = kNull;
}

void TdxCellValue::Set(const Variant& value)
{
    Release();
    switch (value.Kind()) {
    case TVarKind::Null: return;
    case TVarKind::Integer: Store(bytes_, value.AsInteger()); tag_ = kInteger; return;
    case TVarKind::Float: Store(bytes_, value.AsFloat()); tag_ = kFloat; return;
    case TVarKind::Date: Store(bytes_, value.AsDate().Days); tag_ = kDate; return;
    case TVarKind::Text: SetText(*value.IfText()); return;
    }
}

// Made apart, then moved in: `text` may show this cell's own long text.
void TdxCellValue::SetText(std::string_view text) { *this = TdxCellValue(text); }

TdxCellValue::TdxCellValue(std::string_view text)
{
    if (text.size() > sizeof bytes_) {
        StoreLongText(text);
        return;
    }
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());   // an empty view may hold no pointer
    tag_ = static_cast<uint8_t>(kInlineText + text.size());
}

// Its heap block at bytes 0..7, its length at 8..11.
void TdxCellValue::StoreLongText(std::string_view text)
{
    if (text.size() > UINT32_MAX) throw EComponentError("A text of " + std::to_string(text.size()) + " bytes is too long for a cell");
    char* block = new char[text.size()];
    std::memcpy(block, text.data(), text.size());
    Store(bytes_, block);
    Store(bytes_ + sizeof block, static_cast<uint32_t>(text.size()));
    tag_ = kHeapText;
}

TVarKind TdxCellValue::Kind() const
{
    switch (tag_) {
    case kNull: return TVarKind::Null;
    case kInteger: return TVarKind::Integer;
    case kFloat: return TVarKind::Float;
    case kDate: return TVarKind::Date;
    default: return TVarKind::Text;
    }
}

std::string_view TdxCellValue::Text() const
{
    if (tag_ == kHeapText) return {Load<char*>(bytes_), Load<uint32_t>(bytes_ + sizeof(char*))};
    if (tag_ >= kInlineText) return {reinterpret_cast<const char*>(bytes_), static_cast<size_t>(tag_ - kInlineText)};
    return {};
}

Variant TdxCellValue::Get() const
{
    switch (Kind()) {
    case TVarKind::Null: return {};
    case TVarKind::Integer: return Load<int64_t>(bytes_);
    case TVarKind::Float: return Load<double>(bytes_);
    case TVarKind::Date: return TDate{Load<int32_t>(bytes_)};
    case TVarKind::Text: break;
    }
    return std::string(Text());
}
