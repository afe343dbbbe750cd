#pragma once

#include "app/home/pages/reading_page.h"

namespace kestrel {

class KTButton;

// How to run a business with the program: the setup order, the daily workflow, what every
// transaction needs, the SARS export and the monthly statement, with the maker's support contacts.
class UsageGuideScreen : public ReadingPage {
    Q_OBJECT
public:
    explicit UsageGuideScreen(QWidget *parent = nullptr);

    KTButton *emailSupportButton() const { return m_emailSupport; }
    KTButton *visitWebsiteButton() const { return m_visitWebsite; }

protected:
    void write() override;

private:
    KTButton *m_emailSupport = nullptr;
    KTButton *m_visitWebsite = nullptr;
};

} // namespace kestrel
