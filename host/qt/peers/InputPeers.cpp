// Labels, buttons, radio buttons, edits, money edits and date edits.
#include <algorithm>

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "qt/peers/Look.h"
#include "qt/peers/PeerFactory.h"

namespace peers {

namespace {

// Lines at the model's line height (|font height| + 2), so a vertical caption fits the
// height the label computed for itself.
class LabelWidget : public QWidget {
public:
    // The widget keeps no copy of the caption, font or alignment. Each paint reads them from the
    // model, so a change there needs only a repaint.
    LabelWidget(TLabel& label, QWidget* parent) : QWidget(parent), label_(label) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // ResolveColor returns nothing for clNone and clDefault; the text then takes the palette's
        // ordinary window-text colour.
        const auto color = ResolveColor(label_.Font().Color, palette());
        p.setPen(color ? *color : palette().color(QPalette::WindowText));
        // Font heights may be negative in the model, hence abs(): a height of -12 gives lines of
        // 14 pixels.
        const int lineHeight = std::abs(label_.Font().Height) + 2;
        const QStringList lines = LinesOf(label_.Caption()).split(QLatin1Char('\n'));
        // A line that runs beyond the label or its parent ends in "…" rather than mid-word.
        const int shown = parentWidget() ? std::min(width(), parentWidget()->width() - x()) : width();
        for (int i = 0; i < lines.size(); ++i) {
            // Line i starts at i * lineHeight, so with 14-pixel lines the third one begins at 28.
            // Eliding and drawing use the same width, so the "…" itself still fits.
            p.drawText(QRect(0, i * lineHeight, shown, lineHeight), AlignmentOf(label_.Alignment()) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(lines[i], Qt::ElideRight, shown));
        }
    }

private:
    TLabel& label_;
};

// Pairs a TLabel with a LabelWidget. The widget draws the text by itself, so this peer only has to
// keep its size right and ask for repaints.
class LabelPeer : public ControlPeer {
public:
    LabelPeer(TLabel& label, QWidget* parent) : ControlPeer(label, new LabelWidget(label, parent)), label_(label) {}

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption)
            ControlPeer::Push(TProp::Bounds);  // the text decides the width
        else
            ControlPeer::Push(what);
        // Qt knows nothing of a text that the widget reads from the model. Without this call, a
        // new caption that leaves the size unchanged would not appear.
        if (what == TProp::Caption || what == TProp::Font) Widget()->update();
    }
    // The model sizes an auto-sized label's height; its width is the text's, which only
    // the toolkit can measure.
    QRect Geometry() const override
    {
        // The result is never narrower than the model's width. With a model width of 40 and lines
        // measuring 12 and 55 pixels, the label becomes 55 wide. setWidth keeps the left edge, so
        // the label grows to the right.
        QRect g = ControlPeer::Geometry();
        if (!label_.AutoSize()) return g;
        int width = 0;
        for (const QString& line : LinesOf(label_.Caption()).split(QLatin1Char('\n')))
            width = std::max(width, Widget()->fontMetrics().horizontalAdvance(line));
        g.setWidth(std::max(g.width(), width));
        return g;
    }
    QPalette::ColorRole ColorRole() const override
    {
        // A transparent label names no palette role for its colour; an opaque one names the window
        // background.
        return label_.Transparent() ? QPalette::NoRole : QPalette::Window;
    }

private:
    TLabel& label_;
};

// Only a TBitBtn of kind OK, Cancel or Close gets an icon, drawn from the current style. For other
// buttons the result is an empty icon, which QPushButton shows as none.
QIcon GlyphOf(TControl& control, const QStyle& style)
{
    auto* bit = dynamic_cast<TBitBtn*>(&control);
    if (!bit) return {};
    switch (bit->Kind()) {
    case TButtonKind::bkOK: return style.standardIcon(QStyle::SP_DialogOkButton);
    case TButtonKind::bkCancel: return style.standardIcon(QStyle::SP_DialogCancelButton);
    case TButtonKind::bkClose: return style.standardIcon(QStyle::SP_DialogCloseButton);
    default: return {};
    }
}

// The caption keeps its '&': Qt and the framework mark mnemonics alike.
class ButtonPeer : public ControlPeer {
public:
    ButtonPeer(TButton& button, QWidget* parent) : ControlPeer(button, new QPushButton(parent)), button_(button)
    {
        Button()->setIcon(GlyphOf(button, *Button()->style()));
        // The button is also the connection's context object, so the connection ends with the
        // widget. The lambda uses the peer, which must therefore exist as long as clicks can
        // arrive.
        QObject::connect(Button(), &QPushButton::clicked, Button(), [this] {
            // Declared before the call so that it lives until Click() has returned, or has left by
            // an exception.
            BusyCursor busy;
            button_.Click();
        });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption)
            Button()->setText(Qs(button_.Caption()));
        else
            ControlPeer::Push(what);
    }

private:
    // The cast needs no check because the constructor created the widget as a QPushButton. The
    // other peers' accessors rely on the same rule.
    QPushButton* Button() const { return static_cast<QPushButton*>(Widget()); }
    TButton& button_;
};

class RadioPeer : public ControlPeer {
public:
    RadioPeer(TRadioButton& radio, QWidget* parent) : ControlPeer(radio, new QRadioButton(parent)), radio_(radio)
    {
        // Left on, Qt would uncheck sibling buttons by itself. With it off, Qt lets a click on a
        // checked button uncheck it, so the widget may differ from the model after a click. The
        // model's Checked() decides, and Push copies it back.
        Radio()->setAutoExclusive(false);  // the control keeps its group
        // clicked, unlike toggled, is not emitted by setChecked, so a state pushed from the model
        // does not come back as a choice by the user.
        QObject::connect(Radio(), &QRadioButton::clicked, Radio(), [this] {
            radio_.Choose();
            Changed(TProp::Checked);
        });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption)
            Radio()->setText(Qs(radio_.Caption()));
        else if (what == TProp::Checked)
            Radio()->setChecked(radio_.Checked());
        else
            ControlPeer::Push(what);
    }

private:
    QRadioButton* Radio() const { return static_cast<QRadioButton*>(Widget()); }
    TRadioButton& radio_;
};

// A field the clerk may not change but must read (the totals): read-only on the window's
// colour with its text at full contrast, where a disabled field would grey it out.
void PushReadOnlyLook(ControlPeer& peer, QLineEdit& line, bool readOnly)
{
    // The model's Enabled() never reaches the Qt widget as such. An enabled read-only field keeps
    // the normal base colour and can take focus, so its text can be selected. A disabled one is
    // read-only whatever `readOnly` says, takes no focus and has the window's colour.
    const bool enabled = peer.Control().Enabled();
    line.setEnabled(true);
    line.setReadOnly(readOnly || !enabled);
    line.setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    QPalette p = line.palette();
    p.setColor(QPalette::Base, enabled ? QApplication::palette().color(QPalette::Base) : p.color(QPalette::Window));
    line.setPalette(p);
    // The palette set above has overwritten the control's own colour, so the colour is announced
    // again, and only after setPalette. A disabled field is left out and so keeps the window's
    // colour.
    if (enabled) peer.Changed(TProp::Color);
}

class EditPeer : public ControlPeer {
public:
    EditPeer(TEdit& edit, QWidget* parent) : ControlPeer(edit, new QLineEdit(parent)), edit_(edit)
    {
        // textEdited reports typing but not setText, so text pushed from the model is not sent
        // back to it as typed.
        QObject::connect(Line(), &QLineEdit::textEdited, Line(), [this](const QString& text) {
            edit_.TypeText(Std(text));
            Changed(TProp::Caption);
        });
        // KeyPressed answers true when the key has been used up, and the line edit then does not
        // get it.
        OnEvent(Line(), QEvent::KeyPress, [this](QEvent* e) { return KeyPressed(static_cast<QKeyEvent*>(e)); });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption) {
            // setText moves the cursor to the end and clears the undo history. Typing in the
            // middle of a text also leads to Changed, so equal text must be left untouched.
            if (Line()->text() != Qs(edit_.Text())) Line()->setText(Qs(edit_.Text()));
        } else if (what == TProp::ReadOnly || what == TProp::Enabled) {
            // Both properties go through one function because the look depends on the two
            // together.
            PushReadOnlyLook(*this, *Line(), edit_.ReadOnly());
        } else {
            ControlPeer::Push(what);
        }
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    QLineEdit* Line() const { return static_cast<QLineEdit*>(Widget()); }
    // The handler sees the key first; a key it sets to 0 goes no further.
    bool KeyPressed(QKeyEvent* e)
    {
        const uint16_t key = VirtualKeyOf(*e);
        // A key without a virtual key code is not offered to the model; Qt handles it as usual.
        if (key == 0) return false;
        return edit_.KeyDown(key, ShiftStateOf(*e)) == 0;
    }

    TEdit& edit_;
};

class CurrencyEditPeer : public ControlPeer {
public:
    CurrencyEditPeer(TdxCurrencyEdit& edit, QWidget* parent) : ControlPeer(edit, new QLineEdit(parent)), edit_(edit)
    {
        Line()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The amount is handed over as a whole when the user presses Enter or leaves the field,
        // not at each keystroke as in EditPeer.
        QObject::connect(Line(), &QLineEdit::editingFinished, Line(), [this] {
            // The signal also comes when nothing was typed. Without this test the formatted
            // display text would be parsed back as input.
            if (!Line()->isModified()) return;
            RunUserAction([this] { edit_.SetEditText(Std(Line()->text())); });
            Changed(TProp::Value);
        });
    }

protected:
    void Push(TProp what) override
    {
        // setText also clears the modified flag, so leaving the field again without typing changes
        // nothing.
        if (what == TProp::Value || what == TProp::Caption)
            Line()->setText(Qs(edit_.DisplayText()));
        else if (what == TProp::Enabled)
            PushReadOnlyLook(*this, *Line(), false);
        else
            ControlPeer::Push(what);
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    QLineEdit* Line() const { return static_cast<QLineEdit*>(Widget()); }
    TdxCurrencyEdit& edit_;
};

// Day 0 is 1899-12-30, so 2 is 1900-01-01 and 36526 is 2000-01-01. ToTDate is the inverse; Qt
// counts an invalid date as 0 days away, which gives day 0.
QDate ToQDate(TDate d) { return QDate(1899, 12, 30).addDays(d.Days); }
TDate ToTDate(QDate d) { return TDate{static_cast<int32_t>(QDate(1899, 12, 30).daysTo(d))}; }

// Shared by both date peers. The display format matches the text that DateEditPeer passes to its
// model.
QDateEdit* NewDateWidget(QWidget* parent)
{
    auto* w = new QDateEdit(parent);
    w->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    w->setCalendarPopup(true);
    return w;
}

class DateEditPeer : public ControlPeer {
public:
    DateEditPeer(TdxDateEdit& edit, QWidget* parent) : ControlPeer(edit, NewDateWidget(parent)), edit_(edit)
    {
        // Until the form gives it a date (its start-up may still be reading) it shows none, not
        // the toolkit's 2000-01-01.
        DateWidget()->setSpecialValueText(QStringLiteral(" "));
        // Qt shows the special text while the date equals the minimum. The text is a space because
        // an empty one would turn the feature off. The date is set before the signal is connected,
        // so this placeholder never reaches the model.
        DateWidget()->setDate(DateWidget()->minimumDate());
        // dateChanged also follows setDate, so a pushed date that differs from the one shown comes
        // back through TypeText. Setting the same date again emits nothing, which ends the round
        // trip.
        QObject::connect(DateWidget(), &QDateEdit::dateChanged, DateWidget(), [this](QDate d) {
            edit_.TypeText(Std(d.toString(QStringLiteral("yyyy-MM-dd"))));
            Changed(TProp::Caption);
        });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Caption || what == TProp::Value)
            PushDate();
        else
            ControlPeer::Push(what);
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    QDateEdit* DateWidget() const { return static_cast<QDateEdit*>(Widget()); }
    void PushDate()
    {
        TDate d;
        // Text that does not parse, such as an empty one, leaves the shown date as it was.
        if (TryStrToDate(edit_.Text(), d)) DateWidget()->setDate(ToQDate(d));
    }
    TdxDateEdit& edit_;
};

// Unlike DateEditPeer, this one exchanges day numbers with its model instead of text, and has no
// blank state.
class DatePickerPeer : public ControlPeer {
public:
    DatePickerPeer(TDateTimePicker& picker, QWidget* parent)
        : ControlPeer(picker, NewDateWidget(parent)), picker_(picker)
    {
        QObject::connect(DateWidget(), &QDateEdit::dateChanged, DateWidget(), [this](QDate d) {
            picker_.ChooseDate(ToTDate(d));
            Changed(TProp::Value);
        });
    }

protected:
    void Push(TProp what) override
    {
        if (what == TProp::Value)
            DateWidget()->setDate(ToQDate(picker_.Date()));
        else
            ControlPeer::Push(what);
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    QDateEdit* DateWidget() const { return static_cast<QDateEdit*>(Widget()); }
    TDateTimePicker& picker_;
};

}  // namespace

// The first matching test wins, so a class derived from one of these gets its base's peer; a more
// specific peer would have to be tested earlier. The peer is created with new and not kept here. A
// null result means the control is none of these kinds.
ControlPeer* MakeInputPeer(TControl& control, QWidget* parent)
{
    if (auto* c = dynamic_cast<TLabel*>(&control)) return new LabelPeer(*c, parent);
    if (auto* c = dynamic_cast<TButton*>(&control)) return new ButtonPeer(*c, parent);
    if (auto* c = dynamic_cast<TRadioButton*>(&control)) return new RadioPeer(*c, parent);
    if (auto* c = dynamic_cast<TEdit*>(&control)) return new EditPeer(*c, parent);
    if (auto* c = dynamic_cast<TdxCurrencyEdit*>(&control)) return new CurrencyEditPeer(*c, parent);
    if (auto* c = dynamic_cast<TdxDateEdit*>(&control)) return new DateEditPeer(*c, parent);
    if (auto* c = dynamic_cast<TDateTimePicker*>(&control)) return new DatePickerPeer(*c, parent);
    return nullptr;
}

}  // namespace peers
