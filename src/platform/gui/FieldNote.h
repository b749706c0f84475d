#pragma once

#include <QLabel>

class QLineEdit;

// The word on what a red field wants, in sight beside the form instead of only in a tooltip, which a keyboard never
// brings up. It follows its field: while the field is refused it shows the field's word in red, otherwise it is
// hidden and takes no room.
class FieldNote : public QLabel
{
    Q_OBJECT
public:
    explicit FieldNote(QLineEdit* field, QWidget* parent = nullptr);
    // A note its form speaks through say(), for fields it does not keep open (the cells of a table).
    explicit FieldNote(QWidget* parent);

    // Shows `why` in red, or, empty, hides the note.
    void say(const QString& why);

    // A column of `field` and its note under it, as wide as the field: for a form to put where the field would go.
    static QWidget* under(QLineEdit* field, QWidget* parent = nullptr);

    // Paints `field` red with `why` as its word, or as it was. The one home of a refused field's look: its note,
    // where it has one, follows.
    static void showRefusal(QLineEdit* field, bool refused, const QString& why);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void follow();

private:
    void dress();

    QLineEdit* m_field = nullptr;
};
