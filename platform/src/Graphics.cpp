// Text metrics: the host's, or the fixed measure when no host installed any.
#include "platform/Graphics.h"

namespace {

class TFixedTextMetrics : public TTextMetrics {
public:
    int TextWidth(const TFont& font, std::string_view utf8) override { return FixedTextWidth(font, utf8); }
    int TextHeight(const TFont& font) override { return FontPixelHeight(font); }
};

TFixedTextMetrics fixedMetrics;
TTextMetrics* installedMetrics = nullptr;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void SetTextMetrics(TTextMetrics* metrics) { installedMetrics = metrics; }

TTextMetrics& TextMetrics() { return installedMetrics ? *installedMetrics : fixedMetrics; }

// A positive Height is the cell height, leading included; the character takes about 3/4 of it.
int FontPixelHeight(const TFont& font) { return font.Height < 0 ? -font.Height : font.Height * 3 / 4; }

int FixedTextWidth(const TFont& font, std::string_view utf8)
{
    const int full = FontPixelHeight(font);
    int width = 0;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x80)
            width += full / 2;
        else if (!IsContinuationByte(c))
            width += full;
    }
    return width;
}
