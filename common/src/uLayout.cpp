#include "common/uLayout.h"

namespace {

constexpr TColor kGridLineGrey = RGB(170, 170, 170);
constexpr int kStripWidth = 20;
constexpr int kHeaderHeight = 20;

TdxTreeListColumn* NewColumn(TColumnKind kind, TComponent* owner, const std::string& name)
{
    switch (kind) {
    case TColumnKind::Check: return NewComponent<TdxTreeListCheckColumn>(owner, name);
    case TColumnKind::Money: return NewComponent<TdxTreeListCurrencyColumn>(owner, name);
    case TColumnKind::Text: break;
    }
    return NewComponent<TdxTreeListColumn>(owner, name);
}

// The fixed band holds the columns of band 0; its width is theirs.
void AddFixedBand(TdxTreeList* list)
{
    int fixedWidth = 0;
    for (int i = 0; i < list->ColumnCount(); ++i)
        if (list->Columns(i)->BandIndex() == 0) fixedWidth += list->Columns(i)->Width();
    list->Bands() = {TdxTreeListBand{"", fixedWidth, true}, TdxTreeListBand{"", 0, false}};
}

}  // namespace

TdxTreeList* NewBandedList(TComponent* owner, const std::string& name, TControl* parent,
                           std::span<const TColumnDef> columns)
{
    auto* list = NewList(owner, name, parent);
    list->SetGridLineColor(kGridLineGrey);
    AddColumns(owner, list, columns);
    AddFixedBand(list);
    return list;
}

TdxTreeList* NewOrgTree(TComponent* owner, const std::string& name, TControl* parent, TImageList* images,
                        const std::string& columnName, int columnWidth, TdxTreeListColumn*& column)
{
    auto* tree = NewComponent<TdxTreeList>(owner, name);
    tree->SetParent(parent);
    tree->SetAlign(TAlign::alClient);
    tree->SetShowHeader(false);
    tree->SetShowBorder(false);
    tree->SetScrollBars(TScrollStyle::ssVertical);
    tree->SetImages(images);
    tree->SetTreeLineColor(clGrayText);
    column = NewComponent<TdxTreeListColumn>(owner, columnName);
    column->SetTreeList(tree);
    column->SetWidth(columnWidth);
    column->SetReadOnly(true);
    return tree;
}

TMenuItem* NewMenuItem(TComponent* owner, TPopupMenu* menu, const std::string& name, const std::string& caption,
                       int rightTag)
{
    auto* item = NewComponent<TMenuItem>(owner, name);
    item->SetCaption(caption);
    item->SetTag(rightTag);
    menu->Add(item);
    return item;
}

TPanel* NewTreeSide(TComponent* owner, TControl* parent, const std::string& panelName, int width,
                    const std::string& headerName, const std::string& headerCaption, TPanel*& header,
                    const std::string& splitterName, TSplitter*& splitter)
{
    TPanel* side = NewPanel(owner, panelName, parent, TAlign::alLeft, width);
    side->SetBevelInner(TBevelCut::bvLowered);
    header = NewPanel(owner, headerName, side, TAlign::alTop, kHeaderHeight, headerCaption);
    splitter = NewComponent<TSplitter>(owner, splitterName);
    splitter->SetParent(parent);
    splitter->SetAlign(TAlign::alLeft);
    splitter->SetWidth(3);
    return side;
}

TColumnDef& ColumnOf(std::vector<TColumnDef>& columns, std::string_view field)
{
    for (auto& c : columns)
        if (field == c.Field) return c;
    throw EComponentError("No column " + std::string(field));
}

TPanel* NewPanel(TComponent* owner, const std::string& name, TControl* parent, TAlign align, int size,
                 const std::string& caption)
{
    auto* panel = NewComponent<TPanel>(owner, name);
    panel->SetParent(parent);
    panel->SetAlign(align);
    if (align == TAlign::alLeft || align == TAlign::alRight) panel->SetWidth(size);
    if (align == TAlign::alTop || align == TAlign::alBottom) panel->SetHeight(size);
    panel->SetCaption(caption);
    return panel;
}

std::string VerticalText(const std::string& word)
{
    std::string text;
    for (size_t i = 0; i < word.size();) {
        size_t length = 1;
        while (i + length < word.size() && (static_cast<unsigned char>(word[i + length]) & 0xC0) == 0x80) ++length;
        if (!text.empty()) text += "\r\n \r\n";
        text += word.substr(i, length);
        i += length;
    }
    return text;
}

void ShowVerticalCaption(TLabel* label, const std::string& word)
{
    label->SetCaption(VerticalText(word));
    label->SetTop((label->Parent()->Height() - label->Height()) / 2);
}

TLabel* NewCaptionStrip(TComponent* owner, TControl* parent, const std::string& stripName, TPanel*& strip,
                        const std::string& labelName)
{
    strip = NewPanel(owner, stripName, parent, TAlign::alLeft, kStripWidth);
    auto* label = NewComponent<TLabel>(owner, labelName);
    label->SetParent(strip);
    label->SetLeft(3);
    return label;
}

TdxTreeList* NewList(TComponent* owner, const std::string& name, TControl* parent)
{
    auto* list = NewComponent<TdxTreeList>(owner, name);
    list->SetParent(parent);
    list->SetAlign(TAlign::alClient);
    list->SetShowGrid(true);
    list->SetShowRoot(false);
    list->SetHeaderSorting(true);
    return list;
}

TdxTreeListColumn* AddColumn(TComponent* owner, TdxTreeList* list, const TColumnDef& def)
{
    TdxTreeListColumn* column = NewColumn(def.Kind, owner, list->Name() + def.Field);
    column->SetTreeList(list);
    column->SetCaption(def.Caption);
    if (def.Width > 0) column->SetWidth(def.Width);
    if (def.MinWidth > 0) column->SetMinWidth(def.MinWidth);
    column->SetAlignment(def.Alignment);
    column->SetHeaderAlignment(def.HeaderAlignment);
    column->SetBandIndex(def.Band);
    column->SetVisible(def.Visible);
    column->SetReadOnly(true);
    return column;
}

void AddColumns(TComponent* owner, TdxTreeList* list, std::span<const TColumnDef> columns)
{
    for (const auto& def : columns) AddColumn(owner, list, def);
}

namespace {

// Roughly the width of a caption in the 9-point font: CJK characters 12 pixels, others 6.
int CaptionWidth(const std::string& text)
{
    int width = 0;
    for (unsigned char ch : text)
        if (ch < 0x80)
            width += 6;
        else if (ch >= 0xE0)
            width += 12;  // lead byte of a three-byte character
    return width;
}

}  // namespace

void TPlacer::PlaceLabel(TLabel* label)
{
    label->SetLeft(left_);
    label->SetTop(top_ + 4);
    if (label->Width() == 0) label->SetWidth(CaptionWidth(label->Caption()));
    left_ += label->Width() + 2;
}

void TPlacer::Place(TControl* control, int width, int height)
{
    control->SetBounds(left_, top_, width, height);
    left_ += width + gap_;
}

TTabSheet* NewTab(TComponent* owner, TPageControl* pages, const std::string& name, const std::string& caption)
{
    auto* sheet = NewComponent<TTabSheet>(owner, name);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    return sheet;
}

void DressModuleWindow(TForm* window)
{
    window->SetBounds(0, 51, 1024, 640);
    window->SetClientWidth(1024);
    window->SetClientHeight(640);
    window->SetBorderStyle(TFormBorderStyle::bsNone);
    window->SetColor(clBtnFace);
    window->SetFont(TFont{.Name = "宋体", .Height = -12, .Charset = TFontCharset::Ansi});
    window->SetShowHint(true);
}

void DressDialog(TCustomForm* dialog, const std::string& caption, int clientWidth, int clientHeight)
{
    dialog->SetCaption(caption);
    dialog->SetBorderStyle(TFormBorderStyle::bsDialog);
    dialog->SetBounds(0, 0, clientWidth, clientHeight);
    dialog->SetClientWidth(clientWidth);
    dialog->SetClientHeight(clientHeight);
    dialog->SetPosition(TPosition::poScreenCenter);
    dialog->SetColor(clBtnFace);
}

void NewTickedTotals(TComponent* owner, TTickedTotals& totals, TControl* panel, const TTickedTotalsCaptions& captions)
{
    TPlacer row(8, 1);
    totals.edtUpNum = NewLabelledField<TEdit>(owner, panel, row, "LbUpNum", captions.Count, totals.LbUpNum, "edtUpNum",
                                              80, kDisplayOnly);
    totals.dxCEUpTotal = NewLabelledField<TdxCurrencyEdit>(owner, panel, row, "LbUpTotal", captions.Total,
                                                           totals.LbUpTotal, "dxCEUpTotal", 110, kDisplayOnly);
    totals.dxCEUpCanFee = NewLabelledField<TdxCurrencyEdit>(owner, panel, row, "LbUpCanFee", captions.CanFee,
                                                            totals.LbUpCanFee, "dxCEUpCanFee", 110, kDisplayOnly);
    totals.dxCEUpFreeFee = NewLabelledField<TdxCurrencyEdit>(owner, panel, row, "LbUpFreeFee", captions.FreeFee,
                                                             totals.LbUpFreeFee, "dxCEUpFreeFee", 110, kDisplayOnly);
}
