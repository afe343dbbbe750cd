/*
 * Builds the account tab of the settings and runs its actions: clock-in roles, the walkthrough,
 * the password, backup and restore, deleting company data, help links and signing out. The role
 * boxes edit the list held by the shared SettingsForm and wait for its save button, whereas the
 * other actions start at once. Those run as detached coroutines that take a QPointer to the tab
 * and test it before they report, since the page can go away while they wait. Errors in backup,
 * restore, deletion and sign-out are caught as text and shown through the form. Buttons that show
 * a busy state are found again by name in m_buttons.
 */
#include "app/home/settings/account_tab.h"

#include "app/account/auth_service.h"
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/storage_service.h"
#include "app/home/settings/account_dialogs.h"
#include "app/home/settings/busy_button.h"
#include "app/home/settings/company_reset.h"
#include "app/home/settings/settings_form.h"
#include "app/settings/settings_notifier.h"
#include "app/shell/screen_page.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/material_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Both backup buttons get this width, so they match although their labels differ, also when one
// wraps below the other.
constexpr int kBackupWidth = 220;

// The first of each pair is the key kept in the form's list and the second is the label shown.
// Changing a key would leave roles already stored under the old one without a box.
const QList<QPair<QString, QString>> &roleChoices()
{
    static const QList<QPair<QString, QString>> roles{
        {"owner", "Owner"}, {"admin", "Admin"}, {"accountant", "Accountant"}, {"member", "Member"}};
    return roles;
}

KTCard *card(QVBoxLayout *column, const QString &name, KTCardOptions options = {})
{
    // Padding and radius are set here whatever the caller passed; the other options are kept. The
    // card is made without a parent and gets one when the column takes it in.
    options.padding = QMargins(18, 16, 18, 16);
    options.radius = 12;
    auto *box = new KTCard(nullptr, options);
    box->setObjectName(name);
    box->body()->setSpacing(10);
    column->addWidget(box);
    return box;
}

QLabel *line(const QString &text, QWidget *parent, TextRole role = TextRole::SecondaryBody)
{
    QLabel *label = AppTextStyles::label(text, role, parent);
    label->setWordWrap(true);
    return label;
}

// A row of the help list: title, optional subtitle and, when it leads somewhere, a chevron.
QWidget *helpRow(const QString &title, const QString &subtitle, std::function<void()> open)
{
    KTCardOptions options;
    options.padding = QMargins(16, 10, 12, 10);
    options.radius = 10;
    options.onTap = std::move(open);
    // Asked of options.onTap because `open` has just been moved from and no longer tells whether a
    // handler was given. An empty function makes a plain row without a chevron.
    const bool tappable = static_cast<bool>(options.onTap);
    auto *row = new KTCard(nullptr, options);
    row->setObjectName(QStringLiteral("helpRow"));
    row->setAccessibleName(title);
    auto *inner = new QWidget(row);
    auto *layout = new QHBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AppTextStyles::label(title, TextRole::CardTitle, inner));
    if (!subtitle.isEmpty()) {
        QLabel *sub = line(subtitle, inner, TextRole::SecondaryBody);
        sub->setObjectName(QStringLiteral("helpSubtitle"));
        texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    if (tappable) {
        auto *chevron = new QLabel(inner);
        chevron->setPixmap(MaterialIcon::icon(QStringLiteral("chevron_right"), AppColors::muted(), 20).pixmap(20));
        layout->addWidget(chevron);
    }
    row->body()->addWidget(inner);
    return row;
}

} // namespace

// The build calls run in the order of the sections on the page. m_tourEnabled is read before them
// because buildTour() already shows it, and fillRoles() comes after buildRoles() has filled
// m_roles.
AccountTab::AccountTab(SettingsForm &form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_tourEnabled(StorageService::isOwnerWalkthroughEnabled())
{
    setObjectName(QStringLiteral("accountTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    buildRoles(column);
    buildTour(column);
    buildPassword(column);
    column->addWidget(m_form.makeSaveButton(this));
    buildBackup(column);
    buildDangerZone(column);
    buildHelp(column);

    KTButtonOptions signOut;
    signOut.icon = QStringLiteral("logout");
    signOut.fullWidth = true;
    signOut.outlined = true;
    // Written as this->signOut() because the local options variable of the same name hides the
    // method.
    signOut.action = [this] { detach(this->signOut(), this); };
    BusyButton *signOutButton = addButton(QStringLiteral("signOut"), new BusyButton(QStringLiteral("Sign Out"), signOut, this));
    signOutButton->setDanger();
    column->addSpacing(6);
    column->addWidget(signOutButton);
    column->addStretch();

    fillRoles();
    // Brings the boxes back in line when the form's values are replaced from outside, for example
    // after a restore.
    connect(&m_form, &SettingsForm::refilled, this, &AccountTab::fillRoles);
}

// The name serves both as object name and as key in m_buttons. The busy setters look buttons up by
// the same literal without testing the result, so a name must be changed in both places.
BusyButton *AccountTab::addButton(const QString &name, BusyButton *button)
{
    button->setObjectName(name);
    m_buttons.insert(name, button);
    return button;
}

// --- roles -------------------------------------------------------------------------------------

void AccountTab::buildRoles(QVBoxLayout *column)
{
    column->addWidget(new KtSectionHeader(QStringLiteral("COMPANION / CLOCK-IN")));
    KTCard *box = card(column, QStringLiteral("rolesBox"));
    box->body()->addWidget(line(QStringLiteral("Require Companion clock-in for selected roles. When a role is selected, "
                                               "team members with that role will be expected to use the Companion app "
                                               "clock-in feature."),
                                box));
    for (const auto &[role, label] : roleChoices()) {
        auto *tick = new QCheckBox(label, box);
        tick->setObjectName(QStringLiteral("role_") + role);
        tick->setCursor(Qt::PointingHandCursor);
        // Ticking appends, so the stored list keeps the order the owner chose.
        connect(tick, &QCheckBox::toggled, this, [this, role](bool ticked) {
            // Starts from the form's current list, so an entry without a box of its own is kept.
            // From [member], ticking Owner gives [member, owner] and then unticking Member leaves
            // [owner]. A role is not added twice, and removeAll() also clears repeated entries.
            QStringList roles = m_form.requiredRoles();
            if (ticked && !roles.contains(role))
                roles.append(role);
            else if (!ticked)
                roles.removeAll(role);
            m_form.setRequiredRoles(roles);
        });
        box->body()->addWidget(tick);
        m_roles.insert(role, tick);
    }
    box->body()->addWidget(line(QStringLiteral("Changes saved when you tap Save Settings."), box, TextRole::Caption));
}

void AccountTab::fillRoles()
{
    const QStringList roles = m_form.requiredRoles();
    for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it) {
        // Without the blocker setChecked() would fire the toggled handler, which would write the
        // list straight back to the form it was just read from.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(roles.contains(it.key()));
    }
}

// --- tour --------------------------------------------------------------------------------------

void AccountTab::buildTour(QVBoxLayout *column)
{
    KTCard *box = card(column, QStringLiteral("walkthroughCard"));
    box->body()->addWidget(AppTextStyles::label(QStringLiteral("App Walkthrough"), TextRole::CardTitle, box));
    box->body()->addWidget(line(QStringLiteral("Replay the interactive tour for first-time users, or disable it if you "
                                               "prefer to explore on your own."),
                                box));
    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    KTButtonOptions restart;
    restart.outlined = true;
    restart.icon = QStringLiteral("replay");
    restart.action = [this] { detach(resetOwnerWalkthrough(), this); };
    row->addWidget(new KTButton(QStringLiteral("Restart Walkthrough"), restart, buttons));
    KTButtonOptions toggle;
    // m_tourEnabled is read at the press, not when the button is built, so the same action
    // switches the tour off and on in turn.
    toggle.action = [this] { detach(toggleOwnerWalkthrough(!m_tourEnabled), this); };
    m_tourButton = new KTButton({}, toggle, buttons);
    m_tourButton->setObjectName(QStringLiteral("tourToggle"));
    row->addWidget(m_tourButton);
    row->addStretch();
    box->body()->addWidget(buttons);
    m_tourNote = line({}, box, TextRole::Caption);
    m_tourNote->setObjectName(QStringLiteral("tourNote"));
    box->body()->addWidget(m_tourNote);
    // Comes last because it writes to both the button and the note, which have to exist by then.
    // It also gives the button its first label.
    showTourFlag();
}

void AccountTab::showTourFlag()
{
    m_tourButton->setLabel(m_tourEnabled ? QStringLiteral("Disable Tour") : QStringLiteral("Enable Tour"));
    m_tourButton->setIconName(m_tourEnabled ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    m_tourNote->setText(m_tourEnabled ? QStringLiteral("First-time onboarding will show automatically for the owner dashboard.")
                                      : QStringLiteral("Walkthrough will not display automatically after the next reload."));
}

QCoro::Task<> AccountTab::toggleOwnerWalkthrough(bool enabled)
{
    QPointer<AccountTab> self(this);
    // The flag and the label change before the setting is stored, so the button answers at once
    // and a second press asks for the opposite. The message waits until the storing is done.
    m_tourEnabled = enabled;
    showTourFlag();
    co_await StorageService::setOwnerWalkthroughEnabled(enabled);
    if (self)
        m_form.showMessage(enabled ? QStringLiteral("Owner walkthrough enabled.") : QStringLiteral("Owner walkthrough disabled."));
}

QCoro::Task<> AccountTab::resetOwnerWalkthrough()
{
    QPointer<AccountTab> self(this);
    // Resetting also switches the tour on, even if it was disabled before. Unlike the toggle, the
    // tab changes its flag and label only after both values are stored.
    co_await StorageService::setOwnerWalkthroughEnabled(true);
    co_await StorageService::setOwnerWalkthroughProgress(false, 0);
    if (!self)
        co_return;
    m_tourEnabled = true;
    showTourFlag();
    m_form.showMessage(QStringLiteral("Walkthrough has been reset."));
}

// --- password ----------------------------------------------------------------------------------

void AccountTab::buildPassword(QVBoxLayout *column)
{
    KTCard *box = card(column, QStringLiteral("passwordCard"));
    box->body()->addWidget(AppTextStyles::label(QStringLiteral("Account Security"), TextRole::CardTitle, box));
    box->body()->addWidget(line(QStringLiteral("Change your signed-in account password. Your current session remains "
                                               "active after the password change."),
                                box));
    KTButtonOptions options;
    options.icon = QStringLiteral("lock");
    options.fullWidth = true;
    options.action = [this] { detach(changePassword(), this); };
    box->body()->addWidget(addButton(QStringLiteral("changePassword"),
                                     new BusyButton(QStringLiteral("Change password"), options, box)));
}

QCoro::Task<> AccountTab::changePassword()
{
    QPointer<AccountTab> self(this);
    // A plain function that returns the service's task, not a coroutine itself, so the task does
    // not depend on this lambda staying alive.
    const ChangePasswordDialog::Change change = [](QString current, QString next) {
        return AuthService::changePassword(std::move(current), std::move(next));
    };
    // Holds the QPointer rather than the bare tab, so a refusal that arrives after the tab has
    // gone is dropped here.
    const ChangePasswordDialog::ShowError showError = [self](const QString &sentence) {
        if (self)
            self->m_form.showMessage(sentence, true);
    };
    auto *dialog = new ChangePasswordDialog(change, showError, this);
    const bool changed = co_await FormDialog::ask(dialog);
    // False means the dialog was left without a change, and nothing is said. Refusals were already
    // reported through showError while the dialog stayed open.
    if (self && changed)
        m_form.showMessage(QStringLiteral("Password updated successfully."));
}

// --- backup and restore ------------------------------------------------------------------------

void AccountTab::buildBackup(QVBoxLayout *column)
{
    column->addSpacing(6);
    column->addWidget(new KtSectionHeader(QStringLiteral("BACKUP & RESTORE")));
    KTCard *box = card(column, QStringLiteral("backupBox"));
    box->body()->addWidget(line(QStringLiteral("Create a full business backup as JSON, then upload that same backup later "
                                               "to restore your company data into this app."),
                                box));
    auto *buttons = new QWidget(box);
    auto *flow = new FlowLayout(buttons, 12);
    flow->setContentsMargins(0, 4, 0, 4);
    KTButtonOptions backup;
    backup.outlined = true;
    backup.icon = QStringLiteral("backup");
    backup.action = [this] { detach(backupBusinessData(), this); };
    KTButtonOptions restore;
    restore.icon = QStringLiteral("upload");
    restore.action = [this] { detach(restoreBusinessData(), this); };
    // Registers both buttons under the names that setBackupBusy() and setRestoreBusy() look up,
    // then sizes and adds them in this order.
    for (BusyButton *button : {addButton(QStringLiteral("backup"), new BusyButton(QStringLiteral("Backup to JSON"), backup, buttons)),
                               addButton(QStringLiteral("restore"),
                                         new BusyButton(QStringLiteral("Restore from JSON"), restore, buttons))}) {
        button->setFixedWidth(kBackupWidth);
        flow->addWidget(button);
    }
    box->body()->addWidget(buttons);
    box->body()->addWidget(line(QStringLiteral("Backup includes company data, settings, clients, deals, products, quotes, "
                                               "invoices, expenses, projects, tickets, team data, shareholders, document "
                                               "records, and related child records."),
                                box, TextRole::Caption));
}

void AccountTab::setBackupBusy(bool busy)
{
    // The flag keeps a second run out and the button shows the state. Changing them together keeps
    // the two from drifting apart.
    m_backupBusy = busy;
    m_buttons.value(QStringLiteral("backup"))->setBusy(busy, busy);
}

void AccountTab::setRestoreBusy(bool busy)
{
    m_restoreBusy = busy;
    m_buttons.value(QStringLiteral("restore"))->setBusy(busy, busy);
}

QCoro::Task<> AccountTab::backupBusinessData()
{
    // The guard and setBackupBusy(true) run without a wait between them, so two presses in a row
    // cannot both get through.
    if (m_backupBusy)
        co_return;
    QPointer<AccountTab> self(this);
    setBackupBusy(true);
    QString failure;
    try {
        co_await DataExportService::createBackup();
    } catch (const std::exception &error) {
        // Only the text is noted here. The tab may be gone by now, so showing it waits until after
        // the test of `self`.
        failure = ErrorHelper::message(error);
    }
    if (!self)
        co_return;
    // A null string means that nothing was thrown; a message that is empty but not null still
    // counts as a failure.
    if (failure.isNull())
        m_form.showMessage(QStringLiteral("JSON backup ready to save or share"));
    else
        m_form.showMessage(QStringLiteral("Backup failed: ") + failure, true);
    setBackupBusy(false);
}

QCoro::Task<> AccountTab::restoreBusinessData()
{
    if (m_restoreBusy)
        co_return;
    QPointer<AccountTab> self(this);
    // Held from the file choice on, so a second press cannot open a second chooser.
    setRestoreBusy(true);
    // Both stay empty unless their step was reached: `backup` once a file was chosen, `report`
    // once the restore has been written.
    std::optional<QJsonObject> backup;
    std::optional<RestoreReport> report;
    QString failure;
    try {
        backup = co_await DataExportService::pickBackupFile();
        bool confirmed = false;
        // Tested again because the chooser may have stayed open for a long time and the question
        // needs a living parent. Without a file there is no question.
        if (self && backup)
            confirmed = co_await askRestoreBackup(this);
        if (self && confirmed) {
            const RestoreReport written = co_await DataExportService::restoreFromBackup(*backup);
            report = written;
            co_await m_form.holder().reload();
        }
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (!self)
        co_return;
    // Failure comes first because it can be set together with `report`, when the reload after a
    // finished restore throws. With neither set, no file was chosen or the question was declined,
    // and no message appears.
    if (!failure.isNull()) {
        m_form.showMessage(QStringLiteral("Restore failed: ") + failure, true);
    } else if (report) {
        // The restored values replace whatever the form held.
        m_form.refill();
        m_form.showMessage(QStringLiteral("Backup restored successfully"));
    }
    // Released before the report opens, so the button does not stay busy while the owner reads.
    setRestoreBusy(false);
    // An empty text means the restore took everything, and no dialog opens. Nothing of the tab is
    // used after this last wait, so it needs no further test of `self`.
    if (report && !restoreReportText(*report).isEmpty()) {
        const RestoreReport shown = *report;
        co_await showRestoreReport(this, shown);
    }
}

// --- danger zone -------------------------------------------------------------------------------

void AccountTab::buildDangerZone(QVBoxLayout *column)
{
    column->addSpacing(6);
    column->addWidget(new KtSectionHeader(QStringLiteral("DANGER ZONE")));
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("dangerZone"));
    // The object name in the selector matters: QLabel is a QFrame too, so a bare QFrame rule would
    // also draw the border and background around the labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#dangerZone { background: rgba(220, 38, 38, 15); border: 1px solid rgba(220, 38, 38, 61);"
                                      " border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    QLabel *title = line(QStringLiteral("Permanently delete company data"), box, TextRole::CardTitle);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(AppColors::danger().name()));
    layout->addWidget(title);
    QLabel *text = line(QStringLiteral("This removes the signed-in account's company profile, business records, app settings, "
                                       "and uploaded documents. The account stays active, but the business starts empty again."),
                        box);
    text->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(text);
    KTButtonOptions options;
    options.icon = QStringLiteral("delete");
    options.outlined = true;
    options.fullWidth = true;
    options.action = [this] { detach(deleteCompanyData(), this); };
    BusyButton *button = addButton(QStringLiteral("deleteCompanyData"),
                                   new BusyButton(QStringLiteral("Delete Company Data"), options, box));
    button->setDanger();
    layout->addWidget(button);
    column->addWidget(box);
}

void AccountTab::setDeleteBusy(bool busy)
{
    m_deleteBusy = busy;
    BusyButton *button = m_buttons.value(QStringLiteral("deleteCompanyData"));
    // The idle label repeats the one given in buildDangerZone(); change both together, or the
    // button reads differently after its first run.
    button->setLabel(busy ? QStringLiteral("Deleting...") : QStringLiteral("Delete Company Data"));
    button->setBusy(busy, busy);
}

QCoro::Task<> AccountTab::deleteCompanyData()
{
    if (m_deleteBusy)
        co_return;
    QPointer<AccountTab> self(this);
    const bool confirmed = co_await DeleteCompanyDataDialog::ask(this);
    // The busy flag is set only after the answer, so it is tested a second time here. If two
    // questions were open and both were confirmed, the second would stop at this point instead of
    // starting another reset.
    if (!self || !confirmed || m_deleteBusy)
        co_return;
    setDeleteBusy(true);
    QString failure;
    // Handlers are tried in the order they are written, so the one for AppException has to stand
    // before the general one to keep its full sentence.
    try {
        co_await CompanyReset::run(m_form.holder());
    } catch (const AppException &error) {
        // Our own sentence names what was left; it is not cut short.
        failure = error.message();
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (!self)
        co_return;
    setDeleteBusy(false);
    // On failure the form is neither refilled nor left, so the owner stays on the tab with the
    // message in view.
    if (!failure.isNull()) {
        m_form.showMessage(QStringLiteral("Delete failed: ") + failure, true);
        co_return;
    }
    // The form still holds the values of the deleted company; they are replaced before anything
    // else can save them again.
    m_form.refill();
    // Shown now, on the window, so it stays in sight when the page gives way to the dashboard.
    const QString done = QStringLiteral("Company data was deleted and your account has been reset to a new company.");
    // The form may have no page, and then its own message has to do.
    if (ScreenPage *page = m_form.page())
        page->showMessage(done);
    else
        m_form.showMessage(done);
    // Comes last because changing the location may take this tab away; nothing of it is used
    // afterwards.
    m_form.go(QStringLiteral("/dashboard"));
}

// --- help and sign-out -------------------------------------------------------------------------

void AccountTab::buildHelp(QVBoxLayout *column)
{
    column->addSpacing(6);
    column->addWidget(new KtSectionHeader(QStringLiteral("HELP & LEGAL")));
    // Makes one handler for each target. The inner lambda copies the location, since the string
    // passed in is a temporary that is gone long before the row is tapped.
    const auto goTo = [this](const QString &location) { return [this, location] { m_form.open(location); }; };
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    column->addLayout(rows);
    rows->addWidget(helpRow(QStringLiteral("Usage Guide"),
                              QStringLiteral("How to use the app, record transactions, and export for SARS"),
                              goTo(QStringLiteral("/settings/guide"))));
    rows->addWidget(helpRow(QStringLiteral("Privacy Policy"), {}, goTo(QStringLiteral("/privacy"))));
    rows->addWidget(helpRow(QStringLiteral("Terms of Use"), {}, goTo(QStringLiteral("/terms"))));
    // Empty and blank settings are skipped, so the bullet appears only between two real entries.
    // With neither set the joined text is empty, and helpRow() leaves the subtitle out.
    QStringList support;
    for (const QString &part : {BuildSettings::supportEmail(), BuildSettings::websiteUrl()})
        if (!part.trimmed().isEmpty())
            support << part.trimmed();
    // The empty handler makes this row and the next one information only: no chevron and no tap.
    rows->addWidget(helpRow(QStringLiteral("Support"), support.join(QStringLiteral(" • ")), {}));
    rows->addWidget(helpRow(QStringLiteral("App Version"), QStringLiteral("Version 1.0.0"), {}));
}

// Signs out without asking first and goes to the login page only when the service has not thrown.
// After a failure the user stays on the tab and can try again.
QCoro::Task<> AccountTab::signOut()
{
    QPointer<AccountTab> self(this);
    QString failure;
    try {
        co_await AuthService::signOut();
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        m_form.showMessage(QStringLiteral("Sign out failed: ") + failure, true);
        co_return;
    }
    m_form.go(QStringLiteral("/login"));
}

} // namespace kestrel
