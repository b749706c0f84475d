#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

// The amount field of a form that keeps an amount: a text field whose text is read whole, as the person's locale
// writes numbers (Texts::readAmount). A text that names no amount, an empty one included, is never taken: it stays
// in sight, red, with a word on what to type, and the form keeps the amount it had. Saves beside the field ask it
// first (take()) and hold back while it is red (refusedChanged), as beside a date field.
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
    bool take();

signals:
    // The person typed a text that names an amount.
    void amountEdited(double amount);
    // The field turned red, or stopped being red.
    void refusedChanged(bool refused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void edited(const QString& text);
    void setRefused(bool refused);
    // Whether more typing can still make `text` an amount: it holds only what numbers are written with.
    bool onTheWay(const QString& text) const;

    bool m_refused = false;
};
