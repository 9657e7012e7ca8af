// How the module opens each of its dialogs.
#pragma once

// Creates the dialog into its module-wide reference unless one exists, lets `setUp` give it
// its inputs, shows it modally, then frees it and empties the reference, also when showing fails.
// `readBack`, when given, reads the dialog's answer before it is freed.
template <class TDialog, class TSetUp, class TReadBack = void (*)(TDialog&)>
void ShowDialogModal(
    TDialog*& reference, TSetUp&& setUp, TReadBack&& readBack = [](TDialog&) {})
{
    if (!reference) reference = new TDialog(nullptr);
    struct FreeAfterwards {
        TDialog*& Reference;
        ~FreeAfterwards()
        {
            delete Reference;
            Reference = nullptr;
        }
    } freeAfterwards{reference};
    setUp(*reference);
    reference->ShowModal();
    readBack(*reference);
}
