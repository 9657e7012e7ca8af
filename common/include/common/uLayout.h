// Building blocks of every window's layout: aligned panels, vertical caption strips, lists and
// trees, list columns from a table, rows of buttons and fields.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

enum class TColumnKind : uint8_t { Text, Check, Money };

// The shorthand of the column tables: `using namespace column_table;` where a table is written.
namespace column_table {
inline constexpr TAlignment L = TAlignment::taLeftJustify;
inline constexpr TAlignment C = TAlignment::taCenter;
inline constexpr TAlignment R = TAlignment::taRightJustify;
using K = TColumnKind;
}  // namespace column_table

// One row of a list's column table; the column is named list name + Field.
struct TColumnDef {
    TColumnKind Kind = TColumnKind::Text;
    const char* Field = "";
    const char* Caption = "";
    int Width = 0;  // 0: the grid's default
    TAlignment Alignment = TAlignment::taLeftJustify;
    TAlignment HeaderAlignment = TAlignment::taCenter;
    int Band = 0;
    bool Visible = true;
    int MinWidth = 0;  // 0: the grid's default
};

// A flat list filling its parent: grid lines, no root lines, sorting by a header click.
TdxTreeList* NewList(TComponent* owner, const std::string& name, TControl* parent);
// Every column is read-only; the caller opens the one that takes input.
TdxTreeListColumn* AddColumn(TComponent* owner, TdxTreeList* list, const TColumnDef& def);
void AddColumns(TComponent* owner, TdxTreeList* list, std::span<const TColumnDef> columns);
// The row of a column table for `field`, to derive one table from another; EComponentError when absent.
TColumnDef& ColumnOf(std::vector<TColumnDef>& columns, std::string_view field);

// A bill list with the fixed band and light grey lines (tabs 2 to 5, the add and history detail dialogs).
TdxTreeList* NewBandedList(TComponent* owner, const std::string& name, TControl* parent,
                           std::span<const TColumnDef> columns);

// An institution or bill-series tree: one headerless column, node images, no border, only a
// vertical scroll bar.
TdxTreeList* NewOrgTree(TComponent* owner, const std::string& name, TControl* parent, TImageList* images,
                        const std::string& columnName, int columnWidth, TdxTreeListColumn*& column);
// The left side of a tab with a tree: a panel of `width` with a header over the tree, then the splitter.
TPanel* NewTreeSide(TComponent* owner, TControl* parent, const std::string& panelName, int width,
                    const std::string& headerName, const std::string& headerCaption, TPanel*& header,
                    const std::string& splitterName, TSplitter*& splitter);
// A popup menu's item with the right number `rightTag` (0: none).
TMenuItem* NewMenuItem(TComponent* owner, TPopupMenu* menu, const std::string& name, const std::string& caption,
                       int rightTag = 0);

// `size` is the width of a left or right panel and the height of a top or bottom one.
TPanel* NewPanel(TComponent* owner, const std::string& name, TControl* parent, TAlign align, int size = 0,
                 const std::string& caption = "");
// A 20-wide strip at the parent's left edge holding the label of a vertical caption.
TLabel* NewCaptionStrip(TComponent* owner, TControl* parent, const std::string& stripName, TPanel*& strip,
                        const std::string& labelName);

// Places controls of a row left to right.
class TPlacer {
public:
    TPlacer(int left, int top, int gap = 8) : left_(left), top_(top), gap_(gap) {}
    void PlaceLabel(TLabel* label);
    void Place(TControl* control, int width, int height);
    void CloseGap() { left_ -= gap_; }  // the next control sits directly beside the last

private:
    int left_, top_, gap_;
};

// A button placed next in `row`, 25 high, with the right number `rightTag` (0: none).
template <class T>
T* NewButton(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption, TPlacer& row,
             int width, int rightTag = 0)
{
    auto* button = NewComponent<T>(owner, name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetTag(rightTag);
    row.Place(button, width, 25);
    return button;
}

// A totals or input field with its caption label before it.
template <class T>
T* NewLabelledField(TComponent* owner, TControl* parent, TPlacer& row, const std::string& labelName,
                    const std::string& caption, TLabel*& label, const std::string& fieldName, int width,
                    bool displayOnly)
{
    label = NewComponent<TLabel>(owner, labelName);
    label->SetParent(parent);
    label->SetCaption(caption);
    row.PlaceLabel(label);
    auto* field = NewComponent<T>(owner, fieldName);
    field->SetParent(parent);
    row.Place(field, width, 20);
    if (displayOnly) {
        field->SetEnabled(false);
        field->SetColor(clBtnFace);
    }
    return field;
}

inline constexpr bool kDisplayOnly = true;
inline constexpr bool kInput = false;

// The captions of a ticked list's totals row, left to right.
struct TTickedTotalsCaptions {
    const char* Count;
    const char* Total;
    const char* CanFee;
    const char* FreeFee;
};

// The totals row of a ticked list, by the names the bill-making tab gives its fields; the add
// dialog's list has the same row.
struct TTickedTotals {
    TLabel* LbUpNum = nullptr;
    TEdit* edtUpNum = nullptr;
    TLabel* LbUpTotal = nullptr;
    TdxCurrencyEdit* dxCEUpTotal = nullptr;
    TLabel* LbUpCanFee = nullptr;
    TdxCurrencyEdit* dxCEUpCanFee = nullptr;
    TLabel* LbUpFreeFee = nullptr;
    TdxCurrencyEdit* dxCEUpFreeFee = nullptr;
};

// The totals row in `panel`, display only, owned by `owner`.
void NewTickedTotals(TComponent* owner, TTickedTotals& totals, TControl* panel, const TTickedTotalsCaptions& captions);

// The vertical caption of a strip: one character per line, a line holding one blank between
// characters, the label centred vertically in its strip.
std::string VerticalText(const std::string& word);
void ShowVerticalCaption(TLabel* label, const std::string& word);

// The sizes of the left side of a tab with a tree, and of its one column.
inline constexpr int kTreePanelWidth = 233;
inline constexpr int kOrgColumnWidth = 250;

// A tab sheet of `pages`.
TTabSheet* NewTab(TComponent* owner, TPageControl* pages, const std::string& name, const std::string& caption);

// A module's main window as the host embeds it: 1024 x 640 at the shell's module area, no
// border, the 9-point 宋体, hints shown.
void DressModuleWindow(TForm* window);

// A modal dialog's frame: caption, dialog border, the client size, centred on the screen.
void DressDialog(TCustomForm* dialog, const std::string& caption, int clientWidth, int clientHeight);
