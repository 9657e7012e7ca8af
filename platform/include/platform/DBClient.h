// The in-memory client dataset: loads a data packet, walks rows, reads fields, filters.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/DataPacket.h"

// Levels of "not" and parentheses a filter may nest; the module's own nest two or three.
inline constexpr int kMaxFilterNesting = 100;

class TClientDataSet;

// A field of the current row, read with the usual conversions (null: "" or 0).
class TField {
public:
    TField(const TClientDataSet& ds, int index) : ds_(&ds), index_(index) {}
    const std::string& FieldName() const;
    Variant Value() const;  // Null on an empty dataset; at Eof still the last row's
    bool IsNull() const;
    std::string AsString() const { return Value().AsString(); }
    // A text field's text without a copy, "" for Null; other kinds converted into `buffer`.
    std::string_view AsText(std::string& buffer) const;
    int64_t AsInteger() const { return Value().AsInteger(); }
    double AsFloat() const { return Value().AsFloat(); }

private:
    const TClientDataSet* ds_;
    int index_;
};

class TClientDataSet : public TComponent {
public:
    explicit TClientDataSet(TComponent* owner);
    ~TClientDataSet() override;

    // Takes the packet; the cursor goes to the first row that passes the filter.
    void SetData(TDataPacket packet);
    const TDataPacket& Data() const { return packet_; }
    bool Active() const { return active_; }
    void Close();  // drops the rows

    void First();
    void Next();
    void MoveBy(int distance);  // stops at the first or last row, setting Bof or Eof
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecordCount() const;                                        // rows that pass the filter
    std::span<const uint32_t> RowsInView() const { return view_; }  // their rows of Data(), in order
    int RecNo() const;                                              // 1-based position among passing rows, 0 when empty

    int FieldCount() const { return static_cast<int>(packet_.FieldCount()); }
    int FieldIndex(const std::string& name) const;      // -1 when absent (case-insensitive)
    TField FieldByName(const std::string& name) const;  // EDataSetError "Field 'X' not found"
    TField Fields(int index) const;                     // EListError beyond the fields

    // Comparisons of a field with a literal ('text', number), = <> < > <= >=,
    // and, or, not, parentheses; quotes doubled inside literals. Text compares exactly.
    // A malformed expression, one nested deeper than kMaxFilterNesting levels of "not" and
    // parentheses, or an unknown field raises EDataSetError when the filter is switched on
    // (or set while on).
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& expression);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);

private:
    friend class TField;
    struct FilterProgram;
    struct FieldNames;                                            // names without regard to case -> field index
    void CheckField(int index) const;                             // EListError beyond the fields
    const TDataPacket* CurrentRow(int field, size_t& row) const;  // nullptr on an empty dataset
    std::unique_ptr<FilterProgram> Compile(const std::string& expression) const;
    // The rows of `packet` that pass `program` (all with none); computed before any state changes.
    static std::vector<uint32_t> PassingRows(const TDataPacket& packet, const FilterProgram* program);
    void SetView(std::vector<uint32_t> view);

    TDataPacket packet_;
    std::vector<uint32_t> view_;  // rows that pass, in packet order
    size_t cursor_ = 0;
    bool active_ = false;
    bool bof_ = true;
    bool eof_ = true;
    std::string filter_;
    bool filtered_ = false;
    std::unique_ptr<FilterProgram> program_;
    std::unique_ptr<FieldNames> names_;
};
