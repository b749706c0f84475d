#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

// The amount field of a form that keeps an amount: a text field whose text is read whole by the one amount reader
// (Texts::readAmount), in the field's locale. A text that names no amount, an empty one included, is never taken: it
// stays in sight, red, with a word on what to type in the locale's own form, and the form keeps the amount it had
// before the typing. Saves beside the field ask it first (take()) and hold back while it is red (refusedChanged), as
// beside a date field.
//
// A click that brings the field the focus selects its whole text, as Tab does, so what the person types replaces
// what was there ("0" of a new row) instead of going in beside it; the next click places the cursor.
//
// Forms that keep what is typed at once follow amountEdited: it gives the reading of each text the reader takes
// whole, and, as soon as the text stops being one ("12 d" on the way to "12 dollars", "0," on the way to "0,99"), the
// amount kept before the typing again, so no half-typed reading stays behind for a save to write. (A field that
// began with no amount has none to give back: its form asks amount() or take() before it saves.)
class AmountField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool refused READ refused NOTIFY refusedChanged)
public:
    explicit AmountField(const QString& text = QString(), QWidget* parent = nullptr);

    // The amount the text names now; nothing while it names none.
    std::optional<double> amount() const;

    // True while the field is red: its text names no amount.
    bool refused() const { return m_refused; }

    // Takes what the field shows, as Return and leaving the field do: red when it names no amount. True unless red.
    // What it takes is the amount kept from then on.
    bool take();

    // For a field whose amount is optional: an empty text (or blanks only) is taken as no amount, never red. amount()
    // is then nothing and take() true; the form reads the empty field as it means to.
    void allowEmpty() { m_emptyAllowed = true; }

    // "Not an amount. Type one like 1,650.50.", the example in the locale's own form.
    static QString refusal(const QLocale& locale);

signals:
    // The amount the form holds for this field changed as the person typed: the reading of a text the reader takes
    // whole, or, while the text is none, the amount kept before the typing.
    void amountEdited(double amount);
    // The field turned red, or stopped being red.
    void refusedChanged(bool refused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void edited(const QString& text);
    // Gives the form the amount it now holds for this field, when that changed.
    void give();
    void setRefused(bool refused);
    // Whether more typing can still make `text` an amount: it holds only what numbers are written with.
    bool onTheWay(const QString& text) const;

    bool m_refused = false;
    bool m_emptyAllowed = false;
    std::optional<double> m_kept;  // the amount the form held before the person's typing
    std::optional<double> m_given; // the amount last given the form through amountEdited
    bool m_typing = false;         // the text about to change is the person's edit, to m_typed
    bool m_clickedIn = false;      // the focus came with a click not yet let go
    QString m_typed;
};
