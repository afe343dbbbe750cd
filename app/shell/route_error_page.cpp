/*
 * Stacks a title, the error text and a button in the centre of the page; the button only emits a
 * signal, so the page itself navigates nowhere.
 */
#include "app/shell/route_error_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

RouteErrorPage::RouteErrorPage(QString error, QWidget *parent)
    : QWidget(parent)
    , m_error(std::move(error))
{
    // The style sheet selects by object name, here and on the labels below, so renaming one
    // without the other loses its look.
    setObjectName(QStringLiteral("routeErrorPage"));
    // A plain QWidget subclass does not draw a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#routeErrorPage { background: #F4F7FA; }"
        "#routeErrorPage QLabel { font-family: 'Inter'; color: #0F172A; }"
        "#routeErrorPage QLabel#routeErrorTitle { font-size: 22px; font-weight: 800; }"
        "#routeErrorPage QLabel#routeErrorText { font-size: 14px; color: #B91C1C; }"
        "#routeErrorPage QPushButton { font-family: 'Inter'; padding: 8px 20px; border-radius: 8px;"
        " background: #1E3A8A; color: white; font-weight: 600; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("This page cannot be shown"), this);
    title->setObjectName(QStringLiteral("routeErrorTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(m_error, this);
    text->setObjectName(QStringLiteral("routeErrorText"));
    text->setAlignment(Qt::AlignCenter);
    // Wrapping keeps a long error from forcing the page wide, and the text stays selectable so
    // that it can be copied.
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *home = new QPushButton(QStringLiteral("Go home"), this);
    home->setCursor(Qt::PointingHandCursor);
    connect(home, &QPushButton::clicked, this, &RouteErrorPage::homeRequested);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(home, 0, Qt::AlignHCenter);
}

} // namespace kestrel
