/*
 * Builds a page from a title row and one of two body layouts, chosen once in the constructor.
 * Swapped pages hold a stack that switches between a progress indicator and the body, driven by
 * setBody and setLoading in either order. The other kinds hold a centred column that subclasses
 * fill, so the stack and the column never exist together. Actions are added to the shared title
 * row afterwards, and navigation looks up the surrounding router view at the time of the call.
 */
#include "app/shell/screen_page.h"

#include "app/shell/client_autocomplete_field.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kColumnMaxWidth = 1100;

} // namespace

ScreenPage::ScreenPage(const QString &title, QWidget *parent)
    : ScreenPage(title, Body::Swapped, parent)
{
}

ScreenPage::ScreenPage(const QString &title, Body body, QWidget *parent)
    : QWidget(parent)
    , m_kind(body)
    , m_titleRow(new QHBoxLayout)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(this))
{
    m_title->setObjectName(QStringLiteral("pageTitle"));
    AppTextStyles::apply(*m_title, TextRole::PageHeading);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    m_subtitle->hide();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_titleRow->addLayout(titles);
    // This stretch pushes widgets appended later, such as refresh and further actions, to the
    // right edge in the order they are added.
    m_titleRow->addStretch(1);

    auto *page = new QVBoxLayout(this);
    if (body == Body::Swapped)
        setUpSwapped(page);
    else
        setUpColumn(page, body);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut works only while focus is in this page or its children, so pages kept alive
    // elsewhere in the window do not react to the same key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // Until addRefresh has run there is no button and F5 does nothing. A busy one is skipped,
        // so holding the key does not start another refresh.
        if (m_refresh && !m_refresh->isBusy())
            m_refresh->click();
    });
}

void ScreenPage::setUpSwapped(QVBoxLayout *page)
{
    page->setContentsMargins(24, 16, 24, 0);
    page->setSpacing(12);
    m_titleRow->setSpacing(8);
    page->addLayout(m_titleRow);

    m_stack = new QStackedLayout;
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new QProgressBar(spinnerBox);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_spinner = spinnerBox;
    // As the first widget in the stack the indicator is what shows until a body is set.
    m_stack->addWidget(m_spinner);
    page->addLayout(m_stack, 1);
}

void ScreenPage::setUpColumn(QVBoxLayout *page, Body body)
{
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *titleBar = new QWidget(this);
    titleBar->setFixedHeight(60);
    titleBar->setLayout(m_titleRow);
    m_titleRow->setContentsMargins(16, 8, 16, 0);
    m_titleRow->setSpacing(6);
    page->addWidget(titleBar);

    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(kColumnMaxWidth);
    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(24, 8, 24, 32);
    m_column->setSpacing(16);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The weights 1, 100, 1 give the column nearly all the width until its maximum stops it. At
    // 800 px it gets about 784; at 1500 it stays at 1100 and each side takes 200.
    centred->addWidget(columnWidget, 100);
    centred->addStretch(1);

    if (body == Body::Fixed) {
        // The content goes straight into the page here, since a list that scrolls itself would
        // otherwise sit inside a second scroll area.
        page->addWidget(content, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which turns the content's background fill on. With both fills
    // off, the ground painted by paintEvent shows through.
    content->setAutoFillBackground(false);
    page->addWidget(scroll, 1);
}

// Only key presses on a QLineEdit are considered, so a multi-line editor keeps its Enter.
// Returning true from the caller's event filter stops the field from handling the key as well.
bool ScreenPage::takeEditorKey(QObject *watched, QEvent *event, const std::function<void()> &submit,
                               const QString &back, const ClientAutocompleteField *client)
{
    if (event->type() != QEvent::KeyPress || !qobject_cast<QLineEdit *>(watched))
        return false;
    // While suggestions are open, Enter and Esc belong to the list, so the key passes through
    // untouched.
    if (client && watched == client->lineEdit() && client->isSuggesting())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        submit();
        return true;
    }
    if (key == Qt::Key_Escape) {
        navigate(back);
        return true;
    }
    return false;
}

void ScreenPage::addBackArrow(const QString &location)
{
    auto *back = new KtIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    // The column screens draw it in ink, the swapped ones in the button's own slate.
    if (m_kind != Body::Swapped)
        back->setIconColour(AppColors::ink());
    connect(back, &QPushButton::clicked, this, [this, location] { navigate(location); });
    // Index 0 places the arrow before the titles even when other actions were added earlier.
    m_titleRow->insertWidget(0, back);
}

KtRefreshAction *ScreenPage::addRefresh(KtRefreshAction::Refresh refresh)
{
    m_refresh = new KtRefreshAction(std::move(refresh), QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refreshAction"));
    m_titleRow->addWidget(m_refresh);
    return m_refresh;
}

void ScreenPage::addTitleAction(QWidget *action)
{
    action->setParent(this);
    m_titleRow->addWidget(action);
}

// Usable only on swapped pages, as the others have no stack. The previous body is scheduled for
// deletion, so each call needs a new widget; deleting later lets a slot of the old body make this
// call.
void ScreenPage::setBody(QWidget *body)
{
    Q_ASSERT(m_stack);
    if (m_body) {
        m_stack->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    m_stack->addWidget(body);
    // A body set during a load stays hidden behind the indicator until setLoading(false) raises
    // it.
    m_stack->setCurrentWidget(m_loading ? m_spinner : body);
}

// The scroll area becomes the body and owns the content, so replacing the body later deletes both.
void ScreenPage::setScrollingBody(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    setBody(scroll);
}

void ScreenPage::setLoading(bool loading)
{
    Q_ASSERT(m_stack);
    m_loading = loading;
    // Ending a load before any body was set leaves the indicator showing, as there is nothing else
    // to raise.
    m_stack->setCurrentWidget(loading || !m_body ? m_spinner : m_body);
}

void ScreenPage::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString ScreenPage::title() const
{
    return m_title->text();
}

void ScreenPage::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ScreenPage::subtitle() const
{
    return m_subtitle->text();
}

void ScreenPage::navigate(const QString &location) const
{
    // Outside a router view the lookup gives null and the call does nothing.
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void ScreenPage::showMessage(const QString &text, bool error, std::chrono::milliseconds duration)
{
    KtMessageBar::showMessage(this, text, error ? KtMessageBar::Tone::Error : KtMessageBar::Tone::Neutral, duration);
}

void ScreenPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel
