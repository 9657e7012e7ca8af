// The pages a report builds: what a preview shows, a printer prints and a test reads.
// Positions and sizes in millimetres from the sheet's top left corner; font sizes in points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TRMHAlign : uint8_t { Left, Center, Right };
enum class TRMVAlign : uint8_t { Top, Center, Bottom };

// Sides of a text's frame, combined as bits.
enum TRMFrameSide : uint8_t { frLeft = 1, frTop = 2, frRight = 4, frBottom = 8, frAll = 15 };

struct TRMFontStyle {
    std::string Name = "宋体";
    double Size = 10.5;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    friend bool operator==(const TRMFontStyle&, const TRMFontStyle&) = default;
};

// The kinds of band, in the order a report prints them.
enum class TRMBandKind : uint8_t {
    Title,
    PageHeader,
    MasterHeader,
    MasterData,
    MasterFooter,
    DetailHeader,
    GroupHeader,
    DetailData,
    GroupFooter,
    DetailFooter,
    Summary,
    PageFooter
};

// One printed object: a text in its box (with the box's frame), or a line from
// (Left, Top) to (Left + Width, Top + Height).
struct TRMPageItem {
    enum class TKind : uint8_t { Text, Line };
    TKind Kind = TKind::Text;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Text;
    TRMFontStyle Font;
    TRMHAlign HAlign = TRMHAlign::Left;
    TRMVAlign VAlign = TRMVAlign::Center;
    bool WordWrap = false;
    uint8_t Frame = 0;                      // TRMFrameSide bits
    double LineWidth = 0.5;                 // points, for frames and lines
    TRMBandKind Band = TRMBandKind::Title;  // the band that printed it
    int BandRow = 0;                        // the band's print on this page, counted from 0
    // A text that is one number and nothing else: the number, and the format it printed in
    // (empty: as it stands), so that a spreadsheet holds it as a number.
    bool IsNumber = false;
    double Number = 0;
    std::string NumberFormat;
};

// The sizes of paper, in millimetres: no side shorter than 20 or longer than A0's 1189. A page of
// another size is refused where pages come in (templates, saved reports), so that nothing sizes a
// grid or a picture by it.
inline constexpr double kRMSmallestPaperMm = 20;
inline constexpr double kRMLargestPaperMm = 1189;
bool IsPaperSize(double width, double height);

struct TRMPage {
    double Width = 210, Height = 297;
    std::vector<TRMPageItem> Items;
    // Every text of the page, in print order, one per line.
    std::string Text() const;
    // The texts printed by bands of `kind`, in print order.
    std::vector<std::string> TextsOf(TRMBandKind kind) const;
};

struct TRMPreparedReport {
    std::string Name;  // the template's report name (the file's stem when it gives none)
    std::vector<TRMPage> Pages;
    std::string Text() const;  // all pages' texts
    bool Contains(const std::string& text) const;
};
