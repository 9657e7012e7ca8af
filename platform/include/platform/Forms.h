// Forms, the application object and the replaceable UI driver behind message boxes,
// modal loops and the exception display.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/RMPages.h"

class TRMReport;

enum class TPosition : uint8_t { poDesigned, poScreenCenter, poDefault };
enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Hidden -> shown fires OnShow (after the form is visible); an exception from OnShow
    // propagates to the caller.
    void Show();
    void Hide();
    // A modal form ends its modal loop with mrCancel; any other form only hides.
    void Close();
    // Shows the form, runs the UI driver's modal loop, hides it again; returns the modal result.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);  // on a modal form: ends the loop

    // The client size, or the form's size while no client size is set.
    TRect ClientRect() const override;
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int v)
    {
        clientWidth_ = v;
        Notify(TProp::Bounds);
    }
    void SetClientHeight(int v)
    {
        clientHeight_ = v;
        Notify(TProp::Bounds);
    }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle b) { borderStyle_ = b; }

    TControl* ActiveControl() const { return active_; }
    void FocusControl(TControl* c);    // used by TControl::SetFocus; nullptr clears
    void ControlRemoved(TControl* c);  // a freed control loses the focus

    // A key that no control of the form took (a function key): runs OnKeyDown with the key by
    // reference and returns what the handler left of it.
    uint16_t KeyDown(uint16_t key, int shift = 0);

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    TKeyEvent OnKeyDown;

private:
    bool modal_ = false;
    TModalResult modalResult_ = mrNone;
    int clientWidth_ = 0, clientHeight_ = 0;
    TPosition position_ = TPosition::poDesigned;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TControl* active_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// Message-box flags and answers, as the framework's.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;  // the second button is the default
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Where the platform meets a real user (the Qt host) or a scripted one (tests).
class TUiDriver {
public:
    virtual ~TUiDriver() = default;
    // `details`: technical text for the box's details, not for its face (empty: none).
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags,
                           const std::string& details) = 0;
    virtual void ProcessMessages() = 0;
    virtual void HandleException(const std::string& message, const std::string& details) = 0;
    virtual void FormShown(TCustomForm& form) = 0;  // the form became visible (peers are made here)
    virtual void FormHidden(TCustomForm& form) = 0;
    // Runs until form.ModalResult() != mrNone (the form has been shown already).
    virtual void RunModal(TCustomForm& form) = 0;
    // Shows the report's built pages (a preview, modal); returns when the user closed it.
    virtual void ShowReport(TRMReport& report) = 0;
};

class TApplication : public TComponent {
public:
    TApplication();
    int MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details = {});
    void ProcessMessages();
    // Shows the message of the exception in flight (or of `e`) through the driver.
    void HandleException(const std::exception& e);
    void HandleException(std::exception_ptr e);

    void SetDriver(TUiDriver* driver);  // nullptr: a silent driver (no boxes, answers No/Cancel)
    TUiDriver& Driver();

    // The host program's path and folder (with trailing '/'); the host sets it at start.
    const std::string& ExeName() const { return exeName_; }
    void SetExeName(const std::string& path) { exeName_ = path; }
    std::string ExeFolder() const;

private:
    TUiDriver* driver_ = nullptr;
    std::string exeName_;
};

// The one application object, shared by host and module.
extern TApplication* Application;

// A fault of the test's script (a box nobody expected): it passes through RunUserAction
// to the test instead of reaching the exception display.
class EScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A test's user: records every box and answers from a queue; acts inside modal dialogs.
class TScriptedUi : public TUiDriver {
public:
    struct Box {
        std::string Text, Caption;
        int Flags;
        int Answer;
        std::string Details;
    };
    std::vector<Box> Boxes;
    std::vector<std::string> Errors;  // messages given to HandleException, their details after a line break
    // Consumed front to back. With none queued, an MB_OK box answers IDOK and any other box
    // throws EScriptError naming its text (an unexpected question is a test fault).
    std::deque<int> Answers;
    // Called while a form is modal; the form's ModalResult after it ends the loop (mrCancel if still none).
    std::function<void(TCustomForm&)> OnModal;
    int ProcessMessagesCalls = 0;
    // Every report shown, as it was built; OnReport runs while its preview is open.
    std::vector<TRMPreparedReport> Reports;
    std::function<void(TRMReport&)> OnReport;

    int MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details) override;
    void ProcessMessages() override { ++ProcessMessagesCalls; }
    void HandleException(const std::string& message, const std::string& details) override
    {
        Errors.push_back(details.empty() ? message : message + "\n" + details);
    }
    void FormShown(TCustomForm&) override {}
    void FormHidden(TCustomForm&) override {}
    void RunModal(TCustomForm& form) override;
    void ShowReport(TRMReport& report) override;
};
