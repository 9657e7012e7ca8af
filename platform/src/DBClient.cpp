/*
 * Holds a data packet and walks through those of its rows that pass an optional filter. Rows are
 * not copied for this: the view lists the numbers of the passing rows in packet order, and the
 * cursor is a position in that list. Loading, closing or filtering builds a new view and puts the
 * cursor on its first row. Field handles read through the dataset by field index, so they follow
 * the cursor.
 */
#include "platform/DBClient.h"

#include "DataSetFilter.h"

namespace {

// Out of line and cold: the checks that raise it run once per cell read.
[[noreturn, gnu::cold]] void ThrowNoField(int index)
{
    throw EListError("Field index out of bounds (" + std::to_string(index) + ")");
}

// ASCII letters fold to lower case; other bytes stay.
unsigned Folded(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

}  // namespace

// Readers look a field up by name once per cell, so lookups must be cheap: names are
// bucketed by length and first and last letter, and a bucket rarely holds more than one.
struct TClientDataSet::FieldNames {
    explicit FieldNames(const std::vector<TFieldDef>& fields) : Fields(fields)
    {
        for (size_t f = 0; f < fields.size(); ++f) Buckets[BucketOf(fields[f].Name)].push_back(static_cast<int>(f));
    }
    static size_t BucketOf(const std::string& name)
    {
        if (name.empty()) return 0;
        // Folding the two letters sends names that differ in case to the same bucket: for "ID" 2 *
        // 31 + 105 * 7 + 100 is 897, and 897 & 63 gives bucket 1, as for "id". The mask needs
        // kBuckets to be a power of two.
        return (name.size() * 31 + Folded(name.front()) * 7 + Folded(name.back())) & (kBuckets - 1);
    }
    int Find(const std::string& name) const
    {
        for (int f : Buckets[BucketOf(name)]) {  // in field order: the first of equal names wins
            const std::string& candidate = Fields[f].Name;
            if (candidate == name || SameText(candidate, name)) return f;
        }
        return -1;
    }
    static constexpr size_t kBuckets = 64;
    const std::vector<TFieldDef>& Fields;
    std::vector<int> Buckets[kBuckets];
};

struct TClientDataSet::FilterProgram {
    explicit FilterProgram(const std::string& expression) : Filter(expression) {}
    DataSetFilter Filter;
};

const std::string& TField::FieldName() const
{
    // Checked on each use: the packet may have been replaced by one with fewer fields since the
    // handle was made.
    ds_->CheckField(index_);
    return ds_->packet_.Fields[index_].Name;
}

Variant TField::Value() const
{
    size_t row;
    const TDataPacket* packet = ds_->CurrentRow(index_, row);
    return packet ? packet->Cell(row, index_) : Variant();
}

bool TField::IsNull() const
{
    size_t row;
    const TDataPacket* packet = ds_->CurrentRow(index_, row);
    return !packet || packet->IsNull(row, index_);
}

std::string_view TField::AsText(std::string& buffer) const
{
    size_t row;
    const TDataPacket* packet = ds_->CurrentRow(index_, row);
    return packet ? packet->AsText(row, index_, buffer) : std::string_view();
}

TClientDataSet::TClientDataSet(TComponent* owner) : TComponent(owner) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::SetData(TDataPacket packet)
{
    if (!packet.CompleteRows()) throw EDataSetError("Data packet for " + Name() + " holds an incomplete row");
    // Binding and filtering can throw, so both run on the incoming packet before packet_ is
    // touched; the current rows and view then stay.
    if (filtered_) program_->Filter.Bind(packet.Fields);
    std::vector<uint32_t> view = PassingRows(packet, program_.get());
    packet_ = std::move(packet);
    packet_.ReleaseSpareRoom();  // datasets hold lists of 100,000 rows while their window is open
    // FieldNames keeps a reference to the field list it is given, so it is built from packet_
    // after the move, not from the parameter.
    names_ = std::make_unique<FieldNames>(packet_.Fields);
    active_ = true;
    SetView(std::move(view));
}

void TClientDataSet::Close()
{
    packet_ = {};
    names_.reset();
    active_ = false;
    SetView({});
}

void TClientDataSet::First()
{
    cursor_ = 0;
    bof_ = true;
    eof_ = view_.empty();
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::MoveBy(int distance)
{
    if (view_.empty() || distance == 0) return;
    const int64_t target = static_cast<int64_t>(cursor_) + distance;
    const int64_t last = static_cast<int64_t>(view_.size()) - 1;
    // Reaching the last row is not yet the end; eof_ needs a step past it. With 5 rows and cursor_
    // 3, a move by 4 targets 7: eof_ is set and cursor_ stops at 4.
    bof_ = target < 0;
    eof_ = target > last;
    cursor_ = static_cast<size_t>(target < 0 ? 0 : (target > last ? last : target));
}

int TClientDataSet::RecordCount() const { return static_cast<int>(view_.size()); }

int TClientDataSet::RecNo() const { return view_.empty() ? 0 : static_cast<int>(cursor_) + 1; }

int TClientDataSet::FieldIndex(const std::string& name) const { return names_ ? names_->Find(name) : -1; }

TField TClientDataSet::FieldByName(const std::string& name) const
{
    const int index = FieldIndex(name);
    if (index < 0) throw EDataSetError("Field '" + name + "' not found" + (Name().empty() ? "" : " in " + Name()));
    return TField(*this, index);
}

TField TClientDataSet::Fields(int index) const
{
    CheckField(index);
    return TField(*this, index);
}

void TClientDataSet::CheckField(int index) const
{
    if (index < 0 || index >= FieldCount()) ThrowNoField(index);
}

// Sets row to the packet row under the cursor; with an empty view it returns null and leaves row
// unset.
const TDataPacket* TClientDataSet::CurrentRow(int field, size_t& row) const
{
    CheckField(field);
    if (view_.empty()) return nullptr;
    row = view_[cursor_];
    return &packet_;
}

std::unique_ptr<TClientDataSet::FilterProgram> TClientDataSet::Compile(const std::string& expression) const
{
    auto program = std::make_unique<FilterProgram>(expression);
    // Without data there are no fields to bind to; SetData binds the program when a packet
    // arrives.
    if (active_) program->Filter.Bind(packet_.Fields);
    return program;
}

void TClientDataSet::SetFilter(const std::string& expression)
{
    // While the filter is off the expression is just stored, so a malformed one is reported by
    // SetFiltered. While it is on, compiling and matching, which can throw, come before any member
    // changes.
    if (filtered_) {
        auto program = Compile(expression);
        SetView(PassingRows(packet_, program.get()));
        program_ = std::move(program);
    }
    filter_ = expression;
}

void TClientDataSet::SetFiltered(bool on)
{
    if (on == filtered_) return;
    auto program = on ? Compile(filter_) : nullptr;
    SetView(PassingRows(packet_, program.get()));
    program_ = std::move(program);
    filtered_ = on;
}

std::vector<uint32_t> TClientDataSet::PassingRows(const TDataPacket& packet, const FilterProgram* program)
{
    std::vector<uint32_t> view;
    const size_t rows = packet.RowCount();
    view.reserve(program ? 0 : rows);
    for (size_t r = 0; r < rows; ++r)
        if (!program || program->Filter.Matches(packet, r)) view.push_back(static_cast<uint32_t>(r));
    return view;
}

void TClientDataSet::SetView(std::vector<uint32_t> view)
{
    view_ = std::move(view);
    // An old cursor_ could lie beyond the new view, which CurrentRow indexes without a check.
    First();
}
