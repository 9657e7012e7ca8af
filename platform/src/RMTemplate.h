// A report template as read from its XML text, ready for the layout.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/RMPages.h"
#include "platform/RMReport.h"

namespace rm {

// A piece of an object's text: fixed text, or one bracketed expression.
struct TExprPart {
    enum class TKind : uint8_t { Literal, Field, Variable, Sum, Count };
    TKind Kind = TKind::Literal;
    std::string Text;     // the literal, or the variable's name
    std::string Dataset;  // Field, Sum, Count: the link's name
    std::string Field;    // Field, Sum: the field's name (Count may leave it empty)
};
using TExpr = std::vector<TExprPart>;

struct TObject {
    TRMPageItem::TKind Kind = TRMPageItem::TKind::Text;
    double Left = 0, Top = 0, Width = 0, Height = 0;  // within the band
    TExpr Text;
    TRMFontStyle Font;
    TRMHAlign HAlign = TRMHAlign::Left;
    TRMVAlign VAlign = TRMVAlign::Center;
    bool WordWrap = false;
    uint8_t Frame = 0;
    double LineWidth = 0.5;
    std::string Format;      // FormatFloat format for numbers ("money": the host's)
    std::string DateFormat;  // yyyy mm dd m d for dates
    bool HideZero = false;   // a number that is zero prints nothing
};

struct TBand {
    TRMBandKind Kind = TRMBandKind::Title;
    double Height = 0;
    std::string Dataset;      // data bands: the link whose rows it prints (none: prints once)
    TExpr SortBy;             // data bands: rows in the order of this text (stable)
    TExpr GroupBy;            // group bands: a new group starts where this text changes
    int GroupLevel = -1;      // group bands: 0 for the outermost group
    bool Repeat = true;       // header bands: printed again at the top of each new page
    bool OnFirstPage = true;  // page header
    bool Visible = true;      // an invisible data band still counts its rows into sums
    std::vector<TObject> Objects;
};

struct TSumKey {
    std::string Dataset, Field;  // Field empty: a row count
    friend bool operator==(const TSumKey&, const TSumKey&) = default;
};

struct TTemplate {
    std::string Name;
    TRMPageSetup Page;
    std::vector<rm::TBand> Bands;   // in template order
    std::vector<rm::TSumKey> Sums;  // every SUM and COUNT the template names
    int GroupCount = 0;
    // The first band of `kind`, or nullptr.
    const rm::TBand* Find(TRMBandKind kind) const;
    std::vector<const rm::TBand*> Groups(TRMBandKind kind) const;  // by level, nullptr where a level has none
};

// Reads a template; EReportError naming `sourceName` and the line for any fault.
std::shared_ptr<const TTemplate> ParseTemplate(const std::string& xml, const std::string& sourceName);

}  // namespace rm
