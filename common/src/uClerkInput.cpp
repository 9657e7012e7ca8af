#include "common/uClerkInput.h"

#include "platform/Forms.h"

bool Confirmed(const std::string& question)
{
    return Application->MessageBox(question, "确认", MB_YESNO | MB_ICONQUESTION) == IDYES;
}
