/*
 * Turns the XML text of a report template into a checked TTemplate; a fault in it throws
 * EReportError with the source name and line. ParseTemplate reads the root's font, then walks the
 * root's child elements in order: page settings go to ReadPage, and whatever else stands there
 * must be a known band, which ReadBand reads with its text and line objects. Bracketed text
 * becomes TExpr parts on the way, through TReader::Expression and ParsePart. Group levels and sums
 * follow last, as they need the full list of bands. Dataset and field names are checked for their
 * form, not for their existence.
 */
#include "RMTemplate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include <pugixml.hpp>

namespace rm {

const TBand* TTemplate::Find(TRMBandKind kind) const
{
    for (const TBand& b : Bands)
        if (b.Kind == kind) return &b;
    return nullptr;
}

std::vector<const TBand*> TTemplate::Groups(TRMBandKind kind) const
{
    // Indexed by GroupLevel, so this works only after NumberGroups and only for the two group
    // kinds: other bands keep level -1, which is no index. Where two bands of a kind share a
    // level, the first one stays.
    std::vector<const TBand*> levels(static_cast<size_t>(GroupCount), nullptr);
    for (const TBand& b : Bands)
        if (b.Kind == kind && !levels[static_cast<size_t>(b.GroupLevel)])
            levels[static_cast<size_t>(b.GroupLevel)] = &b;
    return levels;
}

namespace {

struct TBandName {
    const char* Element;
    TRMBandKind Kind;
};
// Element names are matched exactly, case included. An element that is neither here nor <page> is
// refused by ParseTemplate.
constexpr TBandName kBandNames[] = {
    {"title", TRMBandKind::Title},
    {"pageheader", TRMBandKind::PageHeader},
    {"masterheader", TRMBandKind::MasterHeader},
    {"masterdata", TRMBandKind::MasterData},
    {"masterfooter", TRMBandKind::MasterFooter},
    {"detailheader", TRMBandKind::DetailHeader},
    {"groupheader", TRMBandKind::GroupHeader},
    {"detaildata", TRMBandKind::DetailData},
    {"groupfooter", TRMBandKind::GroupFooter},
    {"detailfooter", TRMBandKind::DetailFooter},
    {"summary", TRMBandKind::Summary},
    {"pagefooter", TRMBandKind::PageFooter},
};

// Builds error messages that name the file and the line of the node at fault.
class TReader {
public:
    // The XML text is held by reference and must outlive the reader; lines are counted in it when
    // a message is built.
    TReader(const std::string& xml, std::string source) : xml_(xml), source_(std::move(source)) {}

    [[noreturn]] void Fail(const pugi::xml_node& at, const std::string& what) const
    {
        throw EReportError(source_ + ": line " + std::to_string(LineOf(at.offset_debug())) + ": " + what);
    }
    // For faults of the XML parser itself, which gives an offset but no node.
    [[noreturn]] void Fail(ptrdiff_t offset, const std::string& what) const
    {
        throw EReportError(source_ + ": line " + std::to_string(LineOf(offset)) + ": " + what);
    }

    double Number(const pugi::xml_node& n, const char* name, double fallback) const
    {
        const pugi::xml_attribute a = n.attribute(name);
        if (!a) return fallback;
        const char* text = a.value();
        const char* end = text + std::strlen(text);
        double v = 0;
        // The whole value must be a number with a dot for the decimals, whatever the locale:
        // "12.5" passes, while "12,5", "5mm", " 5" and an empty value fail. Only a missing
        // attribute takes the fallback.
        const auto [ptr, ec] = std::from_chars(text, end, v);
        // from_chars also reads "inf" and "nan". The finite test is needed for NaN, which would
        // slip through both range comparisons.
        if (ec != std::errc() || ptr != end || !std::isfinite(v) || v < -10000 || v > 10000)
            Fail(n, std::string("attribute ") + name + " is not a size in millimetres: \"" + text + "\"");
        return v;
    }
    double Size(const pugi::xml_node& n, const char* name, double fallback) const
    {
        const double v = Number(n, name, fallback);
        if (v < 0) Fail(n, std::string("attribute ") + name + " must not be negative");
        return v;
    }
    bool Flag(const pugi::xml_node& n, const char* name, bool fallback) const
    {
        const pugi::xml_attribute a = n.attribute(name);
        if (!a) return fallback;
        const std::string v = a.value();
        if (v == "true" || v == "1" || v == "yes") return true;
        if (v == "false" || v == "0" || v == "no") return false;
        // An empty or capitalised value such as "True" ends here too; the fallback stands in for a
        // missing attribute only.
        Fail(n, std::string("attribute ") + name + " must be true or false, not \"" + v + "\"");
    }
    TExpr Expression(const pugi::xml_node& n, const std::string& text) const;

private:
    int LineOf(ptrdiff_t offset) const
    {
        const auto end = xml_.begin() + std::clamp<ptrdiff_t>(offset, 0, static_cast<ptrdiff_t>(xml_.size()));
        return 1 + static_cast<int>(std::count(xml_.begin(), end, '\n'));
    }

    const std::string& xml_;
    std::string source_;
};

// Strips spaces and tabs only. A line break stays, and makes a name fail IsName later.
std::string Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool IsNameChar(char c)
{
    // Bytes from 0x80 up count as name characters, so UTF-8 letters may stand in names. The cast
    // matters because isalnum is undefined for negative values.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_' || c == '#';
}

bool IsName(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsNameChar); }

// "Dataset.Field" or "Dataset."Field"" (the field quoted may hold any character but a quote).
bool SplitFieldRef(const std::string& ref, std::string& dataset, std::string& field)
{
    // The first dot separates the two: Bills."Net.Sum" gives Bills and Net.Sum. Without the quotes
    // the second dot fails IsName. The outputs may be filled even when the result is false.
    const size_t dot = ref.find('.');
    if (dot == std::string::npos) return false;
    dataset = Trimmed(std::string_view(ref).substr(0, dot));
    std::string rest = Trimmed(std::string_view(ref).substr(dot + 1));
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        field = rest.substr(1, rest.size() - 2);
        return IsName(dataset) && !field.empty() && field.find('"') == std::string::npos;
    }
    field = rest;
    return IsName(dataset) && IsName(field);
}

// One bracketed expression, without its brackets.
TExprPart ParsePart(const std::string& inner, std::string& fault)
{
    std::string e = Trimmed(inner);
    // A second pair of brackets is allowed, so [[Total]] reads the same as [Total].
    if (e.size() >= 2 && e.front() == '[' && e.back() == ']') e = Trimmed(std::string_view(e).substr(1, e.size() - 2));
    TExprPart p;
    const size_t open = e.find('(');
    if (open != std::string::npos && e.back() == ')') {
        const std::string func = UpperCase(Trimmed(std::string_view(e).substr(0, open)));
        // For "Sum([Lines.Net])" the bracket opens at 3 and the size is 16, so 11 characters from
        // position 4 give "[Lines.Net]"; the inner brackets go next.
        std::string arg = Trimmed(std::string_view(e).substr(open + 1, e.size() - open - 2));
        if (arg.size() >= 2 && arg.front() == '[' && arg.back() == ']')
            arg = Trimmed(std::string_view(arg).substr(1, arg.size() - 2));
        if (func == "SUM" && SplitFieldRef(arg, p.Dataset, p.Field)) {
            p.Kind = TExprPart::TKind::Sum;
            return p;
        }
        if (func == "COUNT" && (IsName(arg) || SplitFieldRef(arg, p.Dataset, p.Field))) {
            p.Kind = TExprPart::TKind::Count;
            // A plain name passes IsName first, so SplitFieldRef has not run and Dataset is still
            // empty. A field given to COUNT is checked for form and then dropped: COUNT(Lines.Net)
            // counts rows just as COUNT(Lines) does.
            if (p.Dataset.empty()) p.Dataset = arg;
            p.Field.clear();
            return p;
        }
        fault = "unknown function or bad argument in [" + inner + "] (SUM(Dataset.Field), COUNT(Dataset))";
        return p;
    }
    if (SplitFieldRef(e, p.Dataset, p.Field)) {
        p.Kind = TExprPart::TKind::Field;
        return p;
    }
    // A name holds no dot, so the split above gave up at once and left Dataset and Field empty.
    if (IsName(e)) {
        p.Kind = TExprPart::TKind::Variable;
        p.Text = e;
        return p;
    }
    // Empty brackets end here as well. The fault goes back as text because this function has no
    // node to name; Expression adds it.
    fault = "bad expression [" + inner + "]";
    return p;
}

TExpr TReader::Expression(const pugi::xml_node& n, const std::string& text) const
{
    TExpr parts;
    std::string literal;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            literal += text[i++];
            continue;
        }
        // Counts nested brackets to find the partner of the one at i. In "Total [SUM([L.Net])]
        // due" the depth runs 1, 2, 1, 0, which gives the literal "Total ", one Sum part and the
        // literal " due". A ] outside brackets is plain text.
        int depth = 0;
        size_t j = i;
        for (; j < text.size(); ++j) {
            if (text[j] == '[')
                ++depth;
            else if (text[j] == ']' && --depth == 0)
                break;
        }
        if (j >= text.size()) Fail(n, "unclosed [ in \"" + text + "\"");
        // The literal so far must go in before the bracketed part to keep the text's order; the
        // exchange also empties it for the next run.
        if (!literal.empty()) parts.push_back({TExprPart::TKind::Literal, std::exchange(literal, {}), {}, {}});
        std::string fault;
        parts.push_back(ParsePart(text.substr(i + 1, j - i - 1), fault));
        if (!fault.empty()) Fail(n, fault);
        i = j + 1;
    }
    if (!literal.empty()) parts.push_back({TExprPart::TKind::Literal, literal, {}, {}});
    return parts;
}

TRMHAlign HAlignOf(const TReader& r, const pugi::xml_node& n)
{
    const std::string v = n.attribute("align").as_string("left");
    if (v == "left") return TRMHAlign::Left;
    if (v == "center") return TRMHAlign::Center;
    if (v == "right") return TRMHAlign::Right;
    r.Fail(n, "align must be left, center or right, not \"" + v + "\"");
}

TRMVAlign VAlignOf(const TReader& r, const pugi::xml_node& n)
{
    // A missing valign means center, while a missing align means left; both match the defaults in
    // TObject.
    const std::string v = n.attribute("valign").as_string("center");
    if (v == "top") return TRMVAlign::Top;
    if (v == "center") return TRMVAlign::Center;
    if (v == "bottom") return TRMVAlign::Bottom;
    r.Fail(n, "valign must be top, center or bottom, not \"" + v + "\"");
}

// "all", "none", or sides joined by commas: "left,top,right,bottom".
uint8_t FrameOf(const TReader& r, const pugi::xml_node& n)
{
    const std::string v = n.attribute("frame").as_string("none");
    if (v == "none") return 0;
    if (v == "all") return frAll;
    uint8_t sides = 0;
    size_t start = 0;
    // The test includes the end of the text so that an empty last side is seen: for "left," the
    // second pass starts at 5, the size, finds "" and fails. After the last side, start is size +
    // 1 and the loop ends. "all" and "none" count only when they stand alone.
    while (start <= v.size()) {
        const size_t comma = std::min(v.find(',', start), v.size());
        const std::string side = Trimmed(std::string_view(v).substr(start, comma - start));
        if (side == "left")
            sides |= frLeft;
        else if (side == "top")
            sides |= frTop;
        else if (side == "right")
            sides |= frRight;
        else if (side == "bottom")
            sides |= frBottom;
        else
            r.Fail(n, "frame side \"" + side + "\" is not left, top, right or bottom");
        start = comma + 1;
    }
    return sides;
}

// Attributes that are missing come from `base`: the built-in style for the root, and the root's
// font for each text object.
TRMFontStyle FontOf(const TReader& r, const pugi::xml_node& n, const TRMFontStyle& base)
{
    TRMFontStyle f = base;
    if (const pugi::xml_attribute a = n.attribute("font")) f.Name = a.value();
    f.Size = r.Size(n, "size", base.Size);
    if (f.Size < 1 || f.Size > 200) r.Fail(n, "font size must lie between 1 and 200 points");
    f.Bold = r.Flag(n, "bold", base.Bold);
    f.Italic = r.Flag(n, "italic", base.Italic);
    f.Underline = r.Flag(n, "underline", base.Underline);
    return f;
}

TObject TextObject(const TReader& r, const pugi::xml_node& n, const TRMFontStyle& font)
{
    TObject o;
    // Positions may be negative, sizes may not, hence Number for the first two and Size for the
    // next.
    o.Left = r.Number(n, "x", 0);
    o.Top = r.Number(n, "y", 0);
    o.Width = r.Size(n, "w", 0);
    o.Height = r.Size(n, "h", 0);
    // text() gives the first run of character data in the element, and pugixml drops a run of
    // nothing but white space by default.
    o.Text = r.Expression(n, n.text().as_string());
    o.Font = FontOf(r, n, font);
    o.HAlign = HAlignOf(r, n);
    o.VAlign = VAlignOf(r, n);
    o.WordWrap = r.Flag(n, "wrap", false);
    o.Frame = FrameOf(r, n);
    o.LineWidth = r.Size(n, "line-width", 0.5);
    // Both pictures are taken as they stand; a mistake in them is not reported at loading.
    o.Format = n.attribute("format").as_string();
    o.DateFormat = n.attribute("date-format").as_string();
    o.HideZero = r.Flag(n, "hide-zero", false);
    return o;
}

TObject LineObject(const TReader& r, const pugi::xml_node& n)
{
    TObject o;
    o.Kind = TRMPageItem::TKind::Line;
    o.Left = r.Number(n, "x1", 0);
    o.Top = r.Number(n, "y1", 0);
    // Width and Height are signed distances to the second point, not sizes: x1=50 and x2=10 give
    // -40. Making them positive would turn the line another way.
    o.Width = r.Number(n, "x2", 0) - o.Left;
    o.Height = r.Number(n, "y2", 0) - o.Top;
    o.LineWidth = r.Size(n, "width", 0.5);
    return o;
}

void ReadPage(const TReader& r, const pugi::xml_node& n, TRMPageSetup& page)
{
    const std::string size = n.attribute("size").as_string("A4");
    // A named size resets the whole set-up, margins included, while "custom" keeps what `page`
    // already holds. So this comes first, and the attributes below override it.
    if (size == "A4")
        page = kRMPageA4;
    else if (size == "A5")
        page = kRMPageA5;
    else if (size != "custom")
        r.Fail(n, "page size must be A4, A5 or custom, not \"" + size + "\"");
    page.Width = r.Size(n, "width", page.Width);
    page.Height = r.Size(n, "height", page.Height);
    const std::string orientation = n.attribute("orientation").as_string("portrait");
    // Width and height describe the upright sheet and are swapped here: 100 by 150 in landscape
    // becomes 150 wide and 100 high. The margins are not turned; they apply to the page as it is
    // printed.
    if (orientation == "landscape")
        std::swap(page.Width, page.Height);
    else if (orientation != "portrait")
        r.Fail(n, "orientation must be portrait or landscape");
    page.LeftMargin = r.Size(n, "left", page.LeftMargin);
    page.TopMargin = r.Size(n, "top", page.TopMargin);
    page.RightMargin = r.Size(n, "right", page.RightMargin);
    page.BottomMargin = r.Size(n, "bottom", page.BottomMargin);
    // Tested ahead of IsPaperSize, so a failure there can only mean a page that is too large.
    if (page.Width < kRMSmallestPaperMm || page.Height < kRMSmallestPaperMm)
        r.Fail(n, "the page is smaller than 20 mm");
    if (!IsPaperSize(page.Width, page.Height)) r.Fail(n, "the page is larger than any paper (1189 mm)");
    if (page.LeftMargin + page.RightMargin >= page.Width || page.TopMargin + page.BottomMargin >= page.Height)
        r.Fail(n, "the margins leave no room on the page");
}

void CollectSums(const TExpr& e, std::vector<TSumKey>& sums)
{
    for (const TExprPart& p : e) {
        if (p.Kind != TExprPart::TKind::Sum && p.Kind != TExprPart::TKind::Count) continue;
        // A count has an empty Field, which keeps it apart from the sums over the same dataset.
        // SUM(L.Net) used twice and COUNT(L) once make two keys. Names compare with case, so
        // SUM(l.net) would be a third.
        const TSumKey key{p.Dataset, p.Kind == TExprPart::TKind::Sum ? p.Field : std::string()};
        if (std::find(sums.begin(), sums.end(), key) == sums.end()) sums.push_back(key);
    }
}

bool HasAggregate(const TExpr& e)
{
    return std::any_of(e.begin(), e.end(), [](const TExprPart& p) {
        return p.Kind == TExprPart::TKind::Sum || p.Kind == TExprPart::TKind::Count;
    });
}

std::string ExprText(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_string(); }

TBand ReadBand(const TReader& r, const pugi::xml_node& n, TRMBandKind kind, const TRMFontStyle& font)
{
    TBand b;
    b.Kind = kind;
    b.Height = r.Size(n, "height", 0);
    b.Dataset = n.attribute("dataset").as_string();
    if (!b.Dataset.empty() && !IsName(b.Dataset)) r.Fail(n, "bad dataset name \"" + b.Dataset + "\"");
    // A missing attribute reads as "" and becomes an empty expression, which the checks below take
    // as not given.
    b.SortBy = r.Expression(n, ExprText(n, "sort"));
    b.GroupBy = r.Expression(n, ExprText(n, "by"));
    b.Repeat = r.Flag(n, "repeat", true);
    b.OnFirstPage = r.Flag(n, "first-page", true);
    b.Visible = r.Flag(n, "visible", true);
    const bool dataBand = kind == TRMBandKind::MasterData || kind == TRMBandKind::DetailData;
    const bool groupBand = kind == TRMBandKind::GroupHeader || kind == TRMBandKind::GroupFooter;
    // A master data band may do without a dataset and then prints once; a detail band may not.
    if (kind == TRMBandKind::DetailData && b.Dataset.empty()) r.Fail(n, "detaildata needs a dataset");
    if (!dataBand && (!b.Dataset.empty() || !b.SortBy.empty())) r.Fail(n, "only data bands take dataset and sort");
    if (groupBand && b.GroupBy.empty()) r.Fail(n, "a group band needs by=\"[expression]\"");
    // ParseTemplate gathers sums from the objects' texts alone, so an aggregate in these two would
    // have no entry in Sums.
    if (HasAggregate(b.SortBy) || HasAggregate(b.GroupBy)) r.Fail(n, "sort and by take no SUM or COUNT");
    for (const pugi::xml_node& child : n.children()) {
        // Comments and loose text between the objects are passed over; only an unknown element is
        // a fault.
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name == "text")
            b.Objects.push_back(TextObject(r, child, font));
        else if (name == "line")
            b.Objects.push_back(LineObject(r, child));
        else
            r.Fail(child, "unknown object <" + name + "> (text, line)");
    }
    return b;
}

std::string ExprKey(const TExpr& e)
{
    std::string key;
    // The separators keep neighbouring names apart: dataset AB with field C must not equal A with
    // BC. The kind is part of the key, so the literal X and the variable [X] differ.
    for (const TExprPart& p : e)
        key +=
            std::to_string(static_cast<int>(p.Kind)) + '\x1f' + p.Text + '\x1f' + p.Dataset + '\x1f' + p.Field + '\x1e';
    return key;
}

// Group bands are paired by their expression; levels follow the order of first appearance.
void NumberGroups(const TReader& r, const pugi::xml_node& root, TTemplate& t)
{
    std::vector<std::string> keys;
    for (TBand& b : t.Bands) {
        if (b.Kind != TRMBandKind::GroupHeader && b.Kind != TRMBandKind::GroupFooter) continue;
        const std::string key = ExprKey(b.GroupBy);
        auto it = std::find(keys.begin(), keys.end(), key);
        // The iterator is taken anew from insert, as growing the vector may invalidate the old
        // one. Headers by A and B followed by footers by B and A get the levels 0, 1, 1, 0, and
        // GroupCount is 2.
        if (it == keys.end()) it = keys.insert(keys.end(), key);
        b.GroupLevel = static_cast<int>(it - keys.begin());
    }
    t.GroupCount = static_cast<int>(keys.size());
    if (t.GroupCount > 0 && !t.Find(TRMBandKind::DetailData) && !t.Find(TRMBandKind::MasterData))
        r.Fail(root, "group bands need a data band");
}

}  // namespace

std::shared_ptr<const TTemplate> ParseTemplate(const std::string& xml, const std::string& sourceName)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    const TReader r(xml, sourceName);
    if (!parsed) r.Fail(parsed.offset, std::string("not a well-formed template: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "report") != 0) r.Fail(root, "the template's root element must be <report>");

    auto t = std::make_shared<TTemplate>();
    t->Name = root.attribute("name").as_string();
    // Stands if the template has no <page>, and is what a "custom" size starts from.
    t->Page = kRMPageA4;
    // Read before the bands, because their text objects inherit from it.
    const TRMFontStyle font = FontOf(r, root, TRMFontStyle{});
    for (const pugi::xml_node& n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        const std::string name = n.name();
        if (name == "page") {
            ReadPage(r, n, t->Page);
            continue;
        }
        const auto* band = std::find_if(std::begin(kBandNames), std::end(kBandNames),
                                        [&](const TBandName& b) { return name == b.Element; });
        if (band == std::end(kBandNames)) r.Fail(n, "unknown band <" + name + ">");
        const bool groupBand = band->Kind == TRMBandKind::GroupHeader || band->Kind == TRMBandKind::GroupFooter;
        // Only group bands may occur more than once, one for each level. The test must come before
        // the band is added, or it would find itself.
        if (!groupBand && t->Find(band->Kind)) r.Fail(n, "a template has one <" + name + "> at most");
        t->Bands.push_back(ReadBand(r, n, band->Kind, font));
    }
    // Needs all bands in place: a footer finds its header's level by expression, and the data band
    // may stand after the groups.
    NumberGroups(r, root, *t);
    // Goes through invisible bands too, so their sums are listed like the others.
    for (const TBand& b : t->Bands)
        for (const TObject& o : b.Objects) CollectSums(o.Text, t->Sums);
    return t;
}

}  // namespace rm
