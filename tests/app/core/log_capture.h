/*
 * Swaps Qt's process-wide message handler for its own while an object lives, and puts the earlier
 * one back at the end. Because a handler is a plain function, it finds the capture through a
 * static pointer, so one capture can be active at a time.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstring>

namespace kestrel::test {

// Keeps what is logged under one category while it lives; everything else goes on to the handler
// that was installed before.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(const char *category)
        : m_category(category)
    {
        // Set before the handler is installed, so the first message that reaches it already finds
        // its capture.
        s_active = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QList<Line> &lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_active && context.category && std::strcmp(context.category, s_active->m_category) == 0) {
            s_active->m_lines.append({type, text});
            return;
        }
        if (s_active && s_active->m_previous)
            s_active->m_previous(type, context, text);
    }

    static inline LogCapture *s_active = nullptr;
    // Only the pointer is kept, so the string must outlive the capture.
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};

} // namespace kestrel::test
