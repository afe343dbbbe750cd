/*
 * Shows the form that creates a deal or edits a stored one, with a slider that keeps user moves on
 * steps of five. The constructor builds the form first, then either starts loading the deal or
 * fills in the client it was opened with. Saving passes through save(), which guards and
 * validates, to store(), which reads the widgets and sends the request. Whether a loaded deal is
 * held decides between update and add. The client link is kept apart from the visible name and
 * follows picking and typing. Both coroutines check that the screen still exists after waiting.
 */
#include "app/customers/deals/add_deal_screen.h"

#include "app/core/amount_parser.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/deals/deals_service.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/labelled_field.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values double as indexes in the page stack, so the pages must be inserted in this order.
enum Page { FormPage, NotFoundPage };

constexpr int kFormWidth = 760;
constexpr int kStep = 5;
const QString kListLocation = QStringLiteral("/deals");
const QString kValueLabel = QStringLiteral("Value (R)");

// Blank notes become no value at all, so spaces alone are not stored as text.
std::optional<QString> filledOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

ProbabilitySlider::ProbabilitySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
    setSingleStep(kStep);
    setPageStep(kStep);
    setTickInterval(kStep);
    setTickPosition(QSlider::NoTicks);
    // The signal comes after the slider has worked out its new position but before it takes it as
    // its value, which is the moment snap() can still change it. Setting the value from code sends
    // no such signal and is not snapped.
    connect(this, &QAbstractSlider::actionTriggered, this, &ProbabilitySlider::snap);
}

void ProbabilitySlider::snap(int action)
{
    // The position already moved by a plain step; put it on the step grid instead, so 33 goes
    // to 35 or 30 rather than 38 or 28.
    const int from = value();
    // value() is still the old value here, while this is the position the action proposes.
    int to = sliderPosition();
    switch (action) {
    case SliderSingleStepAdd:
    case SliderPageStepAdd:
        // From 35 this gives (7 + 1) * 5 = 40; from 100 it would give 105 and is held at 100.
        to = std::min(maximum(), (from / kStep + 1) * kStep);
        break;
    case SliderSingleStepSub:
    case SliderPageStepSub:
        // Rounds up to the grid before stepping down, so a value on the grid moves a full step: 35
        // gives (39 / 5 - 1) * 5 = 30. From 0 the result is -5 and is held at 0.
        to = std::max(minimum(), ((from + kStep - 1) / kStep - 1) * kStep);
        break;
    case SliderMove:
        // A drag goes to the nearest step: 32 gives 34 / 5 * 5 = 30 and 33 gives 35 / 5 * 5 = 35.
        to = std::clamp((to + kStep / 2) / kStep * kStep, minimum(), maximum());
        break;
    default:
        return; // home, end and no action land on the grid already
    }
    setSliderPosition(to);
}

AddDealScreen::AddDealScreen(Options options, QWidget *parent)
    : ScreenPage(options.dealId ? QStringLiteral("Edit Deal") : QStringLiteral("Add Deal"), parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("addDealScreen"));
    addBackArrow(kListLocation);
    // Opening the same location again builds the form anew, reading the deal afresh.
    addRefresh([self = QPointer<AddDealScreen>(this)]() -> QCoro::Task<> {
        // The refresh may run when the screen is already gone, so it holds a guarded pointer
        // rather than this.
        if (!self)
            co_return;
        if (router::Router *appRouter = RouterView::routerFor(self))
            appRouter->go(appRouter->location());
    });
    m_pages = new QStackedWidget;
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(buildForm());
    m_pages->insertWidget(FormPage, scroller);
    auto *notFound = new QLabel(QStringLiteral("Deal not found"));
    notFound->setObjectName(QStringLiteral("dealNotFound"));
    notFound->setAlignment(Qt::AlignCenter);
    AppTextStyles::apply(*notFound, TextRole::SecondaryBody);
    m_pages->insertWidget(NotFoundPage, notFound);
    setBody(m_pages);

    if (isEditing()) {
        // Set before the load starts, because the coroutine runs at once up to its first wait and
        // clears the flag at its end. In the other order a load that finished immediately would
        // leave the screen loading, and save() refuses while it is.
        setLoading(true);
        detach(loadExisting(), this);
        return;
    }
    m_clientId = m_options.clientId;
    const QString clientName = m_options.clientName.value_or(QString());
    m_clientName->setText(clientName);
    // A title is suggested only when a client name came along. The day is the user's local one,
    // and the English locale keeps the month name English on any system.
    if (m_title->text().isEmpty() && !clientName.isEmpty()) {
        const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
        m_title->setText(QStringLiteral("Opportunity for ") + clientName + QStringLiteral(" - ")
                         + QLocale(QLocale::English).toString(today, QStringLiteral("d MMM yyyy")));
    }
}

int AddDealScreen::probability() const
{
    return m_probability->value();
}

// Finds a control by a short key, which is not always its object name: "save" gives the button
// named saveDeal. An unknown key gives null.
QWidget *AddDealScreen::field(const QString &name) const
{
    if (name == QLatin1String("title"))
        return m_title;
    if (name == QLatin1String("client"))
        return m_clientName;
    if (name == QLatin1String("value"))
        return m_value->lineEdit();
    if (name == QLatin1String("stage"))
        return m_stage;
    if (name == QLatin1String("probability"))
        return m_probability;
    if (name == QLatin1String("notes"))
        return m_notes;
    if (name == QLatin1String("save"))
        return m_saveButton;
    return nullptr;
}

// Creates the controls the other methods use, so it has to run before anything is loaded or filled
// in. The finished page has no parent yet; the scroll area takes it over.
QWidget *AddDealScreen::buildForm()
{
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("dealForm"));
    form->setMaximumWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Deal Title *"), form));
    m_title = new QLineEdit(form);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAccessibleName(QStringLiteral("Deal Title"));
    m_title->installEventFilter(this);
    // textEdited reports only the user's typing, so filling the title from code leaves the error
    // label alone. The value field below uses textChanged and clears its error in both cases.
    connect(m_title, &QLineEdit::textEdited, this, [this] { m_titleError->hide(); });
    column->addWidget(m_title);
    m_titleError = new QLabel(QStringLiteral("Required"), form);
    m_titleError->setObjectName(QStringLiteral("titleError"));
    m_titleError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_titleError->hide();
    column->addWidget(m_titleError);

    m_clientName = new QLineEdit;
    m_clientName->setObjectName(QStringLiteral("client"));
    m_clientName->setAccessibleName(QStringLiteral("Client Name"));
    ClientAutocompleteField::Options client;
    client.label = QStringLiteral("Client Name *");
    client.validator = &ClientAutocompleteField::requiredValidator;
    client.onSelected = [this](const Client &picked) { clientPicked(picked); };
    client.onTyped = [this](const QString &text) { clientTyped(text); };
    m_client = new ClientAutocompleteField(m_clientName, std::move(client), form);
    m_clientName->installEventFilter(this);
    column->addWidget(m_client);

    m_value = new LabelledField(kValueLabel, {}, form);
    m_value->lineEdit()->setObjectName(QStringLiteral("value"));
    m_value->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_value->lineEdit()->installEventFilter(this);
    connect(m_value->lineEdit(), &QLineEdit::textChanged, this, [this] { m_value->setError({}); });
    column->addWidget(m_value);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Stage"), form));
    m_stage = new KtComboBox(form);
    m_stage->setObjectName(QStringLiteral("stage"));
    for (DealStage stage : DealStages::all())
        m_stage->addItem(DealStages::label(stage), DealStages::wireText(stage));
    column->addWidget(m_stage);

    m_probabilityCaption = AppTextStyles::caption({}, form);
    m_probabilityCaption->setObjectName(QStringLiteral("probabilityCaption"));
    column->addWidget(m_probabilityCaption);
    m_probability = new ProbabilitySlider(form);
    m_probability->setObjectName(QStringLiteral("probability"));
    m_probability->setAccessibleName(QStringLiteral("Probability"));
    m_probability->setValue(20); // a deal made here starts at 20 %
    connect(m_probability, &QSlider::valueChanged, this, [this] { showProbability(); });
    column->addWidget(m_probability);
    // The starting value was set before the signal was connected, so the caption needs this first
    // call.
    showProbability();

    column->addWidget(AppTextStyles::caption(QStringLiteral("Notes"), form));
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 6 + 24);
    column->addWidget(m_notes);

    m_saveButton = new KTButton(isEditing() ? QStringLiteral("Update Deal") : QStringLiteral("Create Deal"),
                                {.action = [this] { save(); }, .fullWidth = true});
    m_saveButton->setObjectName(QStringLiteral("saveDeal"));
    column->addSpacing(8);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    centre->addStretch();
    // The form takes the width until it reaches its maximum, and the two stretches share the rest:
    // on a page 1000 wide it gets 760, with 120 on each side.
    centre->addWidget(form, 100);
    centre->addStretch();
    return page;
}

void AddDealScreen::showProbability()
{
    const QString percent = QString::number(m_probability->value()) + QLatin1Char('%');
    m_probabilityCaption->setText(QStringLiteral("Probability: ") + percent);
    m_probability->setToolTip(percent);
}

QCoro::Task<> AddDealScreen::loadExisting()
{
    QPointer<AddDealScreen> self(this);
    std::optional<Deal> found;
    try {
        found = co_await DealsService::getById(*m_options.dealId);
    } catch (const std::exception &) {
        // A failed request ends like a missing deal: both show the not-found page.
        found.reset();
    }
    // The screen may have been closed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    if (found) {
        // Kept whole, because clientTyped() compares with its client name and store() starts from
        // it when saving.
        m_loaded = found;
        m_title->setText(found->title);
        m_clientName->setText(found->clientName);
        m_clientId = found->clientId;
        m_value->lineEdit()->setText(amountInputText(found->value));
        m_notes->setPlainText(found->notes.value_or(QString()));
        const int stage = m_stage->findData(found->stage);
        // A stage the list does not know gives -1, which becomes the first entry.
        m_stage->setCurrentIndex(std::max(0, stage));
        // Clamped to the slider's range but not put on the grid, so a stored 33 stays 33 until the
        // user moves it.
        m_probability->setValue(std::clamp(found->probability, 0, 100));
    } else {
        // Nothing to write back to: saving would store a new deal under "Deal updated".
        m_notFound = true;
        m_saveButton->setEnabled(false);
        m_pages->setCurrentIndex(NotFoundPage);
    }
    setLoading(false);
}

void AddDealScreen::clientPicked(const Client &client)
{
    m_clientId = client.id;
}

void AddDealScreen::clientTyped(const QString &text)
{
    const QString starting = m_loaded ? m_loaded->clientName : m_options.clientName.value_or(QString());
    // Another name than the one the deal came with breaks the link; typing it back does not restore it.
    if (text.trimmed() != starting.trimmed())
        m_clientId.reset();
}

void AddDealScreen::save()
{
    // Covers a second press during a save, a deal that was not found and one still loading, also
    // when save() is reached by key rather than by the button.
    if (m_saving || m_notFound || isLoading())
        return;
    const bool titleBlank = m_title->text().trimmed().isEmpty();
    m_titleError->setVisible(titleBlank);
    // Runs even when the title is blank, so both errors show at once instead of one after the
    // other.
    const bool clientKept = m_client->validate();
    if (titleBlank || !clientKept)
        return;
    detach(store(), this);
}

QCoro::Task<> AddDealScreen::store()
{
    QPointer<AddDealScreen> self(this);
    double value = 0;
    try {
        // A blank value counts as 0. Parsing comes before the saving flag is set, so a bad amount
        // leaves the button usable and sends nothing.
        value = optionalAmount(m_value->text(), kValueLabel).value_or(0.0);
    } catch (const AppException &error) {
        m_value->setError(error.message());
        showMessage(error.message(), true);
        co_return;
    }
    const QString stage = m_stage->currentData().toString().isEmpty() ? QStringLiteral("lead")
                                                                      : m_stage->currentData().toString();
    // Set before the first wait, so another save() that arrives while the request runs returns at
    // once.
    m_saving = true;
    m_saveButton->setEnabled(false);
    QString failure;
    try {
        if (m_loaded) {
            // Starts from a copy of the loaded deal, so whatever the form does not show goes back
            // unchanged.
            Deal deal = *m_loaded;
            deal.title = m_title->text().trimmed();
            deal.clientId = m_clientId;
            deal.clientName = m_clientName->text().trimmed();
            deal.value = value;
            deal.stage = stage;
            deal.probability = m_probability->value();
            deal.notes = filledOrNone(m_notes->toPlainText());
            co_await DealsService::update(deal);
        } else {
            NewDeal deal;
            deal.clientId = m_clientId;
            deal.clientName = m_clientName->text().trimmed();
            deal.title = m_title->text().trimmed();
            deal.value = value;
            deal.stage = stage;
            deal.probability = m_probability->value();
            deal.notes = filledOrNone(m_notes->toPlainText());
            co_await DealsService::add(deal);
        }
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    // Released before the outcome is looked at, so after a failure the entries are still there and
    // the user can try again.
    m_saving = false;
    m_saveButton->setEnabled(true);
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(m_loaded ? QStringLiteral("Deal updated") : QStringLiteral("Deal created"));
    navigate(kListLocation);
}

// Set on the title, client and value editors by buildForm(). An event that takeEditorKey() does
// not take must still reach the base class.
bool AddDealScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (takeEditorKey(watched, event, [this] { save(); }, kListLocation, m_client))
        return true;
    return ScreenPage::eventFilter(watched, event);
}

} // namespace kestrel
