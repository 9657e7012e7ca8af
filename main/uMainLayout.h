// Building blocks of the windows' layouts: aligned panels, vertical caption strips,
// list columns from a table, and the framework's alignment of children.
#pragma once

#include <span>
#include <string>

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"

enum class TColumnKind : uint8_t { Text, Check, Money };

// One row of a list's column table; the column is named list name + Field.
struct TColumnDef {
    TColumnKind Kind = TColumnKind::Text;
    const char* Field = "";
    const char* Caption = "";
    int Width = 0;                 // 0: the grid's default
    TAlignment Alignment = TAlignment::taLeftJustify;
    TAlignment HeaderAlignment = TAlignment::taCenter;
    int Band = 0;
    bool Visible = true;
    int MinWidth = 0;              // 0: the grid's default
};

// A flat list filling its parent: grid lines, no root lines, sorting by a header click.
TdxTreeList* NewList(TComponent* owner, const std::string& name, TControl* parent);
// Every column is read-only; the caller opens the one that takes input.
TdxTreeListColumn* AddColumn(TComponent* owner, TdxTreeList* list, const TColumnDef& def);
void AddColumns(TComponent* owner, TdxTreeList* list, std::span<const TColumnDef> columns);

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
    void CloseGap() { left_ -= gap_; }   // the next control sits directly beside the last

private:
    int left_, top_, gap_;
};

// Gives each aligned child of `parent` (and theirs, recursively) its bounds, as the form
// framework does: top, bottom, left and right edges, then the client area.
void ArrangeAligned(TControl* parent);
