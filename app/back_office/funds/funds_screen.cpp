/*
 * Shows the company's funds as opening balance plus deposits and lets the user record both. The
 * figures come from the shared settings: a save writes through FundsService and reloads the
 * settings, and showSettings redraws the widgets from them. The flag initialBalanceLocked splits
 * the screen into two phases: until it is set only the opening balance can be saved, afterwards
 * only deposits can be added. The screen may be closed during a backend call, so code that resumes
 * after one checks a QPointer before touching it.
 */
#include "app/back_office/funds/funds_screen.h"

#include "app/back_office/funds/deposit_dialog.h"
#include "app/back_office/funds/funds_service.h"
#include "app/ui/labelled_field.h"
#include "app/core/amount_parser.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

QLabel *textLabel(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    AppTextStyles::apply(*label, role);
    // Lets the long explanations run over more lines in a narrow window instead of forcing the
    // card wider.
    label->setWordWrap(true);
    return label;
}

// The card's title with its icon.
QWidget *cardHeading(const QString &icon, const QColor &colour, const QString &title)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *mark = new QLabel;
    mark->setPixmap(MaterialIcon::icon(icon, colour, 24).pixmap(24, 24));
    layout->addWidget(mark);
    layout->addWidget(textLabel(title, TextRole::SectionTitle), 1);
    return row;
}

// The primary card behind the total: painted, so a change of preset shows at the next repaint.
class BalanceCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 18, 18);
        QLinearGradient fill = AppColors::heroGradient();
        // The gradient runs from the top left to the bottom right corner. Its end points are set
        // at each paint because they depend on the card's current size.
        fill.setStart(0, 0);
        fill.setFinalStop(width(), height());
        painter.fillPath(box, fill);
    }
};

// For text on the painted gradient: the label's own background is transparent so that the card
// shows through.
QLabel *onPrimary(const QString &text, int pixelSize, int weight)
{
    auto *label = new QLabel(text);
    label->setFont(AppTextStyles::inter(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

} // namespace

FundsScreen::FundsScreen(QWidget *parent)
    : ScreenPage(tr("Funds & Deposits"), Body::Scrolling, parent)
{
    setObjectName(QStringLiteral("fundsScreen"));
    addBackArrow(QStringLiteral("/dashboard"));
    // This guard covers only the start. refresh holds its own for the time after its await, so the
    // captured pointer is not read again.
    addRefresh([self = QPointer<FundsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->refresh();
    });
    // The setup calls create the widgets that fillOpeningBalance and showSettings use without a
    // null check, so they have to run before both and before the signal is connected.
    column()->addWidget(setupNotice());
    column()->addWidget(setupBalanceCard());
    column()->addWidget(setupOpeningCard());
    column()->addWidget(setupDepositCard());
    column()->addStretch(1);
    connect(&settingsProvider(), &SettingsNotifier::changed, this, &FundsScreen::showSettings);
    // Fills the field once at the start. While the balance is unlocked, showSettings leaves the
    // text alone, so a settings change from elsewhere does not wipe what the user is typing.
    fillOpeningBalance();
    showSettings();
}

QWidget *FundsScreen::setupNotice()
{
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("openingBalanceNotice"));
    // A plain QWidget does not draw a style sheet's background without this attribute. The
    // selector by object name below keeps the border off the child labels.
    m_notice->setAttribute(Qt::WA_StyledBackground);
    m_notice->setStyleSheet(QStringLiteral("#openingBalanceNotice { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(AppColors::css(AppColors::warning(), 0.12), AppColors::css(AppColors::warning(), 0.35)));
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(MaterialIcon::icon(QStringLiteral("info"), AppColors::warning(), 22).pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *heading = textLabel(tr("Set your opening balance first"), TextRole::Body);
    heading->setFont(AppTextStyles::inter(14, 700));
    text->addWidget(heading);
    text->addWidget(textLabel(tr("Before you start creating invoices, quotes, expenses, or deposits, record the amount "
                                 "your business started with. This becomes your opening revenue base for more "
                                 "accurate dashboard results and can only be saved once."),
                              TextRole::SecondaryBody));
    row->addLayout(text, 1);
    return m_notice;
}

QWidget *FundsScreen::setupBalanceCard()
{
    auto *card = new BalanceCard;
    card->setObjectName(QStringLiteral("balanceCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(6);
    layout->addWidget(onPrimary(tr("Total Available Funds"), 14, 500));
    // Created empty, like the other figures; showSettings writes the amounts.
    m_total = onPrimary({}, 32, 700);
    m_total->setObjectName(QStringLiteral("totalAvailableFunds"));
    layout->addWidget(m_total);
    layout->addSpacing(10);
    auto *stats = new QHBoxLayout;
    stats->setSpacing(40);
    // Takes the member pointer by reference, so the new label is stored in m_openingValue or
    // m_depositsValue, where showSettings finds it.
    const auto stat = [&stats](const QString &label, QLabel *&value) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(onPrimary(label, 12, 500));
        value = onPrimary({}, 16, 700);
        column->addWidget(value);
        stats->addLayout(column);
    };
    stat(tr("Opening Revenue"), m_openingValue);
    stat(tr("Cash / Deposits"), m_depositsValue);
    stats->addStretch(1);
    layout->addLayout(stats);
    return card;
}

QWidget *FundsScreen::setupOpeningCard()
{
    auto *card = new KTCard;
    QVBoxLayout *body = card->body();
    body->setSpacing(14);
    body->addWidget(cardHeading(QStringLiteral("account_balance"), AppColors::primary(), tr("Initial / Starting Balance")));
    m_openingText = textLabel({}, TextRole::SecondaryBody);
    body->addWidget(m_openingText);
    m_opening = new LabelledField(tr("Opening Balance (R)"), QStringLiteral("R "));
    m_opening->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Enter goes straight to the method and not through the button, so the method has to test for
    // itself whether saving is allowed.
    connect(m_opening->lineEdit(), &QLineEdit::returnPressed, this, &FundsScreen::saveOpeningBalance);
    body->addWidget(m_opening);
    // Gets no action here: showSettings gives it one or takes it away, depending on the state. The
    // deposit button works the same way.
    m_save = new KTButton(tr("Save Opening Balance"), {.outlined = true, .fullWidth = true});
    body->addWidget(m_save);
    return card;
}

QWidget *FundsScreen::setupDepositCard()
{
    auto *card = new KTCard;
    QVBoxLayout *body = card->body();
    body->setSpacing(14);
    body->addWidget(cardHeading(QStringLiteral("savings"), AppColors::success(), tr("Cash & Direct Deposits")));
    body->addWidget(textLabel(tr("Record any cash received or direct deposits into your business. These funds will be "
                                 "reflected on your dashboard revenue."),
                              TextRole::SecondaryBody));
    auto *row = new QHBoxLayout;
    row->addWidget(textLabel(tr("Total Deposited"), TextRole::Body), 1);
    m_deposited = new QLabel;
    m_deposited->setObjectName(QStringLiteral("totalDeposited"));
    m_deposited->setFont(AppTextStyles::inter(16, 700));
    m_deposited->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::success().name()));
    row->addWidget(m_deposited);
    body->addLayout(row);
    m_deposit = new KTButton(tr("Add Cash / Direct Deposit"), {.icon = QStringLiteral("add"), .fullWidth = true});
    body->addWidget(m_deposit);
    m_depositHint = textLabel(tr("Set the opening balance first to keep your first-period results accurate before "
                                 "adding deposits."),
                              TextRole::Small);
    body->addWidget(m_depositHint);
    return card;
}

void FundsScreen::fillOpeningBalance()
{
    const double opening = settingsProvider().state().startingBalance;
    // A balance of 0 shows as an empty field, which saveOpeningBalance refuses, so an untouched
    // form cannot lock R0.00. 1500 becomes "1500.00", with a decimal point in any locale.
    m_opening->lineEdit()->setText(opening > 0 ? QString::number(opening, 'f', 2) : QString());
}

// Redraws everything that depends on the settings or on m_saving. It runs at the start, on each
// settings change, after a refresh and around a save, so it must give the same result when
// repeated.
void FundsScreen::showSettings()
{
    const CompanySettings &settings = settingsProvider().state();
    const bool locked = settings.initialBalanceLocked;
    m_notice->setVisible(!locked);
    // The total is added up here from its two parts: an opening balance of 1500 and deposits of
    // 250 give 1750.
    m_total->setText(MoneyFormat::list(settings.startingBalance + settings.cashDeposit));
    m_openingValue->setText(MoneyFormat::list(settings.startingBalance));
    m_depositsValue->setText(MoneyFormat::list(settings.cashDeposit));
    m_deposited->setText(MoneyFormat::list(settings.cashDeposit));

    m_openingText->setText(locked ? tr("Your opening balance has been recorded and locked. It remains the starting "
                                       "revenue base used for reporting.")
                                  : tr("Set the opening balance for your business account before recording trading "
                                       "activity. This will become your starting revenue base and can only be saved "
                                       "once."));
    // The field is still enabled only on the first pass after the balance was locked, so a typed
    // "1500" turns into "1500.00" once. This has to come before setEnabled below, which ends that
    // condition.
    if (locked && m_opening->lineEdit()->isEnabled())
        fillOpeningBalance(); // the stored figure, as it now stands
    m_opening->lineEdit()->setEnabled(!locked);
    m_opening->setHint(locked ? tr("Locked after first save") : tr("Save this once before trading further"));
    // Locked is tested first, so the final label appears even if m_saving is still set while the
    // reloaded settings arrive.
    m_save->setLabel(locked ? tr("Opening Balance Locked") : m_saving ? tr("Saving…") : tr("Save Opening Balance"));
    // During a save and after locking the button has nothing to run.
    m_save->setAction(locked || m_saving ? KTButton::Action() : [this] { saveOpeningBalance(); });
    // The opposite condition to saving: deposits open up only once the opening balance is locked.
    m_deposit->setAction(locked ? [this] { addDeposit(); } : KTButton::Action());
    m_depositHint->setVisible(!locked);
}

QCoro::Task<> FundsScreen::refresh()
{
    // The screen can be destroyed while the reload is under way, and the members may not be
    // touched after that.
    QPointer<FundsScreen> self(this);
    co_await settingsProvider().reload();
    if (!self)
        co_return;
    // Unlike a settings change, a refresh asked for by the user replaces unsaved text in the field
    // with the stored figure.
    fillOpeningBalance();
    showSettings();
}

void FundsScreen::saveOpeningBalance()
{
    // The balance can be saved only once, so a second Enter during the first save must not send
    // another request.
    if (m_saving || settingsProvider().state().initialBalanceLocked)
        return;
    const QString text = m_opening->text();
    // An empty field is no opening balance: locking R0.00 by accident could never be undone.
    if (text.trimmed().isEmpty()) {
        m_opening->setError(tr("Required"));
        return;
    }
    const std::optional<double> amount = parseAmount(text);
    if (!amount) {
        m_opening->setError(tr("Enter a valid amount"));
        return;
    }
    // Removes the message of an earlier failed attempt before the save starts.
    m_opening->setError({});
    // Set before the redraw, so the button shows "Saving…" and loses its action at once.
    m_saving = true;
    showSettings();
    // The lambda captures nothing and takes the pointer and the amount as parameters, which are
    // copied into the coroutine's frame. Captures would belong to the temporary lambda, which is
    // gone by the time the coroutine resumes.
    detach([](QPointer<FundsScreen> self, double opening) -> QCoro::Task<> {
        QString failure;
        try {
            co_await FundsService::setInitialBalance(opening);
            // The reload brings in the locked flag that the redraw below depends on. It shares the
            // try block, so a failure here is reported like one of the write.
            co_await settingsProvider().reload();
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        // The write and the reload have run by now; a closed screen only skips the message and the
        // redraw.
        if (!self)
            co_return;
        // Cleared after success and failure alike, so the user can try again after an error. The
        // redraw at the end needs the new value.
        self->m_saving = false;
        if (failure.isEmpty())
            self->showMessage(tr("Initial balance saved and locked."));
        else
            self->showMessage(tr("Error: ") + failure, true);
        self->showSettings();
    }(QPointer<FundsScreen>(this), *amount),
           this);
}

void FundsScreen::addDeposit()
{
    // The same rule as for the button, kept here too so that no other caller can get round it.
    if (!settingsProvider().state().initialBalanceLocked)
        return;
    detach([](QPointer<FundsScreen> self) -> QCoro::Task<> {
        // The screen is the dialog's parent, so closing the screen destroys the dialog, whose
        // destructor then answers with nothing.
        const std::optional<double> amount = co_await askDepositAmount(self);
        // Covers both ends without a deposit: the screen is gone, or the dialog was dismissed.
        // Nothing has been written yet.
        if (!self || !amount)
            co_return;
        QString failure;
        try {
            co_await FundsService::addCashDeposit(*amount);
            // No redraw is called here: the new figures reach the labels through the changed
            // signal connected in the constructor.
            co_await settingsProvider().reload();
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        // Only a failure gets a message; after a success the raised totals are the confirmation.
        if (self && !failure.isEmpty())
            self->showMessage(tr("Error: ") + failure, true);
    }(QPointer<FundsScreen>(this)),
           this);
}

} // namespace kestrel
