/*
 * Shows the form for a new job card and stores what was entered. The constructor builds the
 * widgets, then loads the projects in the background while the screen is marked as loading.
 * Project choice, date, times and signature live in members, and the setters end in refreshLabels,
 * which redraws the combo box and buttons from them; the text fields are read only when checking
 * or storing. Saving runs save, validate and store in that order, and store copies its input
 * before it first waits. Each coroutine holds a QPointer to the screen, because the user may leave
 * before the answer arrives.
 */
#include "app/customers/work/add_job_card_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/material_icon.h"
#include "app/ui/signature_pad.h"
#include "app/ui/date_picker_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kFormWidth = 760;
const QString kListLocation = QStringLiteral("/jobcards");

// Starts hidden, so an untouched form shows no errors; showError reveals it when there is a text.
QLabel *errorLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    label->hide();
    return label;
}

// The height is fixed at count text lines plus 24 pixels for the frame and margins: with a line
// spacing of 16, five lines give 16 * 5 + 24 = 104. Tab moves to the next field instead of
// entering a tab character.
QPlainTextEdit *lines(int count, const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * count + 24);
    return edit;
}

// Formats on the 24-hour clock with leading zeros, so five past eight is "08:05". The buttons and
// the stored card both use this form.
QString twoDigits(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// An empty error hides the label, so one call both sets and clears it.
void showError(QLabel *label, const QString &error)
{
    label->setText(error);
    label->setVisible(!error.isEmpty());
}

} // namespace

// A missing and an empty project id both mean the automatic project. The job date starts as the
// current moment in the local zone and becomes the start of a day once setJobDate is called.
AddJobCardScreen::AddJobCardScreen(std::optional<QString> projectId, QWidget *parent)
    : ScreenPage(QStringLiteral("New Job Card"), parent)
    , m_choice(projectId && !projectId->isEmpty() ? *projectId : QStringLiteral("auto"))
    , m_jobDate(Clock::now().toTimeZone(Clock::localZone()))
{
    setObjectName(QStringLiteral("addJobCardScreen"));
    addBackArrow(kListLocation);
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(buildForm());
    setBody(scroller);
    // Loading is switched on before loadProjects is called, because a QCoro task runs at once up
    // to its first suspension and switches loading off at its end. The refresh between them needs
    // the widgets from buildForm and gives the form its labels before the projects are there.
    setLoading(true);
    refreshLabels();
    detach(loadProjects(), this);
}

QWidget *AddJobCardScreen::field(const QString &name) const
{
    if (name == QLatin1String("worker"))
        return m_worker;
    if (name == QLatin1String("newProject"))
        return m_newProject;
    if (name == QLatin1String("description"))
        return m_description;
    if (name == QLatin1String("notes"))
        return m_notes;
    if (name == QLatin1String("project"))
        return m_project;
    return nullptr;
}

// Gives the text only while its label is shown. isVisibleTo looks no higher than this screen, so
// the answer is right even when the screen itself is not on display, and an error inside the
// hidden new-project box counts as none. The cast is there because isVisibleTo takes a non-const
// widget.
QString AddJobCardScreen::fieldError(const QString &name) const
{
    const QLabel *label = name == QLatin1String("worker")       ? m_workerError
                          : name == QLatin1String("newProject") ? m_newProjectError
                          : name == QLatin1String("description") ? m_descriptionError
                                                                  : nullptr;
    return label && label->isVisibleTo(const_cast<AddJobCardScreen *>(this)) ? label->text() : QString();
}

// Creates the widgets that the other methods reach through members, so it must run before any of
// them. The page is returned without a parent; the scroll area takes ownership of it in setWidget.
QWidget *AddJobCardScreen::buildForm()
{
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("jobCardForm"));
    form->setMaximumWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(10);

    auto *heading = new QLabel(QStringLiteral("Job Card Template"), form);
    AppTextStyles::apply(*heading, TextRole::SectionTitle);
    column->addWidget(heading);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Worker Name *"), form));
    m_worker = new QLineEdit(form);
    m_worker->setObjectName(QStringLiteral("worker"));
    m_worker->setAccessibleName(QStringLiteral("Worker Name"));
    // Only the two single-line editors get the event filter. Keys typed in the description and
    // notes boxes do not pass through eventFilter, so Enter there stays a line break.
    m_worker->installEventFilter(this);
    column->addWidget(m_worker);
    m_workerError = errorLabel(QStringLiteral("workerError"), form);
    column->addWidget(m_workerError);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Project Collection"), form));
    m_project = new KtComboBox(form);
    m_project->setObjectName(QStringLiteral("project"));
    // activated fires only when the user picks an entry, not when code sets the index, so
    // refilling the box from setProjectChoice does not call back into this handler.
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        const QString value = m_project->itemData(index).toString();
        setProjectChoice(value.isEmpty() ? QStringLiteral("auto") : value);
    });
    column->addWidget(m_project);

    m_newProjectBox = new QWidget(form);
    auto *newLayout = new QVBoxLayout(m_newProjectBox);
    newLayout->setContentsMargins(0, 0, 0, 0);
    newLayout->setSpacing(6);
    newLayout->addWidget(AppTextStyles::caption(QStringLiteral("New Project Name *"), m_newProjectBox));
    m_newProject = new QLineEdit(m_newProjectBox);
    m_newProject->setObjectName(QStringLiteral("newProject"));
    m_newProject->addAction(MaterialIcon::icon(QStringLiteral("folder"), AppColors::muted(), 20),
                            QLineEdit::LeadingPosition);
    m_newProject->installEventFilter(this);
    // Each word starts with a capital, as a name is written.
    connect(m_newProject, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString shaped = text;
        // A character is raised when it is first or follows white space: "north wing" becomes
        // "North Wing". Capitals inside a word are left as typed. The change is made one character
        // at a time, so the length stays the same.
        for (qsizetype i = 0; i < shaped.size(); ++i) {
            if (i == 0 || shaped.at(i - 1).isSpace())
                shaped[i] = shaped.at(i).toUpper();
        }
        if (shaped != text) {
            // setText moves the cursor to the end, which would disturb typing in the middle of a
            // name. The old position is still valid because the length did not change.
            const int cursor = m_newProject->cursorPosition();
            m_newProject->setText(shaped);
            m_newProject->setCursorPosition(cursor);
        }
    });
    newLayout->addWidget(m_newProject);
    m_newProjectError = errorLabel(QStringLiteral("newProjectError"), m_newProjectBox);
    newLayout->addWidget(m_newProjectError);
    column->addWidget(m_newProjectBox);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Work Done Description *"), form));
    m_description = lines(5, QStringLiteral("description"), form);
    column->addWidget(m_description);
    m_descriptionError = errorLabel(QStringLiteral("descriptionError"), form);
    column->addWidget(m_descriptionError);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Additional Notes"), form));
    m_notes = lines(3, QStringLiteral("notes"), form);
    column->addWidget(m_notes);

    auto *when = new QHBoxLayout;
    when->setSpacing(10);
    // The three buttons start without a label; refreshLabels writes the date and times onto them.
    m_dateButton = new KTButton({}, {.action = [this] { pickDate(); }, .icon = QStringLiteral("calendar_today"),
                                     .outlined = true});
    m_dateButton->setObjectName(QStringLiteral("jobDate"));
    m_startButton = new KTButton({}, {.action = [this] { pickTime(true); }, .icon = QStringLiteral("schedule"),
                                      .outlined = true});
    m_startButton->setObjectName(QStringLiteral("startTime"));
    m_endButton = new KTButton({}, {.action = [this] { pickTime(false); }, .icon = QStringLiteral("watch_later"),
                                    .outlined = true});
    m_endButton->setObjectName(QStringLiteral("endTime"));
    for (KTButton *button : {m_dateButton, m_startButton, m_endButton})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    when->addWidget(m_dateButton, 1);
    when->addWidget(m_startButton, 1);
    when->addWidget(m_endButton, 1);
    column->addSpacing(4);
    column->addLayout(when);
    column->addSpacing(4);

    m_pad = new SignaturePad(180, form);
    m_pad->setObjectName(QStringLiteral("signaturePad"));
    // The latest signature is kept as base64 text, ready to be stored. save treats an empty string
    // as unsigned.
    connect(m_pad, &SignaturePad::changed, this, [this](const QString &base64) { m_signature = base64; });
    column->addWidget(m_pad);

    m_saveButton = new KTButton(QStringLiteral("Save Job Card"), {.action = [this] { save(); }, .fullWidth = true});
    m_saveButton->setObjectName(QStringLiteral("saveJobCard"));
    column->addSpacing(8);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    centre->addStretch();
    // The form takes the width on offer up to its maximum of 760; what is left over goes to the
    // stretches on both sides and keeps it centred.
    centre->addWidget(form, 100);
    centre->addStretch();
    return page;
}

// A failed load is not reported: the user can still save to the automatic or to a new project.
QCoro::Task<> AddJobCardScreen::loadProjects()
{
    QPointer<AddJobCardScreen> self(this);
    QList<Project> projects;
    try {
        projects = co_await ProjectsService::getAll();
    } catch (const std::exception &) {
        projects.clear(); // only the automatic and the new-project entries are offered
    }
    // The screen may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_projects = std::move(projects);
    setLoading(false);
    // The combo box is rebuilt now that the project names are known.
    refreshLabels();
}

// Rebuilds the list from m_choice, m_projects and the job date. The date matters because the first
// entry names the automatic project for that day. Signals are blocked so that clearing and
// refilling do not look like changes of the selection.
void AddJobCardScreen::fillProjectChoices()
{
    const QSignalBlocker blocker(m_project);
    m_project->clear();
    m_project->addItem(QStringLiteral("Create / use ") + JobCardsService::projectNameForDate(m_jobDate),
                       QStringLiteral("auto"));
    for (const Project &project : std::as_const(m_projects))
        m_project->addItem(project.name, project.id);
    // This is also the normal state while the projects are loading: a screen opened for a given
    // project shows "Selected project" first and the real name after the refill.
    if (m_choice != QLatin1String("auto") && m_choice != QLatin1String("new") && m_project->findData(m_choice) < 0)
        m_project->addItem(QStringLiteral("Selected project"), m_choice); // a project id the list does not hold
    m_project->addItem(MaterialIcon::icon(QStringLiteral("add"), AppColors::primary(), 18),
                       QStringLiteral("New project\u2026"), QStringLiteral("new"));
    // findData gives -1 when nothing matches; max turns that into 0, the automatic entry.
    m_project->setCurrentIndex(std::max(0, m_project->findData(m_choice)));
}

void AddJobCardScreen::setProjectChoice(const QString &choice)
{
    m_choice = choice.isEmpty() ? QStringLiteral("auto") : choice;
    refreshLabels();
}

// startOfDay gives the first moment of that date in the local zone, which also works where a clock
// change skips midnight.
void AddJobCardScreen::setJobDate(const QDate &date)
{
    m_jobDate = date.startOfDay(Clock::localZone());
    refreshLabels();
}

// Seconds are dropped, so 08:15:42 is kept as 08:15 and matches what the button shows. The order
// of the two times is not checked here but in save.
void AddJobCardScreen::setTimes(const QTime &start, const QTime &end)
{
    m_start = QTime(start.hour(), start.minute());
    m_end = QTime(end.hour(), end.minute());
    refreshLabels();
}

// Brings the combo box, the new-name box and the three buttons into line with the members. Code
// that changes one of those members must call this afterwards.
void AddJobCardScreen::refreshLabels()
{
    fillProjectChoices();
    m_newProjectBox->setVisible(m_choice == QLatin1String("new"));
    m_dateButton->setLabel(WorkParts::dayMonthYear(m_jobDate.date()));
    m_startButton->setLabel(twoDigits(m_start));
    m_endButton->setLabel(twoDigits(m_end));
}

void AddJobCardScreen::pickDate()
{
    const QDate last = Clock::now().toTimeZone(Clock::localZone()).addDays(365).date();
    // The lambda captures nothing and gets its values as parameters, since parameters are copied
    // into the coroutine while captures would vanish with the temporary lambda at the first
    // suspension.
    detach([](QPointer<AddJobCardScreen> self, QDate initial, QDate lastDay) -> QCoro::Task<> {
        const std::optional<QDate> picked =
            co_await DatePickerDialog::pick(self, QStringLiteral("Job Date"), QDate(2020, 1, 1), initial, lastDay);
        // An empty result leaves the date as it was.
        if (self && picked)
            self->setJobDate(*picked);
    }(QPointer<AddJobCardScreen>(this), m_jobDate.date(), last),
           this);
}

void AddJobCardScreen::pickTime(bool start)
{
    detach([](QPointer<AddJobCardScreen> self, bool forStart, QTime initial) -> QCoro::Task<> {
        const std::optional<QTime> picked = co_await WorkParts::pickTime(
            self, forStart ? QStringLiteral("Start Time") : QStringLiteral("End Time"), initial);
        if (!self || !picked)
            co_return;
        // The other time is read after the wait, so a change made to it in the meantime is kept.
        if (forStart)
            self->setTimes(*picked, self->m_end);
        else
            self->setTimes(self->m_start, *picked);
    }(QPointer<AddJobCardScreen>(this), start, start ? m_start : m_end),
           this);
}

// All three fields are tested before any result is shown, so the user sees every missing entry at
// once and earlier errors disappear. The project name counts only while "new" is chosen.
bool AddJobCardScreen::validate()
{
    const QString worker = m_worker->text().trimmed().isEmpty() ? QStringLiteral("Required") : QString();
    const QString newProject = m_choice == QLatin1String("new") && m_newProject->text().trimmed().isEmpty()
                                   ? QStringLiteral("Enter a project name")
                                   : QString();
    const QString description =
        m_description->toPlainText().trimmed().isEmpty() ? QStringLiteral("Required") : QString();
    showError(m_workerError, worker);
    showError(m_newProjectError, newProject);
    showError(m_descriptionError, description);
    return worker.isEmpty() && newProject.isEmpty() && description.isEmpty();
}

void AddJobCardScreen::save()
{
    // Drops the request while a save is running or the projects are loading, so pressing Enter
    // twice does not store two cards.
    if (m_saving || isLoading() || !validate())
        return;
    // Both times are compared as minutes of the same day: 08:00 to 17:00 is 480 against 1020 and
    // passes. Equal times are refused, and so is work past midnight: 22:00 to 06:00 is 1320
    // against 360.
    if (m_start.hour() * 60 + m_start.minute() >= m_end.hour() * 60 + m_end.minute()) {
        showMessage(QStringLiteral("End time must be after start time"), true);
        return;
    }
    if (m_signature.isEmpty()) {
        showMessage(QStringLiteral("A digital signature is required"), true);
        return;
    }
    detach(store(), this);
}

QCoro::Task<> AddJobCardScreen::store()
{
    QPointer<AddJobCardScreen> self(this);
    // Set before the first wait, so a second call to save already sees it.
    m_saving = true;
    m_saveButton->setEnabled(false);
    // Everything is copied before the first wait. The user can go on editing during the store, and
    // the widgets may be gone by the time it continues.
    const QString choice = m_choice;
    const QString newProject = m_newProject->text().trimmed();
    const QString worker = m_worker->text().trimmed();
    const QString description = m_description->toPlainText().trimmed();
    const QString notes = m_notes->toPlainText().trimmed();
    const QDateTime jobDate = m_jobDate;
    const QString start = twoDigits(m_start);
    const QString end = twoDigits(m_end);
    const QString signature = m_signature;
    QString failure;
    QString storedId;
    try {
        // Stays empty for "auto", which leaves the project to JobCardsService::add. For "new" the
        // name is first turned into a project id, and if that throws no card is added.
        std::optional<QString> projectId;
        if (choice == QLatin1String("new"))
            projectId = co_await JobCardsService::ensureProjectByName(newProject);
        else if (choice != QLatin1String("auto"))
            projectId = choice;
        const JobCard stored =
            co_await JobCardsService::add(worker, description, jobDate, start, end, notes, signature, projectId);
        storedId = stored.id;
    } catch (const std::exception &error) {
        // The text is only kept here; showing it must wait until the screen is known to exist.
        failure = ErrorHelper::textOf(error);
    }
    // Leaving the screen does not undo the store: the card is kept, only the message and the move
    // to it are dropped.
    if (!self)
        co_return;
    m_saving = false;
    // The button is released before the result is looked at, so the form can be saved again after
    // a failure with its input intact.
    m_saveButton->setEnabled(true);
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(QStringLiteral("Job card created"));
    navigate(QStringLiteral("/jobcards/") + storedId);
}

bool AddJobCardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (takeEditorKey(watched, event, [this] { save(); }, kListLocation))
        return true;
    return ScreenPage::eventFilter(watched, event);
}

} // namespace kestrel
