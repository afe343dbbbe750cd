#pragma once

#include "app/ui/kt_card.h"

#include <functional>

class QLabel;

namespace kestrel {

class KTButton;
class KtTextButton;

// The card of one tour step: "Step n of m", the title, the body and the four tour actions, which
// are always enabled.
class WalkthroughCoachCard : public KTCard {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> next;
        std::function<void()> back;
        std::function<void()> skip;
        std::function<void()> finish;
    };

    explicit WalkthroughCoachCard(Actions actions, QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &body, const QString &counter);

    QLabel *counterLabel() const { return m_counter; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    KtTextButton *skipButton() const { return m_skip; }
    KTButton *backButton() const { return m_back; }
    KTButton *nextButton() const { return m_next; }
    KtTextButton *finishButton() const { return m_finish; }

private:
    QLabel *m_counter;
    QLabel *m_title;
    QLabel *m_body;
    KtTextButton *m_skip;
    KTButton *m_back;
    KTButton *m_next;
    KtTextButton *m_finish;
};

} // namespace kestrel
