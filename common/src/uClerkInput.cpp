#include "common/uClerkInput.h"

#include <algorithm>

#include "platform/Forms.h"

bool Confirmed(const std::string& question, const std::string& caption)
{
    return Application->MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool ConfirmedIrreversible(const std::string& question, const std::string& caption)
{
    return Application->MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

size_t CharacterCount(const std::string& utf8)
{
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
