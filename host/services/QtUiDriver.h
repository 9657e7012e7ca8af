// The platform's UI driver on Qt: real message boxes, the exception display, forms on
// widgets (peers are made when a form is first shown) and modal forms as nested event loops.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/Forms.h"

namespace report {
class ReportPreview;
}

struct ShownBox {
    std::string Text, Caption;
    int Flags = 0;
    bool OverBusyCursor = false;  // came up during a command (shown with the arrow)
    std::string Details;          // behind the box's details button
};

class QtUiDriver : public TUiDriver {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details) override;
    void ProcessMessages() override;
    void HandleException(const std::string& message, const std::string& details) override;
    void FormShown(TCustomForm& form) override;
    void FormHidden(TCustomForm& form) override;
    void RunModal(TCustomForm& form) override;
    void ShowReport(TRMReport& report) override;

    // The form's widget goes into `container` (the shell's module page) instead of a window.
    void EmbedIn(TCustomForm& form, QWidget* container);

    // No one to click (--screenshot): every box goes to standard error and takes its default
    // answer.
    void SetUnattended(bool on) { unattended_ = on; }
    bool Unattended() const { return unattended_; }
    // An error box or an exception display was shown.
    bool ShowedError() const { return showedError_; }

    // Test hook: every box (and every exception display) is recorded and answered by
    // `answer` without being shown. An empty function shows real boxes again.
    void AnswerBoxesWith(std::function<int(const ShownBox&)> answer) { answer_ = std::move(answer); }
    const std::vector<ShownBox>& Boxes() const { return boxes_; }

    // Test and batch hook: a shown report's preview is made but not run; `preview` works
    // with it instead (reads pages, exports). An empty function runs real previews again.
    void HandleReportsWith(std::function<void(report::ReportPreview&)> preview) { reportHandler_ = std::move(preview); }

    // Batch hook: `act` runs inside each modal form instead of the user (the form closes after
    // it unless `act` left a modal result). An empty function runs real modal loops again.
    void ActInModalForms(std::function<void(TCustomForm&)> act) { modalActor_ = std::move(act); }

    // Told when an embedded form hides itself (the module's exit buttons).
    std::function<void(TCustomForm&)> EmbeddedHidden;

private:
    void ShowEmbedded(QWidget* form, QWidget* container, TCustomForm& model);
    void ShowWindow(QWidget* form, TCustomForm& model);

    std::map<const TCustomForm*, QPointer<QWidget>> embedded_;
    std::map<const TCustomForm*, QPointer<QWidget>> anchors_;  // the window a form was shown over
    std::function<int(const ShownBox&)> answer_;
    std::vector<ShownBox> boxes_;
    std::function<void(report::ReportPreview&)> reportHandler_;
    std::function<void(TCustomForm&)> modalActor_;
    bool unattended_ = false;
    bool showedError_ = false;
};
