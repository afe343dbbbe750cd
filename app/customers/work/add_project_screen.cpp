/*
 * Shows one form for creating a project or editing a stored one, depending on whether the options
 * carry a project id. When creating, the fields are filled from the client in the options; when
 * editing, loadExisting fetches the project and either fills the form or switches to a "not found"
 * page. The linked client is held apart from its visible name: choosing a suggestion sets the id,
 * and typing a different name drops it. Saving goes through save, which checks the name, and
 * store, which parses the budget, merges the form into the project and writes it. The coroutines
 * that wait check that the screen still exists before touching it.
 */
#include "app/customers/work/add_project_screen.h"

#include "app/shell/client_autocomplete_field.h"

#include "app/core/amount_parser.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/work_parts.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/labelled_field.h"
#include "app/ui/date_picker_dialog.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values are the positions of the pages in m_pages, so the pages must be inserted in this
// order.
enum Page { FormPage, NotFoundPage };

constexpr int kFormWidth = 760;
const QString kListLocation = QStringLiteral("/projects");
const QString kBudgetLabel = QStringLiteral("Budget (R)");

// Text that is blank after trimming becomes no value at all, so the project never gets an empty
// client name or description from this form.
std::optional<QString> filledOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The order matters: the combo box is filled from this list, and loadExisting uses a position in
// it as the index of the box.
const QStringList AddProjectScreen::kStatuses{QStringLiteral("planning"), QStringLiteral("active"),
                                              QStringLiteral("on_hold"), QStringLiteral("completed"),
                                              QStringLiteral("cancelled")};

// The title is chosen before options is moved from, because the base class is initialised ahead of
// m_options.
AddProjectScreen::AddProjectScreen(Options options, QWidget *parent)
    : ScreenPage(options.projectId ? QStringLiteral("Edit Project") : QStringLiteral("New Project"), parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("addProjectScreen"));
    addBackArrow(kListLocation);
    // Opening the same location again builds the form anew, reading the project afresh.
    addRefresh([self = QPointer<AddProjectScreen>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // A screen that is not inside a router view gives no router, and the refresh then does
        // nothing.
        if (router::Router *appRouter = RouterView::routerFor(self))
            appRouter->go(appRouter->location());
    });
    m_pages = new QStackedWidget;
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(buildForm());
    m_pages->insertWidget(FormPage, scroller);
    auto *notFound = new QLabel(QStringLiteral("Project not found"));
    notFound->setObjectName(QStringLiteral("projectNotFound"));
    notFound->setAlignment(Qt::AlignCenter);
    AppTextStyles::apply(*notFound, TextRole::SecondaryBody);
    m_pages->insertWidget(NotFoundPage, notFound);
    setBody(m_pages);

    // Loading is switched on before the task is called, as a QCoro task starts running straight
    // away and ends by switching it off.
    if (isEditing()) {
        setLoading(true);
        detach(loadExisting(), this);
    } else {
        m_clientId = m_options.clientId;
        const QString clientName = m_options.clientName.value_or(QString());
        m_client->lineEdit()->setText(clientName);
        // A name is suggested only when the client is known: for "Acme" it begins with "Acme
        // Project - " and ends with the label of the current month in local time. The user can
        // change it.
        if (!clientName.isEmpty()) {
            const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
            m_name->setText(clientName + QStringLiteral(" Project - ") + WorkParts::monthLabel(today));
        }
    }
}

QWidget *AddProjectScreen::field(const QString &name) const
{
    if (name == QLatin1String("name"))
        return m_name;
    if (name == QLatin1String("client"))
        return m_client->lineEdit();
    if (name == QLatin1String("description"))
        return m_description;
    if (name == QLatin1String("budget"))
        return m_budget->lineEdit();
    if (name == QLatin1String("status"))
        return m_status;
    return nullptr;
}

// Creates the widgets that the other methods rely on, so the constructor calls it before it fills
// or loads anything. m_options is already set by then, which lets the save button take its text
// from isEditing.
QWidget *AddProjectScreen::buildForm()
{
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("projectForm"));
    form->setMaximumWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Project Name *"), form));
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(QStringLiteral("Project Name"));
    m_name->installEventFilter(this);
    column->addWidget(m_name);
    // The text never changes because a blank name is the only fault reported here; save just shows
    // or hides the label.
    m_nameError = new QLabel(QStringLiteral("Required"), form);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    m_nameError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_nameError->hide();
    column->addWidget(m_nameError);

    auto *clientEdit = new QLineEdit(form);
    clientEdit->setObjectName(QStringLiteral("client"));
    clientEdit->setAccessibleName(QStringLiteral("Client Name"));
    // Installed before the field's own filter, so an open suggestion list sees Enter first.
    clientEdit->installEventFilter(this);
    ClientAutocompleteField::Options client;
    client.label = QStringLiteral("Client Name");
    client.onSelected = [this](const Client &picked) { chooseClient(picked.id, picked.name); };
    client.onTyped = [this](const QString &text) { clientTyped(text); };
    // Qt runs the filter installed last first, so the field has to be built after this screen's
    // filter is in place.
    m_client = new ClientAutocompleteField(clientEdit, std::move(client), form);
    column->addWidget(m_client);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Description"), form));
    m_description = new QPlainTextEdit(form);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * 3 + 24);
    column->addWidget(m_description);

    m_budget = new LabelledField(kBudgetLabel, {}, form);
    m_budget->lineEdit()->setObjectName(QStringLiteral("budget"));
    m_budget->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_budget->lineEdit()->installEventFilter(this);
    // The budget error belongs to the text that was refused, so it goes away with the first
    // change.
    connect(m_budget->lineEdit(), &QLineEdit::textChanged, this, [this] { m_budget->setError({}); });
    column->addWidget(m_budget);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Status"), form));
    m_status = new KtComboBox(form);
    m_status->setObjectName(QStringLiteral("status"));
    // The label is for display only; the status word itself is stored as item data, and store
    // reads it from there.
    for (const QString &status : kStatuses)
        m_status->addItem(WorkParts::statusLabel(status), status);
    column->addWidget(m_status);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_startButton = new KTButton(QStringLiteral("Start Date"),
                                 {.action = [this] { pickDate(true); }, .icon = QStringLiteral("calendar_today"),
                                  .outlined = true});
    m_startButton->setObjectName(QStringLiteral("startDate"));
    m_dueButton = new KTButton(QStringLiteral("Due Date"),
                               {.action = [this] { pickDate(false); }, .icon = QStringLiteral("calendar_today"),
                                .outlined = true});
    m_dueButton->setObjectName(QStringLiteral("dueDate"));
    for (KTButton *button : {m_startButton, m_dueButton})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dates->addWidget(m_startButton, 1);
    dates->addWidget(m_dueButton, 1);
    column->addLayout(dates);

    m_saveButton = new KTButton(isEditing() ? QStringLiteral("Update Project") : QStringLiteral("Create Project"),
                                {.action = [this] { save(); }, .fullWidth = true});
    m_saveButton->setObjectName(QStringLiteral("saveProject"));
    column->addSpacing(8);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    centre->addStretch();
    centre->addWidget(form, 100);
    centre->addStretch();
    return page;
}

// Needs a project id in the options, so it is called only when editing. A failed read and a
// missing project are treated alike, and both end on the "not found" page.
QCoro::Task<> AddProjectScreen::loadExisting()
{
    QPointer<AddProjectScreen> self(this);
    std::optional<Project> found;
    try {
        found = co_await ProjectsService::getById(*m_options.projectId);
    } catch (const std::exception &) {
        found.reset();
    }
    if (!self)
        co_return;
    if (found) {
        // Kept whole because store starts from it, and set before the client name is filled in
        // because clientTyped compares against it.
        m_loaded = found;
        m_name->setText(found->name);
        m_description->setPlainText(found->description.value_or(QString()));
        m_budget->lineEdit()->setText(found->budget ? amountInputText(*found->budget) : QString());
        // indexOf gives -1 for a status outside the list; max turns that into 0, as -1 would leave
        // the box without a selection.
        m_status->setCurrentIndex(std::max<qsizetype>(0, kStatuses.indexOf(found->status)));
        m_clientId = found->clientId;
        m_client->lineEdit()->setText(found->clientName.value_or(QString()));
        m_startDate = found->startDate;
        m_dueDate = found->dueDate;
        showDates();
    } else {
        // Nothing to write back to: saving would store a new project in its place.
        m_notFound = true;
        m_saveButton->setEnabled(false);
        m_pages->setCurrentIndex(NotFoundPage);
    }
    setLoading(false);
}

// Sets the id and the visible name together, so that the link and the text describe the same
// client.
void AddProjectScreen::chooseClient(const QString &id, const QString &name)
{
    m_clientId = id;
    m_client->lineEdit()->setText(name);
}

// The known name comes from the loaded project if it has one, otherwise from the options. Outer
// spaces are ignored: with "Acme" linked, "Acme " keeps the link and "Acme Ltd" drops it. Typing
// the old name again does not bring the id back; choosing a suggestion sets one.
void AddProjectScreen::clientTyped(const QString &text)
{
    const QString known = (m_loaded && m_loaded->clientName) ? *m_loaded->clientName
                                                             : m_options.clientName.value_or(QString());
    // A name other than the linked client's breaks the link; the project keeps only the typed name.
    if (text.trimmed() != known.trimmed())
        m_clientId.reset();
}

void AddProjectScreen::pickDate(bool start)
{
    const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
    // The values go in as parameters, not captures, because the temporary lambda is gone when the
    // coroutine resumes, while its parameters live on in the coroutine. The calendar opens on
    // today and offers 1 January 2020 to 1 January 2030.
    detach([](QPointer<AddProjectScreen> self, bool forStart, QDate initial) -> QCoro::Task<> {
        const std::optional<QDate> picked = co_await DatePickerDialog::pick(
            self, forStart ? QStringLiteral("Start Date") : QStringLiteral("Due Date"), QDate(2020, 1, 1), initial,
            QDate(2030, 1, 1));
        // The screen may be gone, or the picker may have closed without a date; either way the
        // stored dates stay as they are.
        if (!self || !picked)
            co_return;
        if (forStart)
            self->setStartDate(*picked);
        else
            self->setDueDate(*picked);
    }(QPointer<AddProjectScreen>(this), start, today),
           this);
}

void AddProjectScreen::setStartDate(const QDate &date)
{
    m_startDate = date;
    showDates();
}

void AddProjectScreen::setDueDate(const QDate &date)
{
    m_dueDate = date;
    showDates();
}

// A button without a date shows its own name instead, so the same widget serves as caption and
// value.
void AddProjectScreen::showDates()
{
    m_startButton->setLabel(m_startDate ? WorkParts::shortDate(*m_startDate) : QStringLiteral("Start Date"));
    m_dueButton->setLabel(m_dueDate ? WorkParts::shortDate(*m_dueDate) : QStringLiteral("Due Date"));
}

// Refuses to run during a save, while the project is loading or when it was not found. The checks
// are repeated here because the Enter key also leads to this method, not just the button.
void AddProjectScreen::save()
{
    if (m_saving || m_notFound || isLoading())
        return;
    const bool nameBlank = m_name->text().trimmed().isEmpty();
    m_nameError->setVisible(nameBlank);
    if (nameBlank)
        return;
    detach(store(), this);
}

QCoro::Task<> AddProjectScreen::store()
{
    QPointer<AddProjectScreen> self(this);
    Project project;
    if (m_loaded) {
        // Editing starts from a copy of the loaded project, so values the form does not show, such
        // as the creation time and the link to a source ticket, are written back unchanged.
        project = *m_loaded;
    } else {
        project.status = QStringLiteral("active");
        project.createdAt = Clock::now();
    }
    try {
        // The budget is parsed before the saving flag is set, so a refused amount can return early
        // without having to release the button.
        project.budget = optionalAmount(m_budget->text(), kBudgetLabel);
    } catch (const AppException &error) {
        m_budget->setError(error.message());
        showMessage(error.message(), true);
        co_return;
    }
    project.name = m_name->text().trimmed();
    // An empty id is stored as such, so a client known only by a typed name leaves the project
    // with a name and no link.
    project.clientId = m_clientId;
    project.description = filledOrNone(m_description->toPlainText());
    project.status = m_status->currentData().toString();
    project.clientName = filledOrNone(m_client->lineEdit()->text());
    project.startDate = m_startDate;
    project.dueDate = m_dueDate;

    // Set before the first wait, which makes a second save return at once while this one is under
    // way.
    m_saving = true;
    m_saveButton->setEnabled(false);
    QString failure;
    try {
        if (isEditing())
            co_await ProjectsService::update(project);
        else
            co_await ProjectsService::add(project);
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    // The write has finished by now whether or not the screen still exists; without the screen
    // there is nobody to tell, so its outcome is dropped.
    if (!self)
        co_return;
    m_saving = false;
    m_saveButton->setEnabled(true);
    // After a failure the user stays on the form with the input intact and can try again; only a
    // success leads back to the list.
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(isEditing() ? QStringLiteral("Project updated") : QStringLiteral("Project created"));
    navigate(kListLocation);
}

// Handles keys from the name, client and budget editors, the ones this filter is installed on.
// Whatever takeEditorKey does not take goes on to the base class, so normal typing is unaffected.
bool AddProjectScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (takeEditorKey(watched, event, [this] { save(); }, kListLocation, m_client))
        return true;
    return ScreenPage::eventFilter(watched, event);
}

} // namespace kestrel
