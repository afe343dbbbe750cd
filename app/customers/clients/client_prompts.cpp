/*
 * Asks the client page's questions in modal dialogs and hands each answer back to a waiting
 * coroutine. Each ask function builds a PromptDialog, adds its fields and then the buttons, sets
 * answerOnSave, and waits on a DialogAnswer. Closing the dialog runs done(), which gives either
 * the collected values or an invalid QVariant, and the coroutine turns an invalid one into no
 * answer. Field values travel as a plain text or a map.
 */
#include "app/customers/clients/client_prompts.h"

#include "app/core/clock.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QVariantMap>

namespace kestrel {

namespace {

// A modal form whose Save gives `answer()` and whose Cancel, Esc or closing gives nothing.
class PromptDialog : public QDialog {
public:
    PromptDialog(const QString &title, DialogAnswer *answer, QWidget *parent)
        : QDialog(parent)
        , m_answer(answer)
        , m_column(new QVBoxLayout(this))
    {
        setWindowTitle(title);
        setModal(true);
        setAttribute(Qt::WA_DeleteOnClose);
        setMinimumWidth(440);
        m_column->setContentsMargins(24, 22, 20, 16);
        m_column->setSpacing(12);
        auto *heading = new QLabel(title, this);
        AppTextStyles::apply(*heading, TextRole::SectionTitle);
        m_column->addWidget(heading);
    }
    // Covers a dialog destroyed without done(), for example along with its parent, so the waiting
    // coroutine still gets an answer. After a normal close the DialogAnswer may be gone already,
    // hence the check.
    ~PromptDialog() override
    {
        if (m_answer)
            m_answer->give(QVariant());
    }

    QVBoxLayout *column() const { return m_column; }
    // Call it after the fields are added, since the row goes to the bottom of the column as it
    // stands then.
    void addButtons()
    {
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("promptCancel"));
        cancel->setProperty("ktVariant", QStringLiteral("text"));
        // Buttons in a dialog are auto-default unless told otherwise, and a focused Cancel would
        // then take Enter from Save.
        cancel->setAutoDefault(false);
        auto *save = new QPushButton(QStringLiteral("Save"), this);
        save->setObjectName(QStringLiteral("promptSave"));
        save->setProperty("ktVariant", QStringLiteral("filled"));
        save->setDefault(true);
        row->addWidget(cancel);
        row->addWidget(save);
        m_column->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Read only when the dialog is accepted; left unset, Save counts as no answer.
    std::function<QVariant()> answerOnSave;

    // Save, Cancel, Esc and closing the window all arrive here. The fields can still be read after
    // the base call, because the deletion it sets off waits for the event loop.
    void done(int result) override
    {
        QDialog::done(result);
        if (m_answer)
            m_answer->give(result == QDialog::Accepted && answerOnSave ? answerOnSave() : QVariant());
    }

private:
    // Points into the coroutine that asked, which can end before the dialog is deleted; the
    // pointer then becomes null.
    QPointer<DialogAnswer> m_answer;
    QVBoxLayout *m_column;
};

QPlainTextEdit *threeLines(const QString &hint, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setTabChangesFocus(true);
    // Three text lines plus 24 pixels for the frame and margins: a line spacing of 17 gives 75.
    edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * 3 + 24);
    return edit;
}

} // namespace

QCoro::Task<std::optional<QString>> ClientPrompts::askSummary(QWidget *parent, QString title)
{
    DialogAnswer answer;
    auto *dialog = new PromptDialog(title, &answer, parent);
    dialog->setObjectName(QStringLiteral("summaryPrompt"));
    QPlainTextEdit *summary = threeLines(QStringLiteral("Summary"), dialog);
    summary->setObjectName(QStringLiteral("summaryField"));
    dialog->column()->addWidget(summary);
    dialog->addButtons();
    // The captured field is a child of the dialog that stores this function, so both live equally
    // long.
    dialog->answerOnSave = [summary] { return QVariant(summary->toPlainText().trimmed()); };
    const QVariant given = co_await answer.ask(dialog);
    // Cancel and an empty summary differ: saving a blank field gives a valid, empty text, not
    // nullopt.
    if (!given.isValid())
        co_return std::nullopt;
    co_return given.toString().trimmed();
}

QCoro::Task<std::optional<ClientMeeting>> ClientPrompts::askMeeting(QWidget *parent)
{
    // Taken in the local zone, so that "today" in the range below is the owner's day and not the
    // UTC one.
    const QDateTime now = Clock::now().toTimeZone(Clock::localZone());
    DialogAnswer answer;
    auto *dialog = new PromptDialog(QStringLiteral("Schedule client meeting"), &answer, parent);
    dialog->setObjectName(QStringLiteral("meetingPrompt"));
    auto *date = new QDateEdit(now.addSecs(24 * 3600).date(), dialog);
    date->setObjectName(QStringLiteral("meetingDate"));
    date->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    date->setDisplayFormat(QStringLiteral("ddd, d MMM yyyy"));
    date->setCalendarPopup(true);
    // Opened at any time in 2030, the prompt allows dates from that day to 1 January 2035.
    date->setDateRange(now.date(), QDate(now.date().year() + 5, 1, 1));
    auto *time = new QTimeEdit(QTime(9, 0), dialog);
    time->setObjectName(QStringLiteral("meetingTime"));
    time->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    auto *when = new QHBoxLayout;
    when->setSpacing(10);
    when->addWidget(date, 3);
    when->addWidget(time, 2);
    dialog->column()->addLayout(when);
    auto *label = new QLabel(QStringLiteral("Meeting notes"), dialog);
    AppTextStyles::apply(*label, TextRole::Caption);
    dialog->column()->addWidget(label);
    QPlainTextEdit *notes = threeLines(QStringLiteral("Agenda, location, or reminder notes"), dialog);
    notes->setObjectName(QStringLiteral("meetingNotes"));
    dialog->column()->addWidget(notes);
    dialog->addButtons();
    dialog->answerOnSave = [date, time, notes] {
        // Rebuilding the time from hour and minute drops seconds and milliseconds, which
        // ClientMeeting promises to be zero.
        const QTime chosen(time->time().hour(), time->time().minute());
        return QVariant(QVariantMap{{QStringLiteral("moment"), QDateTime(date->date(), chosen, Clock::localZone())},
                                    {QStringLiteral("notes"), notes->toPlainText().trimmed()}});
    };
    const QVariant given = co_await answer.ask(dialog);
    if (!given.isValid())
        co_return std::nullopt;
    const QVariantMap values = given.toMap();
    ClientMeeting meeting;
    // A map without "moment" gives an invalid QDateTime here, and the meeting is still returned.
    meeting.moment = values.value(QStringLiteral("moment")).toDateTime();
    meeting.notes = values.value(QStringLiteral("notes")).toString().trimmed();
    co_return meeting;
}

} // namespace kestrel
