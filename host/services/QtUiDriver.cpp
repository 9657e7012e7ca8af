#include "services/QtUiDriver.h"

#include <algorithm>
#include <iostream>

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "qt/peers/ControlPeer.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPreview.h"

using peers::Qs;

namespace {

constexpr int kBoxLines = 12;
constexpr size_t kBoxBytes = 600;

QMessageBox::Icon IconOf(int flags)
{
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

size_t DefaultButtonOf(int flags) { return (flags & MB_DEFBUTTON2) && ButtonsOf(flags).size() > 1 ? 1 : 0; }

// A failed statement's message carries the whole statement, which may run to megabytes: the
// box shows its head, whole lines as far as they fit, and the full text goes to its details.
std::string HeadOf(const std::string& text)
{
    size_t end = 0;
    for (int line = 0; line < kBoxLines && end < text.size(); ++line) {
        const size_t next = text.find('\n', end);
        end = next == std::string::npos ? text.size() : next + 1;
    }
    if (end > kBoxBytes) {
        end = kBoxBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    }
    return end >= text.size() ? text : text.substr(0, end) + "……";
}

}  // namespace

// The box's face holds the message (its head when it is long); the details hold the whole
// message when it was cut, then the technical details.
int QtUiDriver::MessageBox(const std::string& text, const std::string& caption, int flags, const std::string& details)
{
    const peers::UserAnswers answering;
    showedError_ |= (flags & 0xF0) == MB_ICONERROR;
    if (answer_) {
        boxes_.push_back({text, caption, flags, answering.OverBusyCursor(), details});
        return answer_(boxes_.back());
    }
    if (unattended_) {
        std::cerr << caption << ": " << text << (details.empty() ? "" : "\n") << details << '\n';
        return ButtonsOf(flags)[DefaultButtonOf(flags)].Answer;
    }
    const std::string head = HeadOf(text);
    QMessageBox box(IconOf(flags), Qs(caption), peers::LinesOf(head), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::string hidden = head != text ? text : std::string();
    if (!details.empty()) hidden += (hidden.empty() ? "" : "\n\n") + details;
    if (!hidden.empty()) box.setDetailedText(peers::LinesOf(hidden));
    std::map<QAbstractButton*, int> answers;
    std::vector<QPushButton*> added;
    for (const BoxButton& b : ButtonsOf(flags)) {
        added.push_back(box.addButton(QString::fromUtf8(b.Text), b.Role));
        answers[added.back()] = b.Answer;
    }
    box.setDefaultButton(added[DefaultButtonOf(flags)]);
    box.exec();
    const auto it = answers.find(box.clickedButton());
    return it == answers.end() ? EscapeAnswerOf(flags) : it->second;
}

void QtUiDriver::ProcessMessages() { QApplication::processEvents(); }

void QtUiDriver::HandleException(const std::string& message, const std::string& details)
{
    MessageBox(message, "错误", MB_OK | MB_ICONERROR, details);
}

void QtUiDriver::EmbedIn(TCustomForm& form, QWidget* container) { embedded_[&form] = container; }

// The window is painted before the form's start-up (its OnShow, which reads its lists) runs,
// without running any other event meanwhile (a handler of the form would find its data not yet
// read); the lists follow under the busy cursor, given back once the start-up has returned.
void QtUiDriver::FormShown(TCustomForm& form)
{
    QWidget* widget = peers::BuildPeers(form, nullptr).Widget();
    const auto it = embedded_.find(&form);
    if (it != embedded_.end() && it->second)
        ShowEmbedded(widget, it->second, form);
    else
        ShowWindow(widget, form);
    widget->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, qApp, [] { QApplication::restoreOverrideCursor(); });
}

// Inside the shell the form takes the container's size, in the model at once, so that the
// form's start-up sees the sizes that it will be shown with.
void QtUiDriver::ShowEmbedded(QWidget* widget, QWidget* container, TCustomForm& form)
{
    if (widget->parentWidget() != container) container->layout()->addWidget(widget);
    form.SetClientWidth(container->width());
    form.SetClientHeight(container->height());
    widget->show();
}

namespace {

// A window never reaches beyond the screen's free area: one designed larger than a small
// screen shrinks to it (its lists scroll), and a centred one stays inside it, over `anchor`.
void PlaceOnScreen(QWidget* widget, const TCustomForm& form, const QWidget* anchor)
{
    const QRect screen = (anchor ? anchor->screen() : QApplication::primaryScreen())->availableGeometry();
    widget->resize(widget->size().boundedTo(screen.size()));
    if (form.Position() == TPosition::poDesigned && !form.Modal()) return;
    const QRect area = anchor ? anchor->geometry() : screen;
    QRect placed(area.center() - widget->rect().center(), widget->size());
    placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() + 1 - placed.height()));
    widget->move(placed.topLeft());
}

// Once a dialog has loaded its lists it widens, as far as the screen allows, until its widest
// list shows every column without scrolling (the review's deductions at the right end).
void GrowToItsLists(QWidget* widget, const TCustomForm& form, const QWidget* anchor)
{
    int missing = 0;
    for (const QTreeView* list : widget->findChildren<QTreeView*>()) {
        if (!list->isVisible() || list->objectName().endsWith(QStringLiteral(".fixed"))) continue;
        const int wanted =
            list->header()->length() + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
        missing = std::max(missing, wanted - list->width());
    }
    if (missing <= 0) return;
    widget->resize(widget->width() + missing, widget->height());
    PlaceOnScreen(widget, form, anchor);
}

}  // namespace

void QtUiDriver::ShowWindow(QWidget* widget, TCustomForm& form)
{
    widget->setWindowFlag(Qt::Dialog, true);
    widget->setWindowModality(form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
    anchors_[&form] = QApplication::activeWindow();
    PlaceOnScreen(widget, form, anchors_[&form]);
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void QtUiDriver::FormHidden(TCustomForm& form)
{
    anchors_.erase(&form);
    if (peers::ControlPeer* peer = peers::PeerOf(form); peer && peer->Widget()) peer->Widget()->hide();
    if (embedded_.contains(&form) && EmbeddedHidden) EmbeddedHidden(form);
}

void QtUiDriver::RunModal(TCustomForm& form)
{
    const peers::UserAnswers answering;
    if (modalActor_) {
        modalActor_(form);
        if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
        return;
    }
    if (peers::ControlPeer* peer = peers::PeerOf(form); peer && peer->Widget()) {
        const auto anchor = anchors_.find(&form);
        GrowToItsLists(peer->Widget(), form, anchor != anchors_.end() ? anchor->second.data() : nullptr);
    }
    while (form.ModalResult() == mrNone) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtUiDriver::ShowReport(TRMReport& report)
{
    const peers::UserAnswers answering;
    report::ReportPreview preview(report, QApplication::activeWindow());
    if (reportHandler_) {
        reportHandler_(preview);
        return;
    }
    preview.setWindowModality(Qt::ApplicationModal);
    preview.exec();
}
