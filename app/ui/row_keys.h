#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestrel {

// The keyboard of a list of row widgets: arrow keys move between rows, Enter opens the focused row
// and Delete asks to delete it, as a click and a right-click do.
class RowKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(QWidget *row, std::function<void()> open, std::function<void()> remove);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QPointer<QWidget> widget;
        std::function<void()> open;
        std::function<void()> remove;
    };
    QList<Row> m_rows;
};

} // namespace kestrel
