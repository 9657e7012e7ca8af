/*
 * Stores a table column by column and fills it one cell at a time, row after row in field order.
 * Appending a value takes the column whose turn it is, settles whether the value's kind fits,
 * stores it and moves on; the row counts once its last field is filled. Each cell takes one place
 * in its column's numbers or text ends, so a row number indexes them directly. Nulls and values of
 * another kind leave an empty place there and are marked in bit sets, the latter stored apart with
 * their row.
 */
#include "platform/DataPacket.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

// Row 70 is bit 6 of word 1. The word must exist already: StartRow adds one per column every 64
// rows.
void SetBit(std::vector<uint64_t>& bits, size_t row) { bits[row >> 6] |= uint64_t{1} << (row & 63); }

// Room beyond a quarter of what a column holds is given back: a copy of the whole column,
// which a vector's doubling makes worth it half of the time.
template <class Storage> void ReleaseSpareRoomOf(Storage& storage)
{
    if (storage.capacity() - storage.size() > storage.size() / 4) storage.shrink_to_fit();
}

}  // namespace

TDataPacket::Column& TDataPacket::NextColumn()
{
    if (next_ == 0)
        StartRow();
    else if (columns_.size() != Fields.size())
        FieldsChanged();
    return columns_[next_];
}

void TDataPacket::FieldsChanged() { throw EDataSetError("The fields of a data packet changed after its first value"); }

// Once per row: the columns made at the first, their bits grown every 64 rows.
void TDataPacket::StartRow()
{
    if (columns_.size() != Fields.size()) {
        if (Fields.empty()) throw EDataSetError("A data packet without fields takes no values");
        if (rows_ > 0) FieldsChanged();
        columns_.assign(Fields.size(), Column{});
    }
    if ((rows_ & 63) == 0) {
        for (Column& c : columns_) {
            c.Nulls.push_back(0);
            c.Odd.push_back(0);
        }
    }
}

void TDataPacket::EndCell()
{
    // Until its last cell is filled, the row in progress has index rows_, which is why the appends
    // mark their bits at rows_.
    if (++next_ == Fields.size()) {
        next_ = 0;
        ++rows_;
    }
}

void TDataPacket::PushPlace(Column& c)
{
    // An empty text repeats the current end of the arena: "ab", null, "c" give the ends 2, 2, 3,
    // and TextOf reads row 2 as one character from offset 2.
    if (Stored(Fields[next_].Kind) == TVarKind::Text)
        c.TextEnds.push_back(static_cast<uint32_t>(c.Arena.size()));
    else
        c.Numbers.push_back(0);
}

// Null as the answer means that the value does not fit the column and goes to AppendApart. A field
// with a fixed kind converts nothing, so even an integer for a Float field is kept apart.
TVarKind TDataPacket::Settle(Column& c, TVarKind kind)
{
    const TFieldDef& field = Fields[next_];
    if (field.KindFromValues) return SettleFromValues(c, kind);
    return kind == Stored(field.Kind) ? kind : TVarKind::Null;
}

// The first value that is not null decides the field's kind. An integer column later turns to
// Float at its first float value and stays so: 3, 2.5, 4 are kept as 3.0, 2.5 and 4.0. Other
// mismatches are stored apart.
TVarKind TDataPacket::SettleFromValues(Column& c, TVarKind kind)
{
    TFieldDef& field = Fields[next_];
    if (!c.KindTaken) {
        c.KindTaken = true;
        if (Stored(kind) != Stored(field.Kind)) {  // rows so far are null: their places change form
            const size_t places = c.TextEnds.size() + c.Numbers.size();
            c.TextEnds.clear();
            c.Numbers.clear();
            // PushPlace chooses the form by the field's kind, so the kind changes before the
            // places are made again.
            field.Kind = kind;
            for (size_t i = 0; i < places; ++i) PushPlace(c);
        }
        field.Kind = kind;
    }
    if (field.Kind == TVarKind::Integer && kind == TVarKind::Float) FloatsFromIntegers(c);
    if (field.Kind == TVarKind::Float && kind == TVarKind::Integer) return TVarKind::Float;
    return kind == Stored(field.Kind) ? kind : TVarKind::Null;
}

void TDataPacket::FloatsFromIntegers(Column& c)
{
    for (size_t r = 0; r < c.Numbers.size(); ++r)
        if (!Bit(c.Nulls, r) && !Bit(c.Odd, r))
            c.Numbers[r] = std::bit_cast<int64_t>(static_cast<double>(c.Numbers[r]));
    Fields[next_].Kind = TVarKind::Float;
}

void TDataPacket::AppendApart(Column& c, Variant value)
{
    SetBit(c.Odd, rows_);
    PushPlace(c);
    // Rows are appended in rising order, so OddCells stays sorted by row, as the binary search in
    // OddCell needs.
    c.OddCells.emplace_back(static_cast<uint32_t>(rows_), std::move(value));
}

void TDataPacket::AppendNull()
{
    // Settle is not asked, so a null leaves the kind of a KindFromValues field open.
    Column& c = NextColumn();
    SetBit(c.Nulls, rows_);
    PushPlace(c);
    EndCell();
}

void TDataPacket::Append(const Variant& value)
{
    switch (value.Kind()) {
    case TVarKind::Null: return AppendNull();
    case TVarKind::Integer: return AppendInteger(value.AsInteger());
    case TVarKind::Float: return AppendFloat(value.AsFloat());
    case TVarKind::Date: return AppendDate(value.AsDate());
    case TVarKind::Text: return AppendText(*value.IfText());
    }
}

void TDataPacket::AppendInteger(int64_t value)
{
    Column& c = NextColumn();
    switch (Settle(c, TVarKind::Integer)) {
    case TVarKind::Integer: c.Numbers.push_back(value); break;
    case TVarKind::Float: c.Numbers.push_back(std::bit_cast<int64_t>(static_cast<double>(value))); break;
    default: AppendApart(c, value);
    }
    EndCell();
}

void TDataPacket::AppendFloat(double value)
{
    Column& c = NextColumn();
    if (Settle(c, TVarKind::Float) == TVarKind::Float)
        c.Numbers.push_back(std::bit_cast<int64_t>(value));
    else
        AppendApart(c, value);
    EndCell();
}

void TDataPacket::AppendDate(TDate value)
{
    Column& c = NextColumn();
    if (Settle(c, TVarKind::Date) == TVarKind::Date)
        c.Numbers.push_back(value.Days);
    else
        AppendApart(c, value);
    EndCell();
}

void TDataPacket::AppendText(std::string_view text)
{
    Column& c = NextColumn();
    if (Settle(c, TVarKind::Text) == TVarKind::Text) {
        if (c.Arena.size() + text.size() > std::numeric_limits<uint32_t>::max())
            throw EDataSetError("The texts of field " + Fields[next_].Name + " exceed 4 GiB");
        c.Arena.append(text);
        c.TextEnds.push_back(static_cast<uint32_t>(c.Arena.size()));
    } else {
        AppendApart(c, std::string(text));
    }
    EndCell();
}

void TDataPacket::ReleaseSpareRoom()
{
    for (Column& c : columns_) {
        ReleaseSpareRoomOf(c.Nulls);
        ReleaseSpareRoomOf(c.Odd);
        ReleaseSpareRoomOf(c.Numbers);
        ReleaseSpareRoomOf(c.TextEnds);
        ReleaseSpareRoomOf(c.Arena);
        ReleaseSpareRoomOf(c.OddCells);
    }
}

// Call it only for a row whose Odd bit is set: the search result is used without a check for a
// match.
const Variant& TDataPacket::OddCell(const Column& c, size_t row) const
{
    auto it = std::lower_bound(c.OddCells.begin(), c.OddCells.end(), row,
                               [](const auto& cell, size_t r) { return cell.first < r; });
    return it->second;
}

std::string_view TDataPacket::TextOf(const Column& c, size_t row) const
{
    const uint32_t begin = row == 0 ? 0 : c.TextEnds[row - 1];
    return std::string_view(c.Arena).substr(begin, c.TextEnds[row] - begin);
}

TVarKind TDataPacket::KindAt(size_t row, size_t field) const
{
    const Column& c = columns_[field];
    if (Bit(c.Nulls, row)) return TVarKind::Null;
    if (Bit(c.Odd, row)) return OddCell(c, row).Kind();
    return Stored(Fields[field].Kind);
}

Variant TDataPacket::Cell(size_t row, size_t field) const
{
    const Column& c = columns_[field];
    // KindAt gives a value kept apart its own kind, so a text in a number column reaches the Text
    // case, though the column has no text ends. Each case therefore looks at the Odd bit before it
    // reads the column.
    switch (KindAt(row, field)) {
    case TVarKind::Null: return {};
    case TVarKind::Integer:
        if (!Bit(c.Odd, row)) return c.Numbers[row];
        break;
    case TVarKind::Float:
        if (!Bit(c.Odd, row)) return std::bit_cast<double>(c.Numbers[row]);
        break;
    case TVarKind::Date:
        if (!Bit(c.Odd, row)) return TDate{static_cast<int32_t>(c.Numbers[row])};
        break;
    case TVarKind::Text:
        if (!Bit(c.Odd, row)) return std::string(TextOf(c, row));
        break;
    }
    return OddCell(c, row);
}

// Texts stored in the column come back as a view into the arena without a copy, which a later
// append can invalidate; its numbers and dates are written to buffer and viewed there.
std::string_view TDataPacket::AsText(size_t row, size_t field, std::string& buffer) const
{
    const Column& c = columns_[field];
    if (Bit(c.Nulls, row)) return {};
    if (Bit(c.Odd, row)) return OddCell(c, row).AsText(buffer);
    switch (Stored(Fields[field].Kind)) {
    case TVarKind::Integer: buffer = IntToStr(c.Numbers[row]); break;
    case TVarKind::Float: buffer = FloatToStr(std::bit_cast<double>(c.Numbers[row])); break;
    case TVarKind::Date: buffer = DateToStr(TDate{static_cast<int32_t>(c.Numbers[row])}); break;
    default: return TextOf(c, row);
    }
    return buffer;
}
