#pragma once

#include "app/customers/clients/client.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QScrollArea;
class QStackedWidget;

namespace kestrel {

class ClientTitleBar;

// One client's page ("/clients/:clientId"): details, tags and notes beside the quick actions that
// call, mail, book a meeting, add a note or start a document, deal or project for the client.
class ClientDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientDetailScreen(QString clientId, QWidget *parent = nullptr);

    // The quick actions, by label, in their order.
    static const QStringList kActions;

    bool isLoading() const { return m_loading; }
    const std::optional<Client> &client() const { return m_client; }
    // Runs a quick action by its label.
    void runAction(const QString &label);
    void confirmDelete();
    QCoro::Task<> load();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    QWidget *buildPage(const Client &client);
    QWidget *buildHeader(const Client &client);
    QWidget *buildDetails(const Client &client);
    QWidget *buildActions();
    void arrange();

    void callClient();
    void mailClient();
    void addNote();
    void scheduleMeeting();
    // Runs one step of a quick action; a failure shows "Error: " and its text form.
    void act(std::function<QCoro::Task<>()> body);
    void say(const QString &text);

    QString m_clientId;
    std::optional<Client> m_client;
    bool m_loading = true;
    QStackedWidget *m_pages;
    QScrollArea *m_scroller = nullptr;
    QBoxLayout *m_columns = nullptr;
    QGridLayout *m_actionGrid = nullptr;
};

} // namespace kestrel
