#include "RMLayout.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/DBClient.h"

namespace rm {

namespace {

// Printed for TotalPages until Run knows the count; the control characters keep it apart from
// ordinary text.
constexpr const char* kTotalPagesMark = "\x01TotalPages\x01";
// Absorbs the rounding that builds up in y_, so that a band that exactly fills the page is not
// pushed to the next one.
constexpr double kEpsilon = 1e-6;

bool IsNumber(const Variant& v) { return v.Kind() == TVarKind::Integer || v.Kind() == TVarKind::Float; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Running sums of one SUM or COUNT: over the report, the page, the current detail section
// (the detail rows of one master row) and each open group.
struct TAccumulator {
    double Report = 0, Page = 0, Section = 0;
    // Indexed by group level, 0 being the outermost group.
    std::vector<double> Group;
};

class TLayout {
public:
    explicit TLayout(const TLayoutInput& in) : in_(in), t_(in.Template), sums_(t_.Sums.size())
    {
        for (TAccumulator& a : sums_) a.Group.assign(static_cast<size_t>(t_.GroupCount), 0);
        out_.Name = t_.Name;
    }

    TRMPreparedReport Run()
    {
        StartPage();
        RunMaster();
        Print(t_.Find(TRMBandKind::Summary));
        FinishPage();
        const std::string total = std::to_string(out_.Pages.size());
        for (TRMPage& page : out_.Pages)
            for (TRMPageItem& item : page.Items) ReplaceAll(item.Text, kTotalPagesMark, total);
        return std::move(out_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw EReportError(in_.Source + ": " + what); }

    TClientDataSet& Dataset(const std::string& name)
    {
        // Cached under the name as spelled, so that FindDataset is asked once for each spelling;
        // the pointers are not owned.
        auto it = datasets_.find(name);
        if (it == datasets_.end()) {
            TClientDataSet* ds = in_.FindDataset(name);
            if (!ds) Fail("no dataset \"" + name + "\" is offered to the report");
            it = datasets_.emplace(name, ds).first;
        }
        return *it->second;
    }

    // Pages.

    double ContentBottom() const
    {
        // The footer's space is kept free on every page: with a height of 297, a bottom margin of
        // 10 and a footer of 15, body bands may reach down to 272.
        const TBand* footer = t_.Find(TRMBandKind::PageFooter);
        return in_.Page.Height - in_.Page.BottomMargin - (footer ? footer->Height : 0);
    }

    void StartPage()
    {
        TRMPage page;
        page.Width = in_.Page.Width;
        page.Height = in_.Page.Height;
        out_.Pages.push_back(std::move(page));
        y_ = in_.Page.TopMargin;
        bandRow_ = 0;
        pageHasBody_ = false;
        for (TAccumulator& a : sums_) a.Page = 0;
        const bool first = out_.Pages.size() == 1;
        if (first) Print(t_.Find(TRMBandKind::Title));  // the title comes before the first page header
        const TBand* header = t_.Find(TRMBandKind::PageHeader);
        if (header && (!first || header->OnFirstPage)) Emit(*header);
        for (const TBand* repeated : repeating_) Emit(*repeated);
    }

    void FinishPage()
    {
        if (const TBand* footer = t_.Find(TRMBandKind::PageFooter)) {
            // The footer stands at the bottom margin however far the body reached.
            y_ = in_.Page.Height - in_.Page.BottomMargin - footer->Height;
            Emit(*footer);
        }
    }

    // Prints a band where it fits, on a new page otherwise (a band taller than a page overflows
    // a page of its own); `counted` runs once the page is settled (a row belongs to the page it
    // is printed on).
    void Print(const TBand* band, const std::function<void()>& counted = {})
    {
        if (!band) return;
        if (band->Kind == TRMBandKind::Title) {
            if (titleDone_) return;
            titleDone_ = true;
        }
        // A hidden band takes no space and is not emitted, yet its row is still counted below, so
        // hidden detail rows add to the sums.
        const double height = band->Visible ? band->Height : 0;
        // With a content bottom of 272, a band 5 high at y_ 270 would end at 275 and moves to a
        // new page, unless this page has no body yet.
        if (y_ + height > ContentBottom() + kEpsilon && pageHasBody_) {
            // The old page's footer must print before StartPage clears the page sums.
            FinishPage();
            StartPage();
        }
        // After the page break, so that the row adds to the new page's sum, and before Emit, so
        // that a running total in the row includes the row itself.
        if (counted) counted();
        if (band->Visible) Emit(*band);
        pageHasBody_ = true;
    }

    void Emit(const TBand& band)
    {
        TRMPage& page = out_.Pages.back();
        for (const TObject& o : band.Objects) {
            TRMPageItem item;
            item.Kind = o.Kind;
            item.Left = in_.Page.LeftMargin + o.Left;
            item.Top = y_ + o.Top;
            item.Width = o.Width;
            item.Height = o.Height;
            if (o.Kind == TRMPageItem::TKind::Text) PrintText(o, band, item);
            item.Font = o.Font;
            item.HAlign = o.HAlign;
            item.VAlign = o.VAlign;
            item.WordWrap = o.WordWrap;
            item.Frame = o.Frame;
            item.LineWidth = o.LineWidth;
            item.Band = band.Kind;
            // Objects of one band share this number, which starts at 0 on each page.
            item.BandRow = bandRow_;
            page.Items.push_back(std::move(item));
        }
        y_ += band.Height;
        ++bandRow_;
    }

    // The object's text; one that prints a single number and nothing else keeps the number.
    void PrintText(const TObject& o, const TBand& band, TRMPageItem& item)
    {
        if (o.Text.size() != 1 || o.Text[0].Kind == TExprPart::TKind::Literal) {
            item.Text = Evaluate(o.Text, band, &o);
            return;
        }
        const Variant v = ValueOf(o.Text[0], band);
        item.Text = Show(v, &o);
        double number = 0;
        if (item.Text.empty()) return;
        if (IsNumber(v))
            number = v.AsFloat();
        else if (o.Format.empty() || !TryStrToFloat(v.AsString(), number))
            return;
        item.IsNumber = true;
        item.Number = number;
        item.NumberFormat = NumberFormat(o);
    }

    // Data.

    void RunMaster()
    {
        const TBand* master = t_.Find(TRMBandKind::MasterData);
        const TBand* header = t_.Find(TRMBandKind::MasterHeader);
        Print(header);
        // Registered only after its own printing, or a page break there would print it twice.
        if (header && header->Repeat) repeating_.push_back(header);
        if (!master) {
            RunDetail();
        } else if (master->Dataset.empty()) {
            // Without a dataset the master band prints once and is followed by a single detail
            // section.
            Print(master);
            RunDetail();
        } else {
            TClientDataSet& ds = Dataset(master->Dataset);
            const std::vector<int> rows = RowOrder(*master, ds);
            for (size_t i = 0; i < rows.size(); ++i) {
                MoveTo(ds, rows[i]);
                line_ = static_cast<int>(i) + 1;
                Print(master, [&] { Count(master->Dataset); });
                RunDetail();
            }
        }
        // Taken off before the footer prints, so a page started by the footer does not repeat the
        // column header.
        if (header && header->Repeat) repeating_.pop_back();
        Print(t_.Find(TRMBandKind::MasterFooter));
    }

    void RunDetail()
    {
        const TBand* detail = t_.Find(TRMBandKind::DetailData);
        if (!detail) return;
        for (TAccumulator& a : sums_) a.Section = 0;
        const TBand* header = t_.Find(TRMBandKind::DetailHeader);
        Print(header);
        if (header && header->Repeat) repeating_.push_back(header);
        TClientDataSet& ds = Dataset(detail->Dataset);
        const std::vector<const TBand*> groupHeaders = t_.Groups(TRMBandKind::GroupHeader);
        const std::vector<const TBand*> groupFooters = t_.Groups(TRMBandKind::GroupFooter);
        const std::vector<int> rows = RowOrder(*detail, ds);
        std::vector<std::string> keys(static_cast<size_t>(t_.GroupCount));
        for (size_t i = 0; i < rows.size(); ++i) {
            MoveTo(ds, rows[i]);
            const size_t changed = i == 0 ? 0 : FirstChangedGroup(groupHeaders, groupFooters, *detail, keys);
            if (i > 0 && changed < keys.size()) {
                MoveTo(ds, rows[i - 1]);  // a footer shows its group's own values
                CloseGroups(groupFooters, changed);
                MoveTo(ds, rows[i]);
            }
            for (size_t level = changed; level < keys.size(); ++level) {
                keys[level] = GroupKey(groupHeaders[level] ? *groupHeaders[level] : *groupFooters[level], *detail);
                for (TAccumulator& a : sums_) a.Group[level] = 0;
                Print(groupHeaders[level]);
            }
            line_ = static_cast<int>(i) + 1;
            Print(detail, [&] { Count(detail->Dataset); });
        }
        if (!rows.empty()) CloseGroups(groupFooters, 0);
        if (header && header->Repeat) repeating_.pop_back();
        Print(t_.Find(TRMBandKind::DetailFooter));
    }

    std::string GroupKey(const TBand& group, const TBand& data) { return Evaluate(group.GroupBy, data, nullptr); }

    size_t FirstChangedGroup(const std::vector<const TBand*>& headers, const std::vector<const TBand*>& footers,
                             const TBand& data, const std::vector<std::string>& keys)
    {
        for (size_t level = 0; level < keys.size(); ++level) {
            const TBand& group = headers[level] ? *headers[level] : *footers[level];
            // The outermost change wins and takes the inner groups with it: from keys A, 1 to B, 1
            // the result is 0, and both groups close although the inner key is the same.
            if (GroupKey(group, data) != keys[level]) return level;
        }
        return keys.size();
    }

    // Footers from the innermost group out to `level`.
    void CloseGroups(const std::vector<const TBand*>& footers, size_t level)
    {
        // With three levels and level 1 this prints footers 2 and 1; the test comes before the
        // decrement, so the unsigned index stops correctly at level 0.
        for (size_t l = footers.size(); l-- > level;) Print(footers[l]);
    }

    std::vector<int> RowOrder(const TBand& data, TClientDataSet& ds)
    {
        std::vector<int> rows(static_cast<size_t>(ds.RecordCount()));
        std::iota(rows.begin(), rows.end(), 0);
        if (data.SortBy.empty()) return rows;
        std::vector<std::string> keys(rows.size());
        for (int r : rows) {
            MoveTo(ds, r);
            keys[static_cast<size_t>(r)] = Evaluate(data.SortBy, data, nullptr);
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        return rows;
    }

    static void MoveTo(TClientDataSet& ds, int row)
    {
        // MoveBy is relative, so starting from the first record makes row an absolute position.
        ds.First();
        ds.MoveBy(row);
    }

    // The current row of `dataset` counts into every SUM and COUNT over it.
    void Count(const std::string& dataset)
    {
        for (size_t i = 0; i < t_.Sums.size(); ++i) {
            const TSumKey& key = t_.Sums[i];
            if (!SameText(key.Dataset, dataset)) continue;
            // An empty field name marks a COUNT, which adds 1 for every row whatever its fields
            // hold.
            const double v = key.Field.empty() ? 1.0 : FieldValue(key.Dataset, key.Field).AsFloat();
            TAccumulator& a = sums_[i];
            a.Report += v;
            a.Page += v;
            a.Section += v;
            // A row lies in one open group of each level, so it adds to all of them.
            for (double& g : a.Group) g += v;
        }
    }

    // Texts.

    std::string Evaluate(const TExpr& expr, const TBand& band, const TObject* o)
    {
        std::string text;
        for (const TExprPart& p : expr) {
            if (p.Kind == TExprPart::TKind::Literal)
                text += p.Text;
            else
                text += Show(ValueOf(p, band), o);
        }
        return text;
    }

    Variant ValueOf(const TExprPart& p, const TBand& band)
    {
        switch (p.Kind) {
        case TExprPart::TKind::Field: return FieldValue(p.Dataset, p.Field);
        case TExprPart::TKind::Variable: return Variable(p.Text);
        case TExprPart::TKind::Sum:
        case TExprPart::TKind::Count: return Sum(p, band);
        default: return Variant(p.Text);
        }
    }

    Variant FieldValue(const std::string& dataset, const std::string& field)
    {
        TClientDataSet& ds = Dataset(dataset);
        const int index = ds.FieldIndex(field);
        if (index < 0) Fail("the dataset \"" + dataset + "\" has no field \"" + field + "\"");
        return ds.Fields(index).Value();
    }

    Variant Sum(const TExprPart& p, const TBand& band)
    {
        // A COUNT is looked up with an empty field, the way Count recognises it.
        const TSumKey key{p.Dataset, p.Kind == TExprPart::TKind::Sum ? p.Field : std::string()};
        const auto it = std::find_if(t_.Sums.begin(), t_.Sums.end(), [&](const TSumKey& k) {
            return SameText(k.Dataset, key.Dataset) && SameText(k.Field, key.Field);
        });
        // sums_ runs parallel to t_.Sums, so the key's position there is the index here; the key
        // must be in that list.
        const TAccumulator& a = sums_[static_cast<size_t>(it - t_.Sums.begin())];
        // The band decides the scope: the same SUM gives the group's total in a group footer, the
        // page's in a page footer, and the report's running total in a data band or the summary.
        switch (band.Kind) {
        case TRMBandKind::GroupHeader:
        case TRMBandKind::GroupFooter: return a.Group[static_cast<size_t>(band.GroupLevel)];
        case TRMBandKind::DetailHeader:
        case TRMBandKind::DetailFooter: return a.Section;
        case TRMBandKind::PageHeader:
        case TRMBandKind::PageFooter: return a.Page;
        default: return a.Report;
        }
    }

    // The callback first; a name it leaves alone is one of the engine's own variables or a
    // field of the report dataset; anything else prints nothing.
    Variant Variable(const std::string& name)
    {
        Variant v;
        if (in_.OnGetValue) in_.OnGetValue(name, v);
        if (!v.IsNull()) return v;
        // The page being built is already in the list, so the count is its number, starting at 1.
        if (SameText(name, "Page")) return Variant(static_cast<int64_t>(out_.Pages.size()));
        if (SameText(name, "TotalPages")) return Variant(kTotalPagesMark);
        if (SameText(name, "Date")) return Variant(Date());
        // Master and detail share this counter, so a master footer printed after detail rows shows
        // the last detail line.
        if (SameText(name, "Line")) return Variant(line_);
        if (in_.ReportDataset) {
            const int index = in_.ReportDataset->FieldIndex(name);
            if (index >= 0) return in_.ReportDataset->Fields(index).Value();
        }
        return v;
    }

    static std::string NumberFormat(const TObject& o) { return o.Format == "money" ? ReportMoneyFormat() : o.Format; }

    static std::string ShowNumber(double v, const TObject* o, const Variant& original)
    {
        // Tests the value before rounding: 0.001 with format "0.00" still prints "0.00".
        if (o && o->HideZero && v == 0) return {};
        if (o && !o->Format.empty()) return FormatFloat(NumberFormat(*o), v);
        // Without a format the value's own text is used, not one rebuilt from the double.
        return original.AsString();
    }

    static std::string Show(const Variant& v, const TObject* o)
    {
        if (v.IsNull()) return {};
        if (IsNumber(v)) return ShowNumber(v.AsFloat(), o, v);
        if (v.Kind() == TVarKind::Date)
            return o && !o->DateFormat.empty() ? FormatDate(o->DateFormat, v.AsDate()) : v.AsString();
        std::string text = v.AsString();
        double number = 0;
        if (o && !o->Format.empty() && TryStrToFloat(text, number)) return ShowNumber(number, o, v);
        TDate date;
        if (o && !o->DateFormat.empty() && TryStrToDate(text, date)) return FormatDate(o->DateFormat, date);
        return text;
    }

    const TLayoutInput& in_;
    const TTemplate& t_;
    TRMPreparedReport out_;
    std::map<std::string, TClientDataSet*> datasets_;
    std::vector<TAccumulator> sums_;
    std::vector<const TBand*> repeating_;  // headers printed again on each new page
    double y_ = 0;
    bool pageHasBody_ = false;  // more than the page header and the repeated headers
    int bandRow_ = 0;
    int line_ = 0;
    bool titleDone_ = false;
};

std::string Digits(int value, size_t width)
{
    std::string s = std::to_string(value);
    // Pads but never cuts: 5 at width 2 gives "05", while 123 stays "123".
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

}  // namespace

TRMPreparedReport LayOut(const TLayoutInput& input) { return TLayout(input).Run(); }

std::string FormatDate(const std::string& picture, TDate date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const auto starts = [&](const char* token) {
            return picture.compare(i, std::char_traits<char>::length(token), token) == 0;
        };
        if (starts("yyyy"))
            out += Digits(year, 4), i += 4;
        else if (starts("yy"))
            out += Digits(year % 100, 2), i += 2;
        else if (starts("mm"))
            out += Digits(month, 2), i += 2;
        else if (starts("m"))
            out += std::to_string(month), i += 1;
        else if (starts("dd"))
            out += Digits(day, 2), i += 2;
        else if (starts("d"))
            out += std::to_string(day), i += 1;
        else
            out += picture[i++];
    }
    return out;
}

}  // namespace rm
