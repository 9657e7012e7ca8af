#include <algorithm>
#include <cstring>

#include "platform/dxTL.h"

namespace {

constexpr size_t kTextBlockSize = 64 * 1024;

template <class T> void Store(unsigned char* bytes, T value) { std::memcpy(bytes, &value, sizeof value); }

template <class T> T Load(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Up to 15 bytes without a call to memcpy: two overlapping words cover any length. All is read
// before anything is written, as the text may be a part of the cell's own.
template <class Word> void CopyByWords(unsigned char* to, const char* from, size_t n)
{
    const Word head = Load<Word>(reinterpret_cast<const unsigned char*>(from));
    const Word tail = Load<Word>(reinterpret_cast<const unsigned char*>(from + n - sizeof(Word)));
    Store(to, head);
    Store(to + n - sizeof(Word), tail);
}

void CopyShort(unsigned char* to, const char* from, size_t n)
{
    if (n >= 8) return CopyByWords<uint64_t>(to, from, n);
    if (n >= 4) return CopyByWords<uint32_t>(to, from, n);
    if (n == 0) return;
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
}

}  // namespace

// ---- The text arena

char* TdxTextArena::Place(size_t size)
{
    if (blocks_.empty() || used_ + size > blocks_[current_].Size) NextBlock(size);
    char* at = blocks_[current_].Bytes.get() + used_;
    used_ += size;
    return at;
}

// The next kept block when it is large enough, else a new one in its place.
void TdxTextArena::NextBlock(size_t size)
{
    if (!blocks_.empty()) ++current_;
    if (current_ == blocks_.size() || blocks_[current_].Size < size) {
        const size_t blockSize = std::max(kTextBlockSize, size);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(current_),
                       Block{std::make_unique_for_overwrite<char[]>(blockSize), blockSize});
    }
    used_ = 0;
}

void TdxTextArena::Rewind() { current_ = used_ = 0; }

void TdxTextArena::ReleaseUnused()
{
    const bool noneUsed = current_ == 0 && used_ == 0;
    blocks_.resize(noneUsed ? 0 : std::min(blocks_.size(), current_ + 1));
}

// ---- Cells

void TdxCellValue::Set(const Variant& value, TdxTextArena& arena)
{
    switch (value.Kind()) {
    case TVarKind::Null: tag_ = kNull; return;
    case TVarKind::Integer:
        Store(bytes_, value.AsInteger());
        tag_ = kInteger;
        return;
    case TVarKind::Float:
        Store(bytes_, value.AsFloat());
        tag_ = kFloat;
        return;
    case TVarKind::Date:
        Store(bytes_, value.AsDate().Days);
        tag_ = kDate;
        return;
    case TVarKind::Text: SetText(*value.IfText(), arena); return;
    }
}

void TdxCellValue::SetText(std::string_view text, TdxTextArena& arena)
{
    if (text.size() > sizeof bytes_) return StoreLongText(text, arena);
    CopyShort(bytes_, text.data(), text.size());  // `text` may be this cell's own long text
    tag_ = static_cast<uint8_t>(kInlineText + text.size());
}

// Its place in the arena at bytes 0..7, its length at 8..11, the room of that place at 12..14.
// A text that fits into the cell's room takes its place, so that editing a cell again and
// again does not fill the arena.
void TdxCellValue::StoreLongText(std::string_view text, TdxTextArena& arena)
{
    if (text.size() > UINT32_MAX)
        throw EComponentError("A text of " + std::to_string(text.size()) + " bytes is too long for a cell");
    const size_t room = tag_ == kLongText ? LongTextRoom() : 0;
    const bool fits = text.size() <= room;
    char* at = fits ? Load<char*>(bytes_) : arena.Place(text.size());
    std::memmove(at, text.data(), text.size());  // `text` may be a part of the cell's own
    Store(bytes_, at);
    Store(bytes_ + sizeof at, static_cast<uint32_t>(text.size()));
    SetLongTextRoom(fits ? room : std::min<size_t>(text.size(), kLargestRoom));
    tag_ = kLongText;
}

size_t TdxCellValue::LongTextRoom() const
{
    return size_t{bytes_[kRoomAt]} | size_t{bytes_[kRoomAt + 1]} << 8 | size_t{bytes_[kRoomAt + 2]} << 16;
}

void TdxCellValue::SetLongTextRoom(size_t room)
{
    for (size_t i = 0; i < 3; ++i) bytes_[kRoomAt + i] = static_cast<unsigned char>(room >> (8 * i));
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
    if (tag_ == kLongText) return {Load<char*>(bytes_), Load<uint32_t>(bytes_ + sizeof(char*))};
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
