#include "common/uClerkInput.h"

#include "platform/Forms.h"

bool Confirmed(const std::string& question, const std::string& caption)
{
    return Application->MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool ConfirmedIrreversible(const std::string& question, const std::string& caption)
{
    return Application->MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
