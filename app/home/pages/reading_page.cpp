/*
 * Gives text pages their frame: a centred column of limited width, helpers that append headings,
 * sections, points and link buttons to it, and several ways back. A derived page calls redraw(),
 * which replaces the column and runs the page's write(); the add helpers append to the current
 * m_layout, so they need redraw() to have made it first. The arrow, the keys and the mouse's back
 * button all end in goBack(). Links and contact wording come from the build settings, and a
 * setting that does not pass the checks gives an empty URL.
 */
#include "app/home/pages/reading_page.h"

#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/desktop/url_opener.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_button.h"
#include "platform/router/router.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The dot before a point; painted when it paints, so it follows the active preset.
class PointDot : public QWidget {
public:
    PointDot()
    {
        setFixedSize(6, 6);
        // Clicks pass through the dot to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::primary());
        painter.drawEllipse(rect());
    }
};

QLabel *wrapped(const QString &text, TextRole role)
{
    auto *label = AppTextStyles::label(text, role);
    label->setWordWrap(true);
    // Plain text keeps QLabel from guessing at markup, so a setting containing "<b>" shows those
    // characters as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *boldHeading(const QString &text, TextRole role)
{
    auto *label = wrapped(text, role);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QUrl webPage(const QString &setting)
{
    if (setting.isEmpty())
        return {};
    // A bare host ("maker.co.za") is a web address too.
    QUrl url(setting.contains(QStringLiteral("://")) ? setting : QStringLiteral("https://") + setting,
             QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

} // namespace

ReadingPage::ReadingPage(const QString &title, QWidget *parent)
    : ScreenPage(title, Body::Scrolling, parent)
{
    addBackArrow(QString());
    // The arrow leads wherever back leads, not to one fixed page.
    if (auto *arrow = findChild<QAbstractButton *>(QStringLiteral("backButton"))) {
        // Drops every connection from the arrow to this page first; otherwise a click could run an
        // earlier handler as well as goBack().
        QObject::disconnect(arrow, nullptr, this, nullptr);
        connect(arrow, &QAbstractButton::clicked, this, &ReadingPage::goBack);
    }
    // The guarded pointer turns null when the page is destroyed, so a refresh that starts
    // afterwards does nothing. The co_return is what makes this lambda a coroutine, as its return
    // type requires.
    addRefresh([self = QPointer<ReadingPage>(this)]() -> QCoro::Task<> {
        if (self)
            self->redraw();
        co_return;
    });
    // Stays last in the column: redraw() inserts the text at index 0, above this stretch, which
    // keeps short pages at the top.
    column()->addStretch(1);
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)}) {
        auto *shortcut = new QShortcut(key, this);
        // The keys work only while the focus is on this page or inside it, which is why
        // takeFocus() exists.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &ReadingPage::goBack);
    }
}

void ReadingPage::goBack()
{
    router::Router *router = RouterView::routerFor(this);
    if (!router)
        return;
    // Pops only when a page lies beneath this one. A page opened directly is alone on the stack,
    // so it goes to the dashboard instead.
    if (router->stack().size() > 1) {
        router->pop();
        return;
    }
    // The route rules send a visitor without an owner sign-in on to the sign-in page.
    router->go(QStringLiteral("/dashboard"));
}

void ReadingPage::redraw()
{
    // Only the title bar's refresh calls this, never a control inside the page, so the old text
    // can go at once.
    delete m_holder;
    m_holder = new QWidget;
    auto *centred = new QHBoxLayout(m_holder);
    centred->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("readingContent"));
    m_content->setMaximumWidth(kTextWidth);
    centred->addStretch(1);
    // The weight of 100 against 1 on each side gives the text nearly all the width until it
    // reaches kTextWidth; beyond that the two stretches share the rest equally and keep it
    // centred.
    centred->addWidget(m_content, 100);
    centred->addStretch(1);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    // Runs once m_layout is in place, since the add helpers append to it, and before the holder
    // joins the page, so the text goes in complete.
    write();
    column()->insertWidget(0, m_holder);
}

QUrl ReadingPage::supportMailUrl()
{
    const QString address = BuildSettings::supportEmail();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // One address and nothing else: no second recipient, subject or body rides along.
    static const QRegularExpression kForbidden(QStringLiteral("[\\s,;?#&<>\"]"));
    // indexOf gives -1 for a missing "@" and 0 for a leading one, so at <= 0 refuses both; the
    // next test refuses an "@" with nothing after it.
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) != -1
        || address.contains(kForbidden))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

QUrl ReadingPage::websiteUrl()
{
    return webPage(BuildSettings::websiteUrl());
}

QUrl ReadingPage::privacyPolicyUrl()
{
    return webPage(BuildSettings::privacyPolicyUrl());
}

// The leading space belongs to the result, so callers put "%1" directly after a word and an empty
// name leaves no gap.
QString ReadingPage::ofMaker()
{
    const QString maker = BuildSettings::makerName();
    return maker.isEmpty() ? QString() : QStringLiteral(" of %1").arg(maker);
}

QString ReadingPage::contacts()
{
    QStringList ways{BuildSettings::supportEmail(), BuildSettings::websiteUrl()};
    // An empty string equals QString(), so unset settings go before the join and no stray " or "
    // remains: both set gives "address or site", one gives just itself, none gives an empty
    // string.
    ways.removeAll(QString());
    return ways.join(QStringLiteral(" or "));
}

int ReadingPage::currentYear()
{
    // The year is taken in the local zone: close to midnight at New Year it can differ from the
    // UTC year.
    return Clock::now().toTimeZone(Clock::localZone()).date().year();
}

QLabel *ReadingPage::addHeading(const QString &text)
{
    auto *label = boldHeading(text, TextRole::PageHeading);
    label->setObjectName(QStringLiteral("readingHeading"));
    m_layout->addWidget(label);
    return label;
}

QLabel *ReadingPage::addText(const QString &text)
{
    auto *label = wrapped(text, TextRole::Body);
    m_layout->addWidget(label);
    return label;
}

QLabel *ReadingPage::addLastUpdated()
{
    auto *label = wrapped(QStringLiteral("Last updated: %1").arg(currentYear()), TextRole::SecondaryBody);
    label->setObjectName(QStringLiteral("lastUpdated"));
    m_layout->addWidget(label);
    return label;
}

QLabel *ReadingPage::addSubheading(const QString &text)
{
    auto *label = boldHeading(text, TextRole::CardTitle);
    label->setObjectName(QStringLiteral("sectionHeading"));
    label->setContentsMargins(0, 10, 0, 0);
    m_layout->addWidget(label);
    return label;
}

void ReadingPage::addSection(const QString &heading, const QString &text)
{
    addSubheading(heading);
    m_layout->addWidget(wrapped(text, TextRole::Body));
}

void ReadingPage::addPoints(const QString &heading, const QStringList &points)
{
    addSubheading(heading);
    auto *box = new QVBoxLayout;
    box->setSpacing(8);
    box->setContentsMargins(0, 0, 0, 0);
    for (const QString &point : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->setContentsMargins(4, 0, 0, 0);
        // The dot sits on the middle of the first line of the text.
        auto *dotBox = new QVBoxLayout;
        // Seven pixels above a dot six high puts its centre ten pixels down; the stretch below
        // keeps it there when the point wraps over several lines.
        dotBox->setContentsMargins(0, 7, 0, 0);
        dotBox->addWidget(new PointDot);
        dotBox->addStretch(1);
        row->addLayout(dotBox);
        row->addWidget(wrapped(point, TextRole::Body), 1);
        box->addLayout(row);
    }
    m_layout->addLayout(box);
}

FlowLayout *ReadingPage::addButtonRow()
{
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, 12);
    flow->setContentsMargins(0, 8, 0, 8);
    m_layout->addWidget(holder);
    return flow;
}

// A valid URL is copied into the action, so the button does not depend on the caller's object, and
// its tooltip shows where it leads. An invalid one leaves the button with neither action nor
// tooltip.
KTButton *ReadingPage::addLinkButton(FlowLayout *row, const QString &label, const QString &icon, const QUrl &url)
{
    KTButtonOptions options{.icon = icon, .outlined = true};
    // Whether the system took the link is not checked: a link that does not open leaves the page as it is.
    if (url.isValid())
        options.action = [url] { UrlOpener::open(url); };
    auto *button = new KTButton(label, std::move(options));
    if (url.isValid())
        button->setToolTip(url.toString());
    row->addWidget(button);
    return button;
}

// The mouse's back button is accepted here so that it does not travel on to parent widgets; other
// buttons keep the base handling.
void ReadingPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        goBack();
        return;
    }
    ScreenPage::mousePressEvent(event);
}

// The timer is tied to this page, so the call is dropped if the page is destroyed before the event
// loop reaches it.
void ReadingPage::showEvent(QShowEvent *event)
{
    ScreenPage::showEvent(event);
    // After the view has settled: back keys reach this page's shortcuts only with the focus inside it.
    QTimer::singleShot(0, this, &ReadingPage::takeFocus);
}

void ReadingPage::takeFocus()
{
    // The page may have been hidden again between showEvent and this delayed call.
    if (!isVisible())
        return;
    QWidget *focus = window()->focusWidget();
    // Takes the focus only when nothing has it, or when the window or another ancestor of this
    // page does. A control inside the page, or one elsewhere in the window, keeps it.
    if (!focus || focus == window() || focus->isAncestorOf(this))
        setFocus(Qt::OtherFocusReason);
}

} // namespace kestrel
