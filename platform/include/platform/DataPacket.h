// What DataCtl.OpenSql returns: column names and kinds, rows of values.
//
// Stored by column, so that a list of 100,000 rows costs little more than its texts: each
// column keeps its values in the field's kind (8 bytes a number or date, a 4-byte end offset
// a text, the texts one after another in the column's own arena), nulls as bits, and the
// rare cell of another kind (a text in an integer column) apart. No cell is a Variant.
//
//   TDataPacket p;
//   p.Fields = {{"Name", TVarKind::Text}, {"Fee", TVarKind::Float}};
//   p.Append("张三"); p.Append(12.5);          // row by row, field by field
//   p.TextAt(0, 0);                            // "张三", without a copy
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

struct TFieldDef {
    std::string Name;
    TVarKind Kind = TVarKind::Text;  // the declared kind; a cell may still be Null
    // The kind is that of the first value that is not null (Text when there is none), and a
    // column of integers and floats holds floats: for computed columns.
    bool KindFromValues = false;
};

class TDataPacket {
public:
    // Set before the first cell; not changed after.
    std::vector<TFieldDef> Fields;

    size_t FieldCount() const { return Fields.size(); }
    size_t RowCount() const { return rows_; }
    bool CompleteRows() const { return next_ == 0; }  // no row is partly appended

    // A cell made for the caller.
    Variant Cell(size_t row, size_t field) const;
    // Without a Variant: the kind of the cell, and its value.
    TVarKind KindAt(size_t row, size_t field) const;
    bool IsNull(size_t row, size_t field) const { return Bit(columns_[field].Nulls, row); }
    // The text of a Text cell as stored, "" for Null; other kinds are converted into `buffer`,
    // which the view then shows (as Variant::AsText).
    std::string_view AsText(size_t row, size_t field, std::string& buffer) const;

    // Appending, row by row, field by field.
    void Append(const Variant& value);
    void AppendNull();
    void AppendInteger(int64_t value);
    void AppendFloat(double value);
    void AppendDate(TDate value);
    void AppendText(std::string_view text);
    // Gives back the room that appending keeps for further cells; appending may go on after.
    void ReleaseSpareRoom();

private:
    struct Column {
        std::vector<uint64_t> Nulls, Odd;  // a bit per row
        std::vector<int64_t> Numbers;      // Integer, Float (its bits) or Date (its day)
        std::vector<uint32_t> TextEnds;    // Text: where each row's text ends in Arena
        std::string Arena;
        std::vector<std::pair<uint32_t, Variant>> OddCells;  // by row: cells of another kind
        bool KindTaken = false;                              // KindFromValues: a value has decided the kind
    };
    static bool Bit(const std::vector<uint64_t>& bits, size_t row) { return (bits[row >> 6] >> (row & 63)) & 1; }
    static TVarKind Stored(TVarKind kind) { return kind == TVarKind::Null ? TVarKind::Text : kind; }
    Column& NextColumn();  // the column of the cell being appended, its bits grown
    void StartRow();
    [[noreturn, gnu::cold]] static void FieldsChanged();
    void EndCell();
    void PushPlace(Column& c);  // the row's place in the payload, empty
    // The kind the cell is stored as: the field's (after a kind taken from values settled), or
    // Null when it is stored apart.
    TVarKind Settle(Column& c, TVarKind kind);
    TVarKind SettleFromValues(Column& c, TVarKind kind);
    void FloatsFromIntegers(Column& c);
    void AppendApart(Column& c, Variant value);  // a cell of another kind than the field's
    std::string_view TextOf(const Column& c, size_t row) const;
    const Variant& OddCell(const Column& c, size_t row) const;

    std::vector<Column> columns_;
    size_t rows_ = 0;
    size_t next_ = 0;  // field of the next appended cell
};
