#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace kestrel::test {

// The colour a shown widget paints at `point` (its own coordinates).
inline QColor paintedAt(QWidget &widget, QPoint point)
{
    QCoreApplication::processEvents();
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

inline void saveArtifact(QWidget &widget, const QString &name)
{
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
}

// The shown dialog of that type, or null.
template <typename Dialog>
Dialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace kestrel::test
