/*
 * Builds the dialogs behind the account settings: changing the password, confirming the deletion
 * of company data, confirming a restore and reporting what a restore left out. The password dialog
 * does its own work: a click checks the fields, the change runs as a coroutine, and the dialog
 * finishes only on success. The others ask or tell through FormDialog::ask(), and the work that
 * follows an answer is left to the caller. The two helpers at the top append to a dialog's
 * content, so the order of calls sets the layout.
 */
#include "app/home/settings/account_dialogs.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/home/settings/password_change_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/busy_ring.h"
#include "app/ui/labelled_field.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Adds a password field to the end of the dialog. The echo mode hides what is typed, and the input
// method is switched off so that the text does not pass through its composing or suggestions.
LabelledField *hiddenField(FormDialog &dialog, const QString &label, const QString &name)
{
    auto *field = new LabelledField(label, {}, &dialog);
    field->setObjectName(name);
    field->lineEdit()->setEchoMode(QLineEdit::Password);
    field->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    dialog.content()->addWidget(field);
    return field;
}

// The width limit makes long sentences wrap at 460 pixels instead of stretching the dialog to fit
// them on one line.
QLabel *wrappedText(FormDialog &dialog, const QString &text, TextRole role = TextRole::Body)
{
    QLabel *label = AppTextStyles::label(text, role, &dialog);
    label->setWordWrap(true);
    label->setMaximumWidth(460);
    dialog.content()->addWidget(label);
    return label;
}

} // namespace

// --- change password ---------------------------------------------------------------------------

ChangePasswordDialog::ChangePasswordDialog(Change change, ShowError showError, QWidget *parent)
    : FormDialog(QStringLiteral("Change Password"), parent)
    , m_change(std::move(change))
    , m_showError(std::move(showError))
    , m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    m_current = hiddenField(*this, QStringLiteral("Current password"), QStringLiteral("currentPassword"));
    m_new = hiddenField(*this, QStringLiteral("New password"), QStringLiteral("newPassword"));
    m_confirm = hiddenField(*this, QStringLiteral("Confirm password"), QStringLiteral("confirmPassword"));
    // Holds a refusal of the change itself; faults found in a single field are shown at that
    // field. It stays hidden until there is something to say.
    m_error = AppTextStyles::label({}, TextRole::SecondaryBody, this);
    m_error->setObjectName(QStringLiteral("passwordError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_error->hide();
    content()->addWidget(m_error);
    m_cancel = addCancel(QStringLiteral("Cancel"));
    // Pressing it does not close the dialog by itself here: submit() decides, and update() calls
    // finish(true) once the change has succeeded.
    m_update = addSubmit(QStringLiteral("Update"));
    connect(m_update, &QPushButton::clicked, this, &ChangePasswordDialog::submit);
    // A tick every 16 ms turns the ring by 8 degrees, so a full turn takes 45 ticks, or 720 ms.
    // The remainder keeps the angle below 360: 352 is followed by 0.
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        m_update->setIcon(BusyRing::icon(18, Qt::white, m_angle, devicePixelRatioF()));
    });
}

void ChangePasswordDialog::submit()
{
    // Keeps to one change at a time, without relying on the disabled button alone.
    if (m_updating)
        return;
    const QString current = m_current->lineEdit()->text();
    const QString next = m_new->lineEdit()->text();
    const PasswordChangeErrors errors = checkPasswordChange(current, next, m_confirm->lineEdit()->text());
    // The three results are handed over on each attempt, not just those that failed, so the
    // outcome of the previous attempt is replaced. The old refusal is hidden for the same reason.
    m_current->setError(errors.current);
    m_new->setError(errors.next);
    m_confirm->setError(errors.confirmation);
    m_error->hide();
    if (!errors.ok())
        return;
    detach(update(current, next), this);
}

// The passwords are taken by value, so they live in the coroutine and not in the fields. Emptying
// the fields in hideEvent() does not disturb a change that is already running.
QCoro::Task<> ChangePasswordDialog::update(QString current, QString next)
{
    QPointer<ChangePasswordDialog> self(this);
    setUpdating(true);
    QString failure;
    try {
        co_await m_change(std::move(current), std::move(next));
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    // The dialog may have been destroyed during the wait. Until this test only locals are used;
    // touching a member earlier would reach into freed memory.
    if (!self)
        co_return;
    setUpdating(false);
    if (failure.isEmpty()) {
        finish(true);
        co_return;
    }
    // The buttons are active again by now and the fields still hold what was typed, so the user
    // can correct it and press once more.
    m_error->setText(failure);
    m_error->show();
    // The callback may be left empty; calling an empty std::function would throw.
    if (m_showError)
        m_showError(failure);
}

void ChangePasswordDialog::setUpdating(bool updating)
{
    m_updating = updating;
    m_cancel->setEnabled(!updating);
    m_update->setEnabled(!updating);
    // A small turning ring in place of the label while the change runs.
    if (updating) {
        // Fixes the present width before the label goes; otherwise the button could shrink around
        // the small ring and shift its neighbour.
        m_update->setMinimumWidth(m_update->width());
        m_update->setText(QString());
        m_spin->start();
    } else {
        // The timer has to stop as well, since its next tick would put the ring back beside the
        // label. The angle is kept, so a later change goes on from there.
        m_spin->stop();
        m_update->setIcon(QIcon());
        m_update->setText(QStringLiteral("Update"));
    }
}

void ChangePasswordDialog::hideEvent(QHideEvent *event)
{
    // However it closes, nothing typed here stays behind.
    for (LabelledField *field : {m_current, m_new, m_confirm})
        field->lineEdit()->clear();
    FormDialog::hideEvent(event);
}

// --- delete company data -----------------------------------------------------------------------

DeleteCompanyDataDialog::DeleteCompanyDataDialog(QWidget *parent)
    : FormDialog(QStringLiteral("Delete Company Data"), parent)
{
    setObjectName(QStringLiteral("deleteCompanyDataDialog"));
    wrappedText(*this, QStringLiteral("This permanently deletes your company profile, clients, quotes, invoices, expenses, "
                                      "projects, tickets, shareholders, team records, app settings, and uploaded documents "
                                      "for this signed-in account. Your account will be reset to a brand new company state."));
    QLabel *typeLine = wrappedText(*this, QStringLiteral("Type DELETE to confirm."));
    typeLine->setFont(AppTextStyles::inter(14, 600));
    content()->addWidget(AppTextStyles::caption(QStringLiteral("Confirmation"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("deleteConfirmation"));
    m_edit->setPlaceholderText(QStringLiteral("DELETE"));
    content()->addWidget(m_edit);
    addCancel(QStringLiteral("Cancel"));
    m_delete = addConfirm(QStringLiteral("Delete Permanently"));
    // The disabled look needs its own rule: the first rule would otherwise paint the button red
    // while it cannot be pressed.
    m_delete->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                                           "QPushButton:disabled { background: %2; color: %3; }")
                                .arg(AppColors::danger().name(), AppColors::borderSubtle().name(),
                                     AppColors::muted().name()));
    m_delete->setEnabled(false);
    // Checked on each change of the text, so the button goes dead again as soon as the word is
    // altered.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_delete->setEnabled(confirms(text)); });
    m_edit->setFocus();
}

bool DeleteCompanyDataDialog::confirms(const QString &typed)
{
    // Case counts and blanks at the ends do not: " DELETE " passes, while "delete" and "DELETE
    // ALL" fail.
    return typed.trimmed() == QLatin1String("DELETE");
}

QCoro::Task<bool> DeleteCompanyDataDialog::ask(QWidget *parent)
{
    co_return co_await FormDialog::ask(new DeleteCompanyDataDialog(parent));
}

// --- restore -----------------------------------------------------------------------------------

QCoro::Task<bool> askRestoreBackup(QWidget *parent)
{
    auto *dialog = new FormDialog(QStringLiteral("Restore Backup"), parent);
    dialog->setObjectName(QStringLiteral("restoreBackupDialog"));
    wrappedText(*dialog, QStringLiteral("This will upload the selected Kestrel SA backup into your current company data. "
                                        "Existing rows with the same IDs will be updated and missing rows will be "
                                        "inserted. No rows are deleted."));
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Restore"));
    // True only leads the caller to start the restore; nothing is written here.
    co_return co_await FormDialog::ask(dialog);
}

QString restoreReportText(const RestoreReport &report)
{
    // One line for each key with dropped columns, then at most one for the document paths. A key K
    // with columns a and b gives "• K: a, b (not kept)".
    QStringList lines;
    for (auto it = report.droppedColumns.cbegin(); it != report.droppedColumns.cend(); ++it)
        lines << QStringLiteral("• %1: %2 (not kept)").arg(it.key(), it.value().join(QStringLiteral(", ")));
    if (!report.emptiedDocumentPaths.isEmpty())
        lines << QStringLiteral("• Document files outside this company's folder were not linked: %1")
                     .arg(report.emptiedDocumentPaths.join(QStringLiteral(", ")));
    // The empty string tells the caller that there is nothing to report, so the introductory
    // sentence must not be added before this test.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Some of the backup could not be restored as it was:\n") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<> showRestoreReport(QWidget *parent, RestoreReport report)
{
    // Does not look for an empty report; the caller tests the text first. The report is taken by
    // value because a coroutine may outlive a temporary passed by reference.
    auto *dialog = new FormDialog(QStringLiteral("Restore Report"), parent);
    dialog->setObjectName(QStringLiteral("restoreReportDialog"));
    QLabel *text = wrappedText(*dialog, restoreReportText(report));
    text->setObjectName(QStringLiteral("restoreReportText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->addConfirm(QStringLiteral("OK"));
    co_await FormDialog::ask(dialog);
}

} // namespace kestrel
