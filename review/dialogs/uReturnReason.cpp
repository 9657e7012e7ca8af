/*
 * Asks for the reason a bill is returned: btnOkClick closes the dialog with mrOk once the trimmed
 * text is not empty, and AskReturnReason then passes result and text to its caller.
 */
#include "dialogs/uReturnReason.h"

#include "common/uLayout.h"
#include "common/uModalDialog.h"
#include "module/MHospReview.h"
#include "platform/SysUtils.h"

TfrmReturnReason::TfrmReturnReason(TComponent* owner) : TForm(owner)
{
    DressDialog(this, "退单", 460, 120);
    SetFont(TFont{.Name = "宋体", .Height = -12, .Charset = TFontCharset::Ansi});
    Panel1 = NewPanel(this, "Panel1", this, TAlign::alBottom, 44);
    TPlacer row(12, 20);
    edtReason = NewLabelledField<TEdit>(this, this, row, "LbReason", "退单原因", LbReason, "edtReason", 360, kInput);
    TPlacer buttons(460 - 2 * (75 + 8), 10);
    btnOk = NewButton<TButton>(this, Panel1, "btnOk", "确定(&O)", buttons, 75);
    btnCancel = NewButton<TButton>(this, Panel1, "btnCancel", "取消(&C)", buttons, 75);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
    ArrangeAligned();
}

void TfrmReturnReason::btnOkClick(TObject*)
{
    OutReason = Trim(edtReason->Text());
    // A blank reason keeps the dialog open, so mrOk always comes with a text.
    if (OutReason.empty()) {
        FuncStorage->Alert("请填写退单原因！");
        edtReason->SetFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TfrmReturnReason::btnCancelClick(TObject*) { Close(); }

bool AskReturnReason(std::string& reason)
{
    bool confirmed = false;
    ShowDialogModal(
        frmReturnReason, [](TfrmReturnReason&) {},
        [&](TfrmReturnReason& dialog) {
            confirmed = dialog.ModalResult() == mrOk;
            // Written on cancel too, replacing what the caller had there, so callers must go by
            // the returned flag and not by the text.
            reason = dialog.OutReason;
        });
    return confirmed;
}
