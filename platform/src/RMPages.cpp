/*
 * Checks paper sizes and gathers the text of laid-out pages; a search looks at one text item at a
 * time, so a phrase split over two items is not found.
 */
#include "platform/RMPages.h"

bool IsPaperSize(double width, double height)
{
    // Both limits belong to the range, so a side of exactly the smallest or largest size passes. A
    // NaN fails the comparison and is refused.
    const auto side = [](double mm) { return mm >= kRMSmallestPaperMm && mm <= kRMLargestPaperMm; };
    return side(width) && side(height);
}

std::string TRMPage::Text() const
{
    std::string text;
    for (const TRMPageItem& item : Items) {
        if (item.Kind != TRMPageItem::TKind::Text) continue;
        text += item.Text;
        text += '\n';
    }
    return text;
}

std::vector<std::string> TRMPage::TextsOf(TRMBandKind kind) const
{
    std::vector<std::string> texts;
    for (const TRMPageItem& item : Items)
        if (item.Kind == TRMPageItem::TKind::Text && item.Band == kind) texts.push_back(item.Text);
    return texts;
}

std::string TRMPreparedReport::Text() const
{
    std::string text;
    for (const TRMPage& page : Pages) text += page.Text();
    return text;
}

bool TRMPreparedReport::Contains(const std::string& text) const
{
    for (const TRMPage& page : Pages)
        for (const TRMPageItem& item : page.Items)
            if (item.Kind == TRMPageItem::TKind::Text && item.Text.find(text) != std::string::npos) return true;
    return false;
}
