#include "platform/Forms.h"

#include <unistd.h>

#include <iostream>

#include "platform/RMReport.h"
#include "platform/SysUtils.h"

namespace {

// The driver until the host or a test installs one: no boxes, every question answered
// No or Cancel, no modal loop; errors go to standard error so that none vanishes.
class TSilentUi : public TUiDriver {
public:
    int MessageBox(const std::string&, const std::string&, int flags, const std::string&) override
    {
        // The low four bits of flags select the buttons; the other bits are masked off before the
        // comparison.
        switch (flags & 0xF) {
        case MB_OKCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return IDOK;
        }
    }
    void ProcessMessages() override {}
    void HandleException(const std::string& message, const std::string& details) override
    {
        std::cerr << message << (details.empty() ? "" : "\n") << details << '\n';
    }
    void FormShown(TCustomForm&) override {}
    void FormHidden(TCustomForm&) override {}
    void RunModal(TCustomForm& form) override { form.SetModalResult(mrCancel); }
    void ShowReport(TRMReport&) override {}
};

TSilentUi& SilentUi()
{
    // Built on first use, so Driver() can answer whatever order static objects are constructed in.
    static TSilentUi ui;
    return ui;
}

bool IsWithin(const TControl* c, const TControl* ancestor)
{
    for (; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

}  // namespace

// Never freed: at exit, windows it still owns may belong to a library already unloaded.
TApplication* Application = new TApplication();

void RunUserAction(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const EScriptError&) {
        // Must precede the catch-all, or the driver would swallow the error TScriptedUi raises for
        // an unexpected question.
        throw;
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TRect TCustomForm::ClientRect() const
{
    // Each axis falls back on its own: with clientWidth_ 0, Width() 320 and clientHeight_ 200 the
    // result is 320 by 200.
    return {0, 0, clientWidth_ > 0 ? clientWidth_ : Width(), clientHeight_ > 0 ? clientHeight_ : Height()};
}

TCustomForm::~TCustomForm()
{
    if (Visible()) Application->Driver().FormHidden(*this);
}

void TCustomForm::Show()
{
    if (Visible()) return;
    SetVisible(true);
    Application->Driver().FormShown(*this);
    if (OnShow) OnShow(this);
}

void TCustomForm::Hide()
{
    if (!Visible()) return;
    SetVisible(false);
    Application->Driver().FormHidden(*this);
}

uint16_t TCustomForm::KeyDown(uint16_t key, int shift)
{
    if (Visible() && Enabled() && OnKeyDown) RunUserAction([&] { OnKeyDown(this, key, shift); });
    return key;
}

void TCustomForm::Close()
{
    if (OnClose) OnClose(this);
    if (modal_)
        SetModalResult(mrCancel);
    else
        Hide();
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || modal_) throw EComponentError("Cannot make a visible window modal (" + Name() + ")");
    modal_ = true;
    // Cleared before Show, because OnShow may already set a result that RunModal has to see.
    modalResult_ = mrNone;
    try {
        Show();
        Application->Driver().RunModal(*this);
    } catch (...) {
        // Cleared on failure too, or the form could never be shown modally again.
        modal_ = false;
        Hide();
        throw;
    }
    modal_ = false;
    Hide();
    return modalResult_;
}

void TCustomForm::SetModalResult(TModalResult r) { modalResult_ = r; }

void TCustomForm::FocusControl(TControl* c)
{
    if (c == active_) return;
    TControl* old = active_;
    // Set before the notifications, so that both controls already see the new focus.
    active_ = c;
    if (old) old->Notify(TProp::Focus);
    if (c) c->Notify(TProp::Focus);
}

void TCustomForm::ControlRemoved(TControl* c)
{
    // Removing a container also drops the focus of a control inside it, so the Parent links must
    // still be intact here.
    if (IsWithin(active_, c)) active_ = nullptr;
}

TApplication::TApplication() : TComponent(nullptr) {}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details)
{
    return Driver().MessageBox(text, caption, flags, details);
}

void TApplication::ProcessMessages() { Driver().ProcessMessages(); }

void TApplication::HandleException(const std::exception& e) { Driver().HandleException(SummaryOf(e), DetailsOf(e)); }

void TApplication::HandleException(std::exception_ptr e)
{
    try {
        // Rethrowing recovers the exception's type; e must not be null.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        HandleException(ex);
    } catch (...) {
        Driver().HandleException("Unknown exception", {});
    }
}

void TApplication::SetDriver(TUiDriver* driver) { driver_ = driver; }

TUiDriver& TApplication::Driver() { return driver_ ? *driver_ : SilentUi(); }

std::string TApplication::ExeFolder() const
{
    std::string path = exeName_;
    if (path.empty()) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) throw Exception("The program's path is unknown");
        path.assign(buf, static_cast<size_t>(n));
    }
    // The slash is kept: "/opt/app/tool" gives "/opt/app/", and a name without any slash gives an
    // empty string.
    return path.substr(0, path.rfind('/') + 1);
}

int TScriptedUi::MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details)
{
    int answer = IDOK;
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    } else if ((flags & 0xF) != MB_OK) {
        // Recorded with answer 0 before throwing, so Boxes also shows the question that stopped
        // the run.
        Boxes.push_back({text, caption, flags, 0, details});
        throw EScriptError("Unexpected question: " + text);
    }
    Boxes.push_back({text, caption, flags, answer, details});
    return answer;
}

void TScriptedUi::RunModal(TCustomForm& form)
{
    if (OnModal) OnModal(form);
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
}

void TScriptedUi::ShowReport(TRMReport& report)
{
    Reports.push_back(report.PreparedReport());
    if (OnReport) OnReport(report);
}
