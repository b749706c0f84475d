#pragma once

#include "board/BoardPaper.h"
#include "model/CardSummary.h"
#include "model/ProjectCard.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QImage>

#include <functional>
#include <optional>

class QVariantAnimation;

// One card on the board, drawn as a post-it note: tinted paper with a strip of tape, the tag chip and date window,
// the title, the money figures (blurred while numbers are hidden), the budget and steps bars and a footer. The
// whole note is a button that opens the card.
class CardPostIt : public QAbstractButton
{
    Q_OBJECT
public:
    CardPostIt(const ProjectCard& card, const std::optional<CardSummary>& numbers, bool hide,
               QWidget* parent = nullptr);

    void setData(const ProjectCard& card, const std::optional<CardSummary>& numbers, bool hide);
    const ProjectCard& card() const { return m_card; }
    bool hide() const { return m_hide; }
    // The current moment for the footer's relative time; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Room around the paper for the tape, the shadow and the tilt; the board lets neighbours share it.
    static constexpr int margin = 14;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The texts of the note, as pure functions of its card and summary.
    static bool showsNumbers(const std::optional<CardSummary>& numbers);
    static bool hasRules(const ProjectCard& card);
    static QString chipText(const ProjectCard& card);
    static QString dateWindow(const ProjectCard& card);
    static QString title(const ProjectCard& card);
    // The big money figure and, when money came in as well, the smaller "+" figure beside it.
    static QPair<QString, QString> moneyRow(const CardSummary& numbers);
    static QString netLine(const CardSummary& numbers);
    // A net amount in whole units with its sign: "+" before a figure that is not below zero once rounded ("+$0" for
    // a loss of 40 cents as for none), the minus of the money text before one that is.
    static QString netMoney(double net);
    static QString budgetLine(const ProjectCard& card, const CardSummary& numbers);
    static double budgetFraction(const ProjectCard& card, const CardSummary& numbers);
    static QString payeeLine(const CardSummary& numbers);
    static QString footerText(const ProjectCard& card, const std::optional<CardSummary>& numbers);
    static QString lastActivity(const ProjectCard& card, const std::optional<CardSummary>& numbers,
                                const QDateTime& now);
    static QString accessibleText(const ProjectCard& card, const std::optional<CardSummary>& numbers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the note's content out in a paper of `width`; paints it when `painter` is given. Returns the paper's height.
    qreal flow(QPainter* painter, qreal width) const;
    bool dark() const;
    void refreshTexts();
    void hoverTo(qreal target);

    ProjectCard m_card;
    std::optional<CardSummary> m_numbers;
    bool m_hide = false;
    qreal m_hover = 0;
    QVariantAnimation* m_animation = nullptr;
    std::function<QDateTime()> m_clock;
    mutable QImage m_shadow;
    mutable QString m_shadowKey;
};
