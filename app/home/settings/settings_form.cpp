/*
 * Keeps one editable copy of the company settings between the settings holder and the widgets that
 * show it. fillFrom() copies a record into the baseline, the text fields and the members;
 * updated() lays the edits over that baseline again, and save() hands the result to the holder.
 * The holder's change signal leads back into refill(), which replaces the edits and tells
 * listeners. The save, template and summary coroutines can outlast the form, so each checks a
 * QPointer to it after waiting and before touching members.
 */
#include "app/home/settings/settings_form.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/desktop/notification_service.h"
#include "app/settings/settings_notifier.h"
#include "app/shell/router_view.h"
#include "app/shell/screen_page.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/busy_ring.h"
#include "app/ui/kt_button.h"
#include "platform/router/router.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// `key` names the value in the settings row and also finds the field in the form; `lines` picks
// the editor, a single-line one for 1 and a taller multi-line one above that.
struct FieldEntry {
    const char *key;
    const char *label;
    int lines;
};

// The text fields in form order: Company, Documents, SARS.
const QList<FieldEntry> &fieldTable()
{
    // The form keeps its fields in an unordered hash, so this table alone holds their order. A new
    // entry is shown and filled without further work, but updated() must also copy it into the
    // changes, or what is typed there is not saved.
    static const QList<FieldEntry> entries{
        {"company_name", "Company Name", 1},
        {"trading_name", "Trading As", 1},
        {"registration_number", "Registration Number", 1},
        {"vat_number", "VAT Number", 1},
        {"tax_number", "Tax Reference", 1},
        {"email", "Email", 1},
        {"phone", "Phone", 1},
        {"address", "Address", 2},
        {"city", "City", 1},
        {"bank_name", "Bank Name", 1},
        {"bank_account", "Account Number", 1},
        {"bank_branch", "Branch Code", 1},
        {"bank_account_type", "Account Type", 1},
        {"quote_prefix", "Quote Prefix", 1},
        {"invoice_prefix", "Invoice Prefix", 1},
        {"payment_terms_days", "Payment Terms (days)", 1},
        {"payment_notes", "Payment Notes", 3},
        {"default_terms", "Default Terms & Conditions", 6},
        {"sars_reminder_days_before", "Reminder Days Before Year End", 1},
    };
    return entries;
}

const QString kSaved = QStringLiteral("Settings saved");
const QString kSavedLocally = QStringLiteral("Saved on this computer; will sync when the server is reachable.");

} // namespace

// A bordered white box with its label inside, over a one-line or multi-line editor.
class SettingsForm::TextField : public QFrame {
public:
    TextField(const QString &key, const QString &label, int lines)
    {
        setObjectName(QStringLiteral("settingsField_") + key);
        // QLabel is itself a QFrame, so the border rule selects on this property; matching the
        // bare class would draw a box around the caption as well.
        setProperty("settingsField", true);
        setStyleSheet(QStringLiteral("QFrame[settingsField=\"true\"] { background: white; border: 1px solid %1;"
                                     " border-radius: 10px; }"
                                     "QFrame[settingsField=\"true\"] QLabel { border: none; background: transparent; }")
                          .arg(AppColors::borderMedium().name()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 6, 8, 6);
        column->setSpacing(0);
        auto *caption = new QLabel(label);
        AppTextStyles::apply(*caption, TextRole::Small);
        column->addWidget(caption);
        const QString editorSheet = QStringLiteral("border: none; background: transparent; padding: 2px 0;");
        if (lines <= 1) {
            m_line = new QLineEdit;
            m_line->setAccessibleName(label);
            m_line->setStyleSheet(editorSheet);
            m_line->setMinimumHeight(28);
            // Input hints only steer on-screen keyboards and reject nothing typed on a real one,
            // so the number fields may still hold other text, which wholeNumber() deals with when
            // the form is read.
            if (key == QLatin1String("email"))
                m_line->setInputMethodHints(Qt::ImhEmailCharactersOnly);
            else if (key == QLatin1String("phone"))
                m_line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            else if (key == QLatin1String("payment_terms_days") || key == QLatin1String("sars_reminder_days_before"))
                m_line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            column->addWidget(m_line);
        } else {
            m_text = new QPlainTextEdit;
            m_text->setAccessibleName(label);
            m_text->setStyleSheet(editorSheet);
            // Tab moves on to the next field, as in the one-line editors, instead of inserting a
            // tab character.
            m_text->setTabChangesFocus(true);
            m_text->document()->setDocumentMargin(2);
            const int lineHeight = m_text->fontMetrics().lineSpacing();
            // The height follows the font: with a line spacing of 16, two lines give 2 * 16 + 14 =
            // 46 pixels. Longer text scrolls inside the box.
            m_text->setFixedHeight(lines * lineHeight + 14);
            column->addWidget(m_text);
        }
    }

    // The constructor creates exactly one of the two editors, so a null m_line means that m_text
    // is set.
    QString text() const { return m_line ? m_line->text() : m_text->toPlainText(); }
    void setText(const QString &text)
    {
        if (m_line)
            m_line->setText(text);
        else
            m_text->setPlainText(text);
    }

private:
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

namespace {

// "Save Settings": disabled with a turning arc in place of its icon while a save runs.
class SaveSettingsButton : public KTButton {
public:
    SaveSettingsButton(SettingsForm &form, QWidget *parent)
        : KTButton(QStringLiteral("Save Settings"), {.icon = QStringLiteral("save"), .fullWidth = true}, parent)
        , m_form(&form)
        , m_spin(new QTimer(this))
    {
        setObjectName(QStringLiteral("saveSettingsButton"));
        setMinimumHeight(52);
        setToolTip(QStringLiteral("Save Settings (Ctrl+S)"));
        // At 18 degrees per 40 ms tick the arc needs 20 ticks, or 800 ms, for a full turn.
        m_spin->setInterval(40);
        connect(m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 18) % 360;
            update();
        });
        connect(&form, &SettingsForm::savingChanged, this, [this](bool saving) { follow(saving); });
        // savingChanged reports later changes only, so the first state is taken here; a button
        // built during a save starts out busy.
        follow(form.isSaving());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        KTButton::paintEvent(event);
        // The running timer doubles as the busy flag, so the arc is painted only between the two
        // calls of follow().
        if (!m_spin->isActive())
            return;
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // The box starts 30 pixels left of where the text alone would begin if centred. For a
        // button 300 wide and a text 100 wide that is x = 70 to 88, leaving 12 pixels before x =
        // 100.
        const QRectF box(width() / 2.0 - textWidth / 2.0 - 30, height() / 2.0 - 9, 18, 18);
        BusyRing::paint(painter, box.adjusted(2, 2, -2, -2), AppColors::muted(), m_angle, 2.2);
    }

private:
    void follow(bool saving)
    {
        if (saving) {
            setIconName(QString());
            // An empty icon of the same size keeps the label where it was.
            QPixmap blank(18, 18);
            blank.fill(Qt::transparent);
            setIcon(QIcon(blank));
            setAction({});
            m_spin->start();
        } else {
            m_spin->stop();
            setIconName(QStringLiteral("save"));
            // save() does not test for a save already under way, so the caller does. The check is
            // made at the click, and the QPointer covers a form that has gone before its button.
            setAction([form = m_form] {
                if (form && !form->isSaving())
                    detach(form->save(), form);
            });
        }
        update();
    }

    QPointer<SettingsForm> m_form;
    QTimer *m_spin;
    int m_angle = 0;
};

} // namespace

SettingsForm::SettingsForm(SettingsNotifier &holder, ScreenPage &page, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_page(&page)
{
    // The fields start without a parent because no tab exists yet. Placing one in a tab's layout
    // hands it to that tab, and the QPointers in the hash notice when the tab deletes it.
    for (const FieldEntry &entry : fieldTable()) {
        const QString key = QString::fromLatin1(entry.key);
        m_fields.insert(key, new TextField(key, QString::fromUtf8(entry.label), entry.lines));
    }
    fillFrom(holder.state());
    // A new record in the holder (our own saves, a theme or template choice, a save elsewhere, a
    // reload) replaces what the form shows.
    connect(&holder, &SettingsNotifier::changed, this, &SettingsForm::refill);
}

SettingsForm::~SettingsForm()
{
    // A field with a parent is left for that parent to delete; deleting it here too would pull it
    // out of a living tab.
    for (const QPointer<TextField> &field : std::as_const(m_fields)) {
        if (field && !field->parent())
            delete field.data();
    }
}

const QStringList &SettingsForm::textKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const FieldEntry &entry : fieldTable())
            list << QString::fromLatin1(entry.key);
        return list;
    }();
    return keys;
}

SettingsNotifier &SettingsForm::holder() const
{
    return m_holder;
}

const CompanySettings &SettingsForm::baseline() const
{
    return m_baseline;
}

int SettingsForm::wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // " 14 " gives 14, while an empty text, "14 days" or a number too large for an int gives 30.
    // Zero and negative numbers pass through as typed.
    return ok ? value : 30;
}

CompanySettings SettingsForm::updated() const
{
    // text() returns an empty string for a field that no longer exists, so this must run while the
    // fields are alive; otherwise their values would be read as blank.
    const auto trimmed = [this](const char *key) { return text(QString::fromLatin1(key)).trimmed(); };
    CompanySettings::Changes changes;
    changes.companyName = trimmed("company_name");
    changes.tradingName = trimmed("trading_name");
    changes.regNumber = trimmed("registration_number");
    changes.vatNumber = trimmed("vat_number");
    changes.taxNumber = trimmed("tax_number");
    changes.email = trimmed("email");
    changes.phone = trimmed("phone");
    changes.address = trimmed("address");
    changes.city = trimmed("city");
    changes.bankName = trimmed("bank_name");
    changes.bankAccount = trimmed("bank_account");
    changes.bankBranch = trimmed("bank_branch");
    changes.bankAccountType = trimmed("bank_account_type");
    changes.quotePrefix = trimmed("quote_prefix");
    changes.invoicePrefix = trimmed("invoice_prefix");
    changes.paymentTermsDays = wholeNumber(text(QStringLiteral("payment_terms_days")));
    changes.paymentNotes = trimmed("payment_notes");
    changes.defaultTerms = trimmed("default_terms");
    changes.sarsReminderDaysBefore = wholeNumber(text(QStringLiteral("sars_reminder_days_before")));
    changes.includeDefaultTerms = m_includeTerms;
    changes.financialYearEndMonth = m_yearEndMonth;
    changes.financialYearEndDay = m_yearEndDay;
    changes.logoBytesBase64 = m_pendingLogo;
    changes.logoUrl = m_pendingLogoUrl;
    changes.defaultDocTemplateId = m_pendingTemplateId;
    changes.companionRequiredRoles = m_requiredRoles;
    return m_baseline.copyWith(changes);
}

bool SettingsForm::hasUnsavedChanges() const
{
    // Comparing whole rows covers text and other values alike. As updated() trims, a space typed
    // after a trimmed value does not count as a change.
    return updated().toRow() != m_baseline.toRow();
}

int SettingsForm::yearEndMonth() const
{
    return m_yearEndMonth;
}

void SettingsForm::setYearEndMonth(int month)
{
    // Stopping on an equal value ends the loop that would arise when a picker is set from
    // valuesChanged and writes the same month back.
    if (month == m_yearEndMonth)
        return;
    m_yearEndMonth = month;
    Q_EMIT valuesChanged();
}

int SettingsForm::yearEndDay() const
{
    return m_yearEndDay;
}

void SettingsForm::setYearEndDay(int day)
{
    if (day == m_yearEndDay)
        return;
    m_yearEndDay = day;
    Q_EMIT valuesChanged();
}

QStringList SettingsForm::requiredRoles() const
{
    return m_requiredRoles;
}

void SettingsForm::setRequiredRoles(const QStringList &roles)
{
    if (roles == m_requiredRoles)
        return;
    m_requiredRoles = roles;
    Q_EMIT valuesChanged();
}

void SettingsForm::setIncludeTerms(bool include)
{
    if (include == m_includeTerms)
        return;
    m_includeTerms = include;
    Q_EMIT valuesChanged();
}

void SettingsForm::setPendingLogo(const QString &base64, const QString &url)
{
    m_pendingLogo = base64;
    m_pendingLogoUrl = url;
    Q_EMIT valuesChanged();
}

bool SettingsForm::hasPendingLogoChange() const
{
    // Either half counts: new bytes under the same URL are a change, and so is a new URL with the
    // same bytes.
    return m_pendingLogo != m_baseline.logoBytesBase64 || m_pendingLogoUrl != m_baseline.logoUrl;
}

QCoro::Task<> SettingsForm::chooseTemplate(QString templateId)
{
    if (templateId == m_pendingTemplateId)
        co_return;
    QPointer<SettingsForm> self(this);
    // Both copies of the template are set before the signal and the wait, so a listener that asks
    // hasUnsavedChanges() does not see the choice as an open edit.
    m_pendingTemplateId = templateId;
    // The choice is stored at once, so on its own it is no unsaved change.
    m_baseline = m_baseline.copyWith({.defaultDocTemplateId = templateId});
    Q_EMIT valuesChanged();
    try {
        co_await m_holder.setDefaultDocTemplate(templateId);
    } catch (...) {
        // Only the local write can fail here; the card stays chosen and the next save stores it.
        co_return;
    }
    if (!self)
        co_return;
    const DocTemplateInfo &info = DocTemplates::info(DocTemplates::fromId(templateId));
    showMessage(info.displayName + QStringLiteral(" is now the default quote template"));
}

QWidget *SettingsForm::field(const QString &jsonKey)
{
    return m_fields.value(jsonKey).data();
}

QString SettingsForm::text(const QString &jsonKey) const
{
    const QPointer<TextField> field = m_fields.value(jsonKey);
    return field ? field->text() : QString();
}

void SettingsForm::setText(const QString &jsonKey, const QString &text)
{
    if (const QPointer<TextField> field = m_fields.value(jsonKey))
        field->setText(text);
}

QWidget *SettingsForm::makeSaveButton(QWidget *parent)
{
    return new SaveSettingsButton(*this, parent);
}

void SettingsForm::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}

QCoro::Task<> SettingsForm::save()
{
    QPointer<SettingsForm> self(this);
    setSaving(true);
    bool reached = true;
    // The exception is carried out of the handler so that success and failure share one path
    // below: first the check that the form still exists, then the message, then the flag.
    std::exception_ptr failure;
    try {
        // The fields are read before the first wait, and the record lives in the coroutine's
        // frame, so a form that closes during the save does not take the data with it.
        const CompanySettings record = updated();
        reached = co_await m_holder.save(record);
        if (self) {
            // The holder emits only for a record that differs; the form shows the stored (trimmed)
            // values either way.
            refill();
            // loadSummary() swallows its own errors, so a failed reminder lookup cannot turn a
            // completed save into an error message. The form stays marked as saving until the
            // summary has arrived.
            co_await loadSummary();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because the form may have gone during either wait; its saving flag went with
    // it and needs no reset.
    if (!self)
        co_return;
    if (failure)
        showMessage(ErrorHelper::message(failure), true);
    else
        showMessage(reached ? kSaved : kSavedLocally);
    setSaving(false);
}

void SettingsForm::fillFrom(const CompanySettings &settings)
{
    // Sets values without emitting anything, so the constructor can use it before anyone listens;
    // refill() adds the signals.
    m_baseline = settings;
    const QJsonObject row = settings.toRow();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (!it.value())
            continue;
        const QJsonValue value = row.value(it.key());
        // Numbers arrive as JSON doubles and are written as whole numbers, so 30 shows as "30". A
        // missing or null value becomes an empty text, since toString() yields that for anything
        // but a string.
        it.value()->setText(value.isDouble() ? QString::number(value.toInt()) : value.toString());
    }
    m_includeTerms = settings.includeDefaultTerms;
    m_yearEndMonth = settings.financialYearEndMonth;
    m_yearEndDay = settings.financialYearEndDay;
    m_pendingLogo = settings.logoBytesBase64;
    m_pendingLogoUrl = settings.logoUrl;
    m_pendingTemplateId = settings.defaultDocTemplateId;
    m_requiredRoles = settings.companionRequiredRoles;
}

void SettingsForm::refill()
{
    // The fill is complete before the first signal, so listeners read the new record throughout,
    // with no mix of old and new values.
    fillFrom(m_holder.state());
    Q_EMIT valuesChanged();
    Q_EMIT refilled();
}

void SettingsForm::showMessage(const QString &text, bool error)
{
    // On the next turn: a save started by the window closing must not build a message bar on a
    // window that is being torn down; with the page gone the message is dropped.
    if (m_page)
        QTimer::singleShot(0, m_page.data(), [page = m_page, text, error] { page->showMessage(text, error); });
}

ScreenPage *SettingsForm::page() const
{
    return m_page.data();
}

void SettingsForm::go(const QString &location)
{
    if (m_page)
        m_page->navigate(location);
}

void SettingsForm::open(const QString &location)
{
    // Without a page, or without a router for it, the request is quietly dropped.
    if (router::Router *router = m_page ? RouterView::routerFor(m_page) : nullptr)
        router->push(location);
}

bool SettingsForm::summaryLoading() const
{
    return m_summaryLoading;
}

std::optional<NotificationSummary> SettingsForm::summary() const
{
    return m_summary;
}

QCoro::Task<> SettingsForm::loadSummary()
{
    QPointer<SettingsForm> self(this);
    // The flag is announced before the wait so that a tab can show the loading state. The previous
    // summary stays readable until the new result replaces it.
    m_summaryLoading = true;
    Q_EMIT summaryChanged();
    std::optional<NotificationSummary> summary;
    try {
        summary = co_await NotificationService::getReminderSummary();
    } catch (...) {
        // A failed lookup ends as "no summary" and clears an earlier one, so outdated reminders
        // are not shown as current.
        summary.reset();
    }
    if (!self)
        co_return;
    // Result and flag are both set before the signal, so a listener does not find loading finished
    // with the old summary still in place.
    m_summary = summary;
    m_summaryLoading = false;
    Q_EMIT summaryChanged();
}

} // namespace kestrel
