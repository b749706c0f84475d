#pragma once

#include <QLineEdit>

// The field of a name a row cannot be without (a board card's): emptying it never empties the name. While the
// text is blank the row keeps its last name, shown in grey, the field is red and says so ("Still “Trip” …"), and
// leaving the field shows that name again. A name typed over it, blanks around it and all, is the row's new name.
class NameField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool refused READ refused NOTIFY refusedChanged)
public:
    explicit NameField(QWidget* parent = nullptr);

    // The row's name as it stands: shown, unless the person has emptied the field and is still in it.
    void showName(const QString& name);
    // The name the row keeps.
    QString kept() const { return m_kept; }
    // True while the text is blank and the row keeps a name the field no longer shows.
    bool refused() const { return m_refused; }

    // Whether `text` is no name: empty, or blanks and tabs only.
    static bool blank(const QString& text);

signals:
    // The person typed a name: never a blank one.
    void nameEdited(const QString& name);
    void refusedChanged(bool refused);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();

    QString m_kept;
    QString m_placeholder; // the form's own, while the kept name stands in for it
    bool m_refused = false;
};
