#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLocale>

#include <optional>

class QCalendarWidget;
class QLineEdit;

// The one date field of the application. It shows a day as "Dec 1, 2019" and takes one typed as a whole, the way a
// person writes it: in the locale's short form ("12/1/2019", "12/01/19"), as yyyy-mm-dd, as the digits alone
// ("12012019", "20191201"), or as it shows them. What is typed is read as one text, never digit by digit into the
// parts of the shown date. A day written out whole is the field's date at once; one that more typing could still
// change is taken on Return or when the field is left. A text that is not a date turns red at once and is kept, with
// the last good day still the field's date, until it is put right; Return on it does nothing. Its pop-up calendar
// moves by month and by year.
class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QDate& date = QDate::currentDate(), QWidget* parent = nullptr);

    // The day a person's `text` names, read in `locale`; nothing when it names none. A two-digit year is the one
    // nearest `today` that is not more than twenty years ahead of it.
    static std::optional<QDate> read(const QString& text, const QLocale& locale,
                                     const QDate& today = QDate::currentDate());

    // For a plain text field that holds a day as yyyy-mm-dd, or nothing: a day typed into it in any form read() takes
    // is written out as yyyy-mm-dd when the field is left, and a text that is not a day turns red at once.
    static void takeTypedDays(QLineEdit* field);

    // True while the text shown is not a date.
    bool refused() const { return m_refused; }

    // For a field that may hold no day: emptied, it shows `blank`, and day() gives nothing (date() then gives the
    // earliest date the field takes).
    void allowNoDay(const QString& blank);
    std::optional<QDate> day() const;
    void setDay(const std::optional<QDate>& day);

signals:
    // The text shown turned into a date, or stopped being one.
    void refusedChanged(bool refused);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void dressCalendar();
    // read() in the field's locale and range.
    std::optional<QDate> readHere(const QString& text) const;
    void textEdited(const QString& text);
    void setRefused(bool refused);
    // Whether more typing can still make `text` a date, or another one.
    static bool onTheWay(const QString& text, const QLocale& locale);
    // The text stands for no day.
    bool noDay(const QString& text) const;

    bool m_refused = false;
    bool m_dressed = false; // the calendar has its year buttons
    bool m_mayBeBlank = false;
};
