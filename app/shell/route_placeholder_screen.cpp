/*
 * Shows up to three centred lines: the screen's name, its location and the arguments found in the
 * router state. The state is read only during construction; the name and location are kept as
 * copies for the accessors.
 */
#include "app/shell/route_placeholder_screen.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Lists path parameters first, then query items: a path parameter id of 7 with the query tab=open
// gives "id: 7 · tab: open". Both values go into one arg call, so a "%1" inside a name or value is
// not substituted again. With no arguments the result is empty.
QString describeArguments(const router::RouteState &state)
{
    QStringList parts;
    for (auto it = state.pathParameters.cbegin(); it != state.pathParameters.cend(); ++it)
        parts.append(QStringLiteral("%1: %2").arg(it.key(), it.value()));
    for (const auto &[name, value] : state.query.queryItems(QUrl::FullyDecoded))
        parts.append(QStringLiteral("%1: %2").arg(name, value));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

RoutePlaceholderScreen::RoutePlaceholderScreen(QString screenName, const router::RouteState &state, QWidget *parent)
    : QWidget(parent)
    , m_screenName(std::move(screenName))
    , m_location(state.location)
{
    setObjectName(QStringLiteral("routePlaceholderScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#routePlaceholderScreen { background: #F4F7FA; }"
        "#routePlaceholderScreen QLabel { font-family: 'Inter'; color: #0F172A; }"
        "#routePlaceholderScreen QLabel#placeholderName { font-size: 24px; font-weight: 800; }"
        "#routePlaceholderScreen QLabel#placeholderLocation { font-size: 15px; color: #475569; }"
        "#routePlaceholderScreen QLabel#placeholderArguments { font-size: 13px; color: #64748B; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(8);
    // The name given to each label is what the style sheet above matches for its size and colour.
    auto addLine = [&](const QString &name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    };
    addLine(QStringLiteral("placeholderName"), m_screenName);
    addLine(QStringLiteral("placeholderLocation"), m_location);
    const QString arguments = describeArguments(state);
    // Without arguments the third label is left out, so no empty line shifts the centred text.
    if (!arguments.isEmpty())
        addLine(QStringLiteral("placeholderArguments"), arguments);
}

} // namespace kestrel
