/*
 * Dims the widget it covers and places a panel over the lower m_fraction of its height, with a
 * drag area above a scrolling list of rows. The constructor already shows the sheet and takes the
 * focus. An event filter follows the parent's size and turns drags into a new fraction, which
 * setHeightFraction bounds and place applies. The close button, a press outside the panel, the
 * back keys and a chosen row all end in dismiss, which hides the sheet and schedules its deletion.
 */
#include "app/shell/more_sheet.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_button.h"
#include "app/shell/more_sheet_row.h"
#include "app/shell/shell_destinations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The white body with its top corners rounded (radius 20) and a soft edge above it.
class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The area outside the rounded corners is left unpainted, so the dimmed background shows
    // through there.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF body(rect());
        QPainterPath shape;
        shape.moveTo(body.bottomLeft());
        shape.lineTo(body.left(), body.top() + 20);
        // The corner itself is the control point, so the curve meets both edges without a kink.
        shape.quadTo(body.topLeft(), QPointF(body.left() + 20, body.top()));
        shape.lineTo(body.right() - 20, body.top());
        shape.quadTo(body.topRight(), QPointF(body.right(), body.top() + 20));
        shape.lineTo(body.bottomRight());
        shape.closeSubpath();
        painter.fillPath(shape, Qt::white);
    }
};

// The grab bar at the top of the sheet.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::borderMedium());
        painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 9, 40, 4), 2, 2);
    }
};

} // namespace

MoreSheet::MoreSheet(QWidget *overlaid)
    : QWidget(overlaid)
    , m_panel(new SheetPanel(this))
    , m_dragArea(new QWidget(m_panel))
    , m_close(new KtIconButton(QStringLiteral("close"), QStringLiteral("Close"), m_dragArea))
{
    setObjectName(QStringLiteral("moreSheet"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("moreSheetPanel"));

    auto *top = new QVBoxLayout(m_dragArea);
    top->setContentsMargins(20, 0, 12, 4);
    top->setSpacing(0);
    top->addWidget(new DragHandle(m_dragArea));
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("More"), m_dragArea);
    title->setObjectName(QStringLiteral("moreSheetTitle"));
    AppTextStyles::apply(*title, TextRole::SectionTitle);
    header->addWidget(title, 1);
    m_close->setFixedSize(36, 36);
    header->addWidget(m_close);
    top->addLayout(header);
    m_dragArea->setCursor(Qt::SizeVerCursor);
    // The drag area has no mouse handling of its own; eventFilter reads its presses and moves.
    m_dragArea->installEventFilter(this);
    connect(m_close, &KtIconButton::clicked, this, &MoreSheet::dismiss);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("moreSheetList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 16);
    rows->setSpacing(0);
    for (const MoreItem &item : ShellDestinations::moreItems()) {
        auto *row = new MoreSheetRow(item, list);
        m_rows << row;
        rows->addWidget(row);
        // The row closes the sheet before it reports the path, so a receiver that navigates finds
        // it already hidden. Emitting after dismiss works because deleteLater leaves the object
        // alive until control returns to the event loop.
        connect(row, &MoreSheetRow::clicked, this, [this, path = item.path] {
            dismiss();
            Q_EMIT itemChosen(path);
        });
    }
    // The stretch takes up spare height, so the rows stay together at the top of a tall panel.
    rows->addStretch(1);
    auto *scroll = new QScrollArea(m_panel);
    scroll->setObjectName(QStringLiteral("moreSheetScroll"));
    // The scroll area takes ownership of the list, which was created without a parent.
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#moreSheetScroll, QWidget#moreSheetList { background: white; }"));

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_dragArea);
    column->addWidget(scroll, 1);

    // No layout manages the sheet, so it learns of the parent's new size only by watching its
    // events.
    overlaid->installEventFilter(this);
    place();
    raise();
    show();
    // Key presses go to the focused widget, so keyPressEvent needs this for the back keys to close
    // the sheet.
    setFocus(Qt::PopupFocusReason);
}

void MoreSheet::setHeightFraction(qreal fraction)
{
    m_fraction = qBound(kMinFraction, fraction, kMaxFraction);
    place();
}

void MoreSheet::dismiss()
{
    // A second trigger can arrive before the deferred deletion runs; the flag keeps dismissed from
    // being emitted twice.
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    Q_EMIT dismissed();
    deleteLater();
}

void MoreSheet::place()
{
    if (QWidget *overlaid = parentWidget())
        setGeometry(overlaid->rect());
    // At a height of 800 and a fraction of 0.5 the panel is 400 high and starts at 400, so it
    // always rests on the bottom edge.
    const int panelHeight = qRound(height() * m_fraction);
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
}

bool MoreSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_dragArea) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            // The drag area lies at the top of the panel, so this is also the distance from the
            // panel's top edge to the pointer.
            m_grabOffset = qRound(press->position().y());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *move = static_cast<QMouseEvent *>(event);
            if (move->buttons() & Qt::LeftButton) {
                // The drag area moves with the panel, so the pointer is taken in global
                // coordinates and mapped to the sheet, which stays put. At a height of 800, a
                // pointer at 320 grabbed 20 below the edge gives a top of 300 and a fraction of
                // 500 / 800 = 0.625.
                const qreal top = mapFromGlobal(move->globalPosition().toPoint()).y() - m_grabOffset;
                if (height() > 0)
                    setHeightFraction((height() - top) / height());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MoreSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(15, 23, 42, 110));
}

void MoreSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
    // Accepted inside the panel too, so that a press no child has taken does not travel on to the
    // widget under the sheet.
    event->accept();
}

void MoreSheet::keyPressEvent(QKeyEvent *event)
{
    // Every back request closes the sheet rather than leaving the page under it.
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || altLeft) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kestrel
