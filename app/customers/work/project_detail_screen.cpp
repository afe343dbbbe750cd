/*
 * Shows one project and lets the user add tasks, move their status, or turn the project into a
 * quote or an invoice. load() fetches the project and then its job cards, and rebuild() empties
 * the column and draws it again from m_project and m_jobCards. Adding a task or moving one writes
 * through ProjectsService first and then calls load(), so the new state on the page comes from the
 * service and not from a local edit. Converting ends by opening the edit page of the new document,
 * with m_converting barring a second run meanwhile. The screen may be closed during a wait, so the
 * coroutines hold a QPointer to it and test that before touching it again.
 */
#include "app/customers/work/project_detail_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// These values double as the indices of m_pages, so their order must match the order in which the
// constructor inserts the pages.
enum Page { ContentPage, NotFoundPage };

constexpr int kBodyMaxWidth = 880;

QLabel *centredGrey(const QString &text, const QString &name)
{
    QLabel *label = AppTextStyles::label(text, TextRole::SecondaryBody);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 12, 0, 12);
    return label;
}

} // namespace

// The lookup is an exact, case-sensitive match on the stored text.
QString ProjectDetailScreen::nextTaskStatus(const QString &status)
{
    static const QStringList cycle{QStringLiteral("todo"), QStringLiteral("in_progress"), QStringLiteral("review"),
                                   QStringLiteral("done")};
    const qsizetype at = cycle.indexOf(status);
    // An unknown status gives -1 and "done" gives 3, the last index. Catching both here also keeps
    // at + 1 inside the list: "review" is at 2 and yields entry 3, "done".
    if (at < 0 || at == cycle.size() - 1)
        return cycle.front();
    return cycle.at(at + 1);
}

// Any text other than the three tested, an empty one included, falls through to grey, so a new
// priority needs its own branch to stand out.
QColor ProjectDetailScreen::priorityColour(const QString &priority)
{
    if (priority == QLatin1String("urgent"))
        return QColor(0xDC, 0x26, 0x26);
    if (priority == QLatin1String("high"))
        return QColor(0xD9, 0x77, 0x06);
    if (priority == QLatin1String("medium"))
        return QColor(0x0E, 0xA5, 0xE9);
    return QColor(0x94, 0xA3, 0xB8);
}

QColor ProjectDetailScreen::taskStatusColour(const QString &status)
{
    if (status == QLatin1String("done"))
        return QColor(0x05, 0x96, 0x69);
    if (status == QLatin1String("in_progress"))
        return QColor(0x0E, 0xA5, 0xE9);
    if (status == QLatin1String("review"))
        return QColor(0xD9, 0x77, 0x06);
    return QColor(0x94, 0xA3, 0xB8);
}

ProjectDetailScreen::ProjectDetailScreen(QString projectId, QWidget *parent)
    : ScreenPage(QStringLiteral("Project"), parent)
    , m_projectId(std::move(projectId))
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("projectDetailScreen"));
    addBackArrow(QStringLiteral("/projects"));
    // The refresh action may be run when the screen is already gone, hence the QPointer and the
    // test before load().
    addRefresh([self = QPointer<ProjectDetailScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    m_convert = new KtIconButton(QStringLiteral("more_vert"), QStringLiteral("Convert"));
    m_convert->setObjectName(QStringLiteral("convertMenu"));
    connect(m_convert, &QPushButton::clicked, this, [this] {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("convertChoices"));
        // A new menu is made for each click and popup() returns at once, so the menu has to delete
        // itself on closing. Otherwise old menus would pile up as children of the screen until it
        // is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(MaterialIcon::icon(QStringLiteral("request_quote"), AppColors::slate(), 18),
                        QStringLiteral("Convert to Quote"), this, [this] { convert(QStringLiteral("quote")); });
        menu->addAction(MaterialIcon::icon(QStringLiteral("receipt_long"), AppColors::slate(), 18),
                        QStringLiteral("Convert to Invoice"), this, [this] { convert(QStringLiteral("invoice")); });
        // The point is the button's lower left corner in global coordinates, so the menu opens
        // just beneath it.
        menu->popup(m_convert->mapToGlobal(QPoint(0, m_convert->height())));
    });
    addTitleAction(m_convert);
    m_edit = new KtIconButton(QStringLiteral("edit"), QStringLiteral("Edit"));
    m_edit->setObjectName(QStringLiteral("editProject"));
    connect(m_edit, &QPushButton::clicked, this,
            [this] { navigate(QStringLiteral("/projects/") + m_projectId + QStringLiteral("/edit")); });
    addTitleAction(m_edit);

    m_pages = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("projectBody"));
    column->setMaximumWidth(kBodyMaxWidth);
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(0, 0, 0, 24);
    m_content->setSpacing(12);
    centre->addStretch();
    // The column takes the width up to its maximum and the two stretches share what is left. In a
    // page 1000 wide the column gets 880 and 60 stays free on either side.
    centre->addWidget(column, 100);
    centre->addStretch();
    scroll->setWidget(page);
    // The pages go in by ascending index, because QStackedWidget appends when the index lies
    // beyond its current count.
    m_pages->insertWidget(ContentPage, scroll);
    m_pages->insertWidget(NotFoundPage, centredGrey(QStringLiteral("Project not found"), QStringLiteral("projectNotFound")));
    setBody(m_pages);
    setLoading(true);
    // No project is held at this point, so this pass hides both title buttons and selects
    // NotFoundPage while the loading state is on.
    rebuild();
    // This comes last because load() ends in rebuild(), which uses the stack, the column and both
    // title buttons made above.
    detach(load(), this);
}

// Both answers are gathered in local variables and stored together at the end, so the members do
// not change while a request is under way.
QCoro::Task<> ProjectDetailScreen::load()
{
    QPointer<ProjectDetailScreen> self(this);
    std::optional<Project> project;
    QList<JobCard> cards;
    bool ok = true;
    try {
        project = co_await ProjectsService::getById(m_projectId);
        // Job cards are asked for only when the project exists. Both requests share one try block,
        // so if the second fails the freshly read project is dropped too, and the old project and
        // old cards stay together as a pair.
        if (project)
            cards = co_await JobCardsService::getByProject(m_projectId);
    } catch (const std::exception &) {
        ok = false; // what was shown stays
    }
    if (!self)
        co_return;
    // A successful answer without a project is stored as well: it empties both members, and
    // rebuild() then switches to NotFoundPage.
    if (ok) {
        m_project = std::move(project);
        m_jobCards = std::move(cards);
    }
    setLoading(false);
    rebuild();
}

// The key handler was given the row widgets and their open actions, so it is emptied before those
// rows are taken out of the layout.
void ProjectDetailScreen::clearContent()
{
    m_keys->clear();
    WorkParts::clearLayout(m_content);
}

// Can be called at any time after construction, since it reads only members and starts by clearing
// what the last call drew. References into m_project are used only during the call; handlers that
// outlive it take copies.
void ProjectDetailScreen::rebuild()
{
    clearContent();
    m_convert->setVisible(m_project.has_value());
    m_edit->setVisible(m_project.has_value());
    // A refresh may rebuild the page while a conversion is running, so the button state is set
    // again from the flag.
    m_convert->setEnabled(!m_converting);
    if (!m_project) {
        setTitle(QStringLiteral("Project"));
        m_pages->setCurrentIndex(NotFoundPage);
        return;
    }
    const Project &project = *m_project;
    setTitle(project.name);
    m_pages->setCurrentIndex(ContentPage);

    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(6, 0, 6, 0);
    statusRow->addWidget(KtStatusBadge::fromStatus(project.status));
    statusRow->addStretch();
    QLabel *percent = AppTextStyles::label(QString::number(project.progressPercent()) + QStringLiteral("% complete"), TextRole::Caption);
    percent->setObjectName(QStringLiteral("progressText"));
    statusRow->addWidget(percent);
    m_content->addLayout(statusRow);

    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setRange(0, 1000);
    // The range of 1000 gives steps finer than a whole percent: a progress of 0.375 becomes 375,
    // and int() cuts off any rest.
    bar->setValue(int(project.progress() * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                           .arg(AppColors::borderSubtle().name(), AppColors::primary().name()));
    // Lined up with the cards below, which keep room at their sides for their shadow.
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(6, 0, 6, 0);
    barRow->addWidget(bar);
    m_content->addLayout(barRow);
    m_content->addWidget(detailsCard(project));

    m_content->addWidget(new KtSectionHeader(
        QStringLiteral("JOB CARDS (") + QString::number(m_jobCards.size()) + QStringLiteral(")"),
        {.actionLabel = QStringLiteral("Add"),
         .action = [this] { navigate(QStringLiteral("/jobcards/add?projectId=") + m_projectId); }}));
    if (m_jobCards.isEmpty())
        m_content->addWidget(centredGrey(QStringLiteral("No job cards yet"), QStringLiteral("noJobCards")));
    for (const JobCard &card : std::as_const(m_jobCards)) {
        // The id is copied because the click handler outlives this loop, and the next load()
        // replaces the list that card refers to.
        const QString id = card.id;
        auto open = [this, id] { navigate(QStringLiteral("/jobcards/") + id); };
        auto *row = new KtListCard(card.workerName,
                                   WorkParts::mediumDate(card.jobDate.date()) + QStringLiteral(" \u00b7 ")
                                       + card.timeRangeLabel(),
                                   {.trailingText = card.durationLabel().value_or(QString()),
                                    .accent = QColor(0x25, 0x63, 0xEB),
                                    .icon = QStringLiteral("assignment"),
                                    .onTap = open});
        row->setObjectName(QStringLiteral("jobCardRow"));
        // Strong focus lets a row be reached by Tab as well as by a click, which it needs in order
        // to receive keys.
        row->setFocusPolicy(Qt::StrongFocus);
        // The last argument is where ProjectsScreen passes its delete action; it is left empty for
        // job cards here.
        m_keys->add(row, open, {});
        m_content->addWidget(row);
    }

    m_content->addWidget(new KtSectionHeader(
        QStringLiteral("TASKS (") + QString::number(project.tasks.size()) + QStringLiteral(")"),
        {.actionLabel = QStringLiteral("Add"), .action = [this] { addTask(); }}));
    if (project.tasks.isEmpty())
        m_content->addWidget(centredGrey(QStringLiteral("No tasks yet"), QStringLiteral("noTasks")));
    for (const ProjectTask &task : project.tasks) {
        // The wrapping layout exists for its margins: the 6 pixels on either side match the status
        // row and the progress bar.
        auto *line = new QHBoxLayout;
        line->setContentsMargins(6, 0, 6, 0);
        line->addWidget(taskRow(task));
        m_content->addLayout(line);
    }
    // The stretch takes the spare height, so a short page stays at the top and its rows are not
    // spread apart.
    m_content->addStretch(1);
}

// Only the optional fields that are set get a line. The row counter moves on inside add(), so a
// missing field leaves no gap: with just a client and a due date, they land in rows 0 and 1. The
// client, description, budget and dates are tested for presence, not for content, so a description
// that is set but empty still shows its label.
QWidget *ProjectDetailScreen::detailsCard(const Project &project)
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 80);
    grid->setColumnStretch(1, 1);
    int row = 0;
    auto add = [&](const QString &label, const QString &value) {
        QLabel *name = AppTextStyles::label(label, TextRole::Caption, body);
        name->setFixedWidth(80);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        QLabel *text = AppTextStyles::label(value, TextRole::Body, body);
        // The label text becomes part of the object name, as in "detail_Client", so rewording a
        // label also changes the name by which the value can be found.
        text->setObjectName(QStringLiteral("detail_") + label);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(text, row, 1);
        ++row;
    };
    if (project.clientName)
        add(QStringLiteral("Client"), *project.clientName);
    if (project.description)
        add(QStringLiteral("Description"), *project.description);
    if (project.budget)
        add(QStringLiteral("Budget"), MoneyFormat::list(*project.budget));
    if (project.startDate)
        add(QStringLiteral("Start"), WorkParts::mediumDate(*project.startDate));
    if (project.dueDate)
        add(QStringLiteral("Due"), WorkParts::mediumDate(*project.dueDate));
    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    auto *card = new KTCard(body, options);
    card->setObjectName(QStringLiteral("projectDetails"));
    return card;
}

// Builds one task line from the task alone. The click handler keeps its own copy of the task,
// because the reference points into m_project, which load() replaces.
QWidget *ProjectDetailScreen::taskRow(const ProjectTask &task)
{
    const bool done = task.status == QLatin1String("done");
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("taskRow"));
    row->setProperty("taskId", task.id);
    // Makes Qt repaint the frame when the pointer enters or leaves it, for the :hover rule below.
    row->setAttribute(Qt::WA_Hover);
    // The hover rule has to repeat border-left: border-color sets all four sides, so without it
    // the status strip would turn grey under the pointer. The #taskRow selector keeps the frame's
    // border off the labels inside.
    row->setStyleSheet(QStringLiteral("#taskRow { background: %1; border: 1px solid %2; border-left: 3px solid %3;"
                                      " border-radius: 10px; }"
                                      "#taskRow:hover { border-color: %4; border-left: 3px solid %3; }")
                           .arg(AppColors::surface().name(), AppColors::borderSubtle().name(),
                                taskStatusColour(task.status).name(), AppColors::borderMedium().name()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 14, 8);
    layout->setSpacing(10);
    auto *icon = new KtIconButton(done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                  QStringLiteral("Next status"), row);
    icon->setObjectName(QStringLiteral("taskStatusIcon"));
    icon->setIconColour(done ? QColor(0x05, 0x96, 0x69) : QColor(0x94, 0xA3, 0xB8));
    icon->setFocusPolicy(Qt::StrongFocus);
    // A click or Space on the icon moves the task one step.
    connect(icon, &QPushButton::clicked, this, [this, task] { cycleTaskStatus(task); });
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = AppTextStyles::label(task.title, TextRole::CardTitle, row);
    title->setObjectName(QStringLiteral("taskTitle"));
    title->setWordWrap(true);
    if (done) {
        // The strike-out is added to a copy of the title's present font, so its size and weight
        // stay as the text style set them.
        QFont font = title->font();
        font.setStrikeOut(true);
        title->setFont(font);
    }
    texts->addWidget(title);
    // replace() edits in place and the task is const, so it works on a copy. "in_progress" is
    // shown as "in progress", while the stored text keeps its underscore.
    QLabel *status = AppTextStyles::label(QString(task.status).replace(QLatin1Char('_'), QLatin1Char(' ')), TextRole::Caption, row);
    status->setObjectName(QStringLiteral("taskStatus"));
    texts->addWidget(status);
    layout->addLayout(texts, 1);
    auto *dot = new QLabel(row);
    dot->setObjectName(QStringLiteral("priorityDot"));
    dot->setFixedSize(8, 8);
    // The dot shows the priority by colour only, so the tooltip gives it in words.
    dot->setToolTip(task.priority);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(priorityColour(task.priority).name()));
    layout->addWidget(dot);
    return row;
}

// Returns while the dialog is still open; the coroutine started below carries on once the user has
// answered.
void ProjectDetailScreen::addTask()
{
    auto *dialog = new FormDialog(QStringLiteral("Add Task"), this);
    dialog->setObjectName(QStringLiteral("addTaskDialog"));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("taskTitleField"));
    field->setPlaceholderText(QStringLiteral("Task title"));
    dialog->content()->addWidget(field);
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Add"))->setObjectName(QStringLiteral("confirmAddTask"));
    auto text = std::make_shared<QString>();
    // The text is copied out as the dialog finishes, so the coroutine need not touch a field that
    // belongs to the dialog and may go with it. It is copied on Cancel too; the result of ask()
    // decides whether it is used.
    connect(dialog, &QDialog::finished, this, [text, field] { *text = field->text(); });
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's own frame, whereas captures live in the temporary lambda object, which is
    // gone before the first wait is over.
    detach([](QPointer<ProjectDetailScreen> self, FormDialog *form, std::shared_ptr<QString> typed,
              QString projectId) -> QCoro::Task<> {
        const bool added = co_await FormDialog::ask(form);
        // A title of blanks is no task.
        const QString title = typed->trimmed();
        if (!self || !added || title.isEmpty())
            co_return;
        try {
            co_await ProjectsService::addTask(projectId, title);
        } catch (const std::exception &) {
            co_return; // the list shows stored tasks only
        }
        // Storing the task was another wait, so the screen has to be tested again.
        if (self)
            co_await self->load();
    }(QPointer<ProjectDetailScreen>(this), dialog, text, m_projectId),
           this);
}

// The next status is worked out from the task as it was drawn. Two quick clicks before the reload
// therefore both ask for the same step, not for two.
void ProjectDetailScreen::cycleTaskStatus(const ProjectTask &task)
{
    detach([](QPointer<ProjectDetailScreen> self, QString taskId, QString status) -> QCoro::Task<> {
        try {
            co_await ProjectsService::updateTaskStatus(taskId, status);
        } catch (const std::exception &) {
            // Without a reload the row keeps the status it was drawn with.
            co_return;
        }
        if (self)
            co_await self->load();
    }(QPointer<ProjectDetailScreen>(this), task.id, nextTaskStatus(task.status)),
           this);
}

void ProjectDetailScreen::convert(const QString &kind)
{
    // The flag is tested as well as the button being disabled, because convert() is public and can
    // be called without the button.
    if (!m_project || m_converting)
        return;
    // Set before the coroutine starts, so a second call is turned away from the first moment.
    m_converting = true;
    m_convert->setEnabled(false);
    detach([](QPointer<ProjectDetailScreen> self, QString projectId, QString which) -> QCoro::Task<> {
        // Any kind other than "quote" is handled as an invoice, here and in the message and
        // address below.
        const bool quote = which == QLatin1String("quote");
        QString newId;
        QString failure;
        try {
            if (quote)
                newId = co_await ProjectsService::convertToQuote(projectId);
            else
                newId = co_await ProjectsService::convertToInvoice(projectId);
        } catch (const std::exception &error) {
            // Only the text is kept here, so that the test for a closed screen and the release of
            // the button below serve success and failure alike.
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        // Released before the outcome is looked at, so the user can try again after an error.
        self->m_converting = false;
        self->m_convert->setEnabled(true);
        if (!failure.isEmpty()) {
            self->showMessage(QStringLiteral("Error: ") + failure, true);
            co_return;
        }
        self->showMessage(quote ? QStringLiteral("Quote created") : QStringLiteral("Invoice created"));
        // A new quote with the id 42 opens "/quotes/42/edit".
        self->navigate((quote ? QStringLiteral("/quotes/") : QStringLiteral("/invoices/")) + newId
                       + QStringLiteral("/edit"));
    }(QPointer<ProjectDetailScreen>(this), m_project->id, kind),
           this);
}

} // namespace kestrel
