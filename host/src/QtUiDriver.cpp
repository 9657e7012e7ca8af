/*
 * Turns the platform's UI requests into Qt widgets and hands the user's answers back as platform
 * codes. A form reaches the screen through FormShown, which builds its peers and puts the widget
 * either in the container that EmbedIn registered or in a window of its own; RunModal shows
 * nothing and only waits for the form's modal result. Boxes, modal forms and reports each have a
 * hook (answer_, modalActor_, reportHandler_) that, when set, stands in for the user.
 */
#include "src/QtUiDriver.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "qt/peers/ControlPeer.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPreview.h"

using peers::Qs;

namespace {

QMessageBox::Icon IconOf(int flags)
{
    // The icon sits in bits 4 to 7 and the button set in bits 0 to 3, so each switch masks out its
    // own part and ignores the other.
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct BoxButton {
    const char* Text;
    int Answer;
    QMessageBox::ButtonRole Role;
};

std::vector<BoxButton> ButtonsOf(int flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{"确定", IDOK, QMessageBox::AcceptRole}, {"取消", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO: return {{"是(&Y)", IDYES, QMessageBox::YesRole}, {"否(&N)", IDNO, QMessageBox::NoRole}};
    default: return {{"确定", IDOK, QMessageBox::AcceptRole}};
    }
}

// The answer when the user closes the box without a button (Esc, close box).
int EscapeAnswerOf(int flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

}  // namespace

int QtUiDriver::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    const peers::UserAnswers answering;
    if (answer_) {
        boxes_.push_back({text, caption, flags, answering.OverBusyCursor()});
        return answer_(boxes_.back());
    }
    QMessageBox box(IconOf(flags), Qs(caption), peers::LinesOf(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // exec() gives no usable code for buttons added by hand, so the clicked button is looked up
    // here. No clicked button means no entry, and EscapeAnswerOf decides: a closed MB_YESNO box
    // answers IDNO.
    std::map<QAbstractButton*, int> answers;
    for (const BoxButton& b : ButtonsOf(flags)) answers[box.addButton(QString::fromUtf8(b.Text), b.Role)] = b.Answer;
    box.setDefaultButton(static_cast<QPushButton*>(box.buttons().front()));
    box.exec();
    const auto it = answers.find(box.clickedButton());
    return it == answers.end() ? EscapeAnswerOf(flags) : it->second;
}

void QtUiDriver::ProcessMessages()
{
    QApplication::processEvents();
}

void QtUiDriver::HandleException(const std::string& message)
{
    MessageBox(message, "错误", MB_OK | MB_ICONERROR);
}

void QtUiDriver::EmbedIn(TCustomForm& form, QWidget* container)
{
    // Must come before the form is shown to have effect. The map holds a QPointer, so once the
    // container is destroyed FormShown falls back to a window.
    embedded_[&form] = container;
}

void QtUiDriver::FormShown(TCustomForm& form)
{
    QWidget* widget = peers::BuildPeers(form, nullptr).Widget();
    const auto it = embedded_.find(&form);
    if (it != embedded_.end() && it->second) ShowEmbedded(widget, it->second, form);
    else ShowWindow(widget, form);
}

// Inside the shell the form takes the container's size, in the model at once, so that the
// form's start-up sees the sizes that it will be shown with.
void QtUiDriver::ShowEmbedded(QWidget* widget, QWidget* container, TCustomForm& form)
{
    // Adding to the layout also reparents the widget, so a second show of the same form skips it.
    // The container must already have a layout.
    if (widget->parentWidget() != container) container->layout()->addWidget(widget);
    form.SetClientWidth(container->width());
    form.SetClientHeight(container->height());
    widget->show();
}

void QtUiDriver::ShowWindow(QWidget* widget, TCustomForm& form)
{
    widget->setWindowFlag(Qt::Dialog, true);
    // Set before show(), because Qt ignores a change of modality on a visible window.
    widget->setWindowModality(form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
    if (form.Position() != TPosition::poDesigned || form.Modal()) {
        QWidget* anchor = QApplication::activeWindow();
        const QRect area = anchor ? anchor->geometry() : QApplication::primaryScreen()->availableGeometry();
        // Centres on the anchor: a 400x300 form over a window at (100,100) sized 800x600 goes to
        // (499,399) - (199,149) = (300,250).
        widget->move(area.center() - widget->rect().center());
    }
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void QtUiDriver::FormHidden(TCustomForm& form)
{
    if (peers::ControlPeer* peer = peers::PeerOf(form); peer && peer->Widget()) peer->Widget()->hide();
    if (embedded_.contains(&form) && EmbeddedHidden) EmbeddedHidden(form);
}

void QtUiDriver::RunModal(TCustomForm& form)
{
    const peers::UserAnswers answering;
    if (modalActor_) {
        modalActor_(form);
        // Callers wait for a result other than mrNone, so an actor that set none counts as a
        // cancel.
        if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
        return;
    }
    while (form.ModalResult() == mrNone) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtUiDriver::ShowReport(TRMReport& report)
{
    const peers::UserAnswers answering;
    // The preview lives only for this call; a handler must not keep the reference.
    report::ReportPreview preview(report, QApplication::activeWindow());
    if (reportHandler_) {
        reportHandler_(preview);
        return;
    }
    preview.setWindowModality(Qt::ApplicationModal);
    preview.exec();
}
