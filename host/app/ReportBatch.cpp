/*
 * Prints by working the module's own window as a user would: open the function, bring up the
 * button's page, focus the row, click. Handlers set on the driver beforehand catch what the click
 * brings up: reports, message boxes and modal forms. The number of reports written then decides
 * between success and an exception that carries the collected messages.
 */
#include "app/ReportBatch.h"

#include <iostream>

#include "app/Shell.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPreview.h"
#include "services/QtUiDriver.h"

namespace {

// The click that prints the document, and for the fee lists the dialog's form.
struct ReportCommand {
    const char* Kind;
    const char* Button;
    const char* DialogChoice;  // the radio button chosen in the fee-list dialog; nullptr: no dialog
};
// "daily" and "total" share one button and differ only in the radio button chosen in its dialog.
constexpr ReportCommand kCommands[] = {
    {"settlement", "btnOutFee", nullptr},
    {"approval", "btnFeeGs", nullptr},
    {"daily", "btnFeeInfo", "rbDate"},
    {"total", "btnFeeInfo", "rbAll"},
};

const ReportCommand& CommandOf(const QString& kind)
{
    for (const ReportCommand& c : kCommands)
        if (kind == QLatin1String(c.Kind)) return c;
    throw Exception("Unknown report \"" + peers::Std(kind) + "\"; one of " + kReportKinds);
}

template <class T> T& Named(const TComponent& owner, const std::string& name)
{
    T* found = owner.FindAs<T>(name);
    if (!found) throw Exception("The module's window has no " + name);
    return *found;
}

void ShowPageOf(TControl& control)
{
    // Walks outwards from the control, so that with nested page controls the sheet at each level
    // is selected.
    for (TControl* c = &control; c; c = c->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c); sheet && sheet->PageControl())
            sheet->PageControl()->SelectPage(sheet);
}

// In the fee-list dialog: the form, print, close.
void PrintInDialog(TCustomForm& dialog, const char* choice)
{
    Named<TRadioButton>(dialog, choice).Choose();
    Named<TButton>(dialog, "btnPrint").Click();
    dialog.SetModalResult(mrCancel);
}

}  // namespace

void PrintReportToPdf(Shell& shell, QtUiDriver& driver, const QString& kind, int row, const QString& file,
                      const QString& function)
{
    const ReportCommand& command = CommandOf(kind);
    TForm& window = shell.Module(shell.OpenFunction(function)).Window();
    auto& list = Named<TdxTreeList>(window, "dxTLUp");
    auto& button = Named<TButton>(window, command.Button);
    ShowPageOf(button);
    // Rows count from 1 and items from 0: with 5 registrations, rows 1 to 5 pass and row 5 is
    // Items(4). An empty list refuses every row.
    if (row < 1 || row > list.Count())
        throw Exception("The bill-making list has " + std::to_string(list.Count()) + " registrations, no row " +
                        std::to_string(row));
    list.FocusNode(list.Items(row - 1));

    int written = 0;
    std::string messages;
    driver.HandleReportsWith([&](report::ReportPreview& preview) {
        preview.ExportPdf(file);
        ++written;
    });
    driver.AnswerBoxesWith([&](const ShownBox& box) {
        messages += box.Text + "\n";
        std::cerr << "mhosp-host: " << box.Text << '\n';  // a refusal of the fee interface, for instance
        // The low four bits of the flags hold the button set: MB_YESNO with the question icon is
        // 0x24, which masks to 4 and is answered with yes.
        return (box.Flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    driver.ActInModalForms([&](TCustomForm& dialog) {
        // Without a dialog choice a modal form is left alone.
        if (command.DialogChoice) PrintInDialog(dialog, command.DialogChoice);
    });
    button.Click();
    driver.ActInModalForms({});
    driver.AnswerBoxesWith({});
    driver.HandleReportsWith({});
    if (written == 0) throw Exception("未打印任何文档" + (messages.empty() ? std::string("。") : "：\n" + messages));
}
