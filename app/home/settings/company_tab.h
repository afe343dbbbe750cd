#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;

namespace kestrel {

class KTButton;
class SettingsForm;

// The Company tab: theme chips (stored at once), company details, the logo box, bank details.
class CompanyTab : public QWidget {
    Q_OBJECT
public:
    explicit CompanyTab(SettingsForm &form, QWidget *parent = nullptr);

    // Picks a file through the image dialog and makes its prepared square the pending logo.
    QCoro::Task<> pickLogo();
    // Stores the pending logo (and only it) through the holder.
    QCoro::Task<> saveLogo();
    void removeLogo();
    QCoro::Task<> chooseTheme(QString themeId);

    KTButton *logoButton() const { return m_logoButton; }
    KTButton *removeLogoButton() const { return m_removeLogo; }
    bool previewShowsLogo() const { return m_previewShowsLogo; }

private:
    QWidget *themeRow();
    QWidget *logoBox();
    void refreshLogo();
    void refreshChips();

    SettingsForm &m_form;
    QList<QWidget *> m_chips;
    QLabel *m_preview = nullptr;
    KTButton *m_logoButton = nullptr;
    KTButton *m_removeLogo = nullptr;
    bool m_savingLogo = false;
    bool m_previewShowsLogo = false;
};

} // namespace kestrel
