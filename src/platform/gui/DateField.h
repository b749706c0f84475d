#pragma once

#include <QDate>
#include <QLineEdit>
#include <QLocale>

#include <optional>

class QCalendarWidget;
class QFrame;

// The one date field of the application: a text field that shows a day in the locale's medium form ("Dec 1, 2019",
// "1. Dez. 2019"), with a pop-up calendar that moves by month and by year. It takes a day typed as a whole, the way a
// person writes it: in the locale's short form ("12/1/2019", "12/01/19"), as yyyy-mm-dd, as the digits alone
// ("12012019", "20191201"), or as it shows them.
// What is typed is read as one text, never digit by digit into the parts of a shown date, and only the field's own
// reading decides what it meant.
//
// A day written out whole is the field's day at once; one that more typing could still change ("12/1/20" on its way
// to "12/1/2019") is taken on Return or when the field is left, and is then written out in full. A text that names no
// day is never taken: it stays in sight, red, with a word on what to type, and the field keeps the day it had. Saves
// beside the field ask it first (take()), and keep their buttons disabled while it is red (refusedChanged).
class DateField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool refused READ refused NOTIFY refusedChanged)
public:
    explicit DateField(const QDate& date = QDate::currentDate(), QWidget* parent = nullptr);

    // The day a person's `text` names, read in `locale`; nothing when it names none. A two-digit year is the one
    // nearest `today` that is not more than twenty years ahead of it.
    static std::optional<QDate> read(const QString& text, const QLocale& locale,
                                     const QDate& today = QDate::currentDate());

    // For a plain text field that holds a day as yyyy-mm-dd, or nothing: a day typed into it in any form read() takes
    // is written out as yyyy-mm-dd when the field is left, and a text that is not a day turns red at once.
    static void takeTypedDays(QLineEdit* field);

    // The day the field holds: the last day it took. It does not change while the text names no day. Invalid while
    // a field that may hold no day holds none.
    QDate date() const { return m_date; }
    void setDate(const QDate& date);

    // The day the text names now, taken or not yet; nothing while it names none, and while a field that may hold no
    // day is empty.
    std::optional<QDate> day() const;
    void setDay(const std::optional<QDate>& day);

    // For a field that may hold no day: emptied, it shows `blank` in grey and holds none.
    void allowNoDay(const QString& blank);

    // A day after today is refused like a text that names none, with `why` as the word on it.
    void refuseAfterToday(const QString& why);

    // The day that counts as today, for two-digit years and refuseAfterToday(); the clock's day unless set.
    void setToday(const QDate& today);

    // True while the field is red: its text names no day the field takes.
    bool refused() const { return m_refused; }

    // Shows the text as refused, red with `why` as the word on it, until it is changed: for a text kept elsewhere
    // that is not a day in the form it is kept in, though the field could read one in it.
    void refuse(const QString& why);

    // Takes what the field shows, as Return and leaving the field do: a day is held and written out in full; an
    // empty field that may hold no day holds none; anything else turns red and changes nothing. True unless red.
    bool take();

    // The pop-up's calendar; made the first time it opens, so that a form full of date fields holds no hidden
    // calendars.
    QCalendarWidget* calendarWidget() const { return m_calendar; }
    void showCalendar();

    QSize sizeHint() const override;

signals:
    // The day the field holds changed: by setDate(), or by the person (also userDateChanged).
    void dateChanged(const QDate& date);
    void userDateChanged(const QDate& date);
    // The field turned red, or stopped being red.
    void refusedChanged(bool refused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QDate today() const;
    QDate latest() const;
    // read() in the field's locale and range.
    std::optional<QDate> readHere(const QString& text) const;
    // The text stands for no day, in a field that may hold none.
    bool blank(const QString& text) const;
    QString shown(const QDate& date) const;
    void hold(const QDate& date, bool byPerson);
    void edited(const QString& text);
    void judge(const QString& text);
    void setRefused(bool refused);
    void pick(const QDate& date);
    void dressCalendar();
    // Whether more typing can still make `text` a date, or another one.
    static bool onTheWay(const QString& text, const QLocale& locale);

    QDate m_date;
    std::optional<QDate> m_today;
    bool m_refused = false;
    bool m_mayBeBlank = false;
    bool m_noLaterThanToday = false;
    QString m_afterTodayWhy;
    QString m_refusedWhy;
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};
