#pragma once

#include "app/customers/clients/client.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace kestrel {

class ClientListModel;
class KtRefreshAction;

// The company's clients ("/clients"): searched in the backend at every keystroke, narrowed by a
// status chip on the loaded list; a row opens the client, right-click or Delete removes it.
class ClientsScreen : public QWidget {
    Q_OBJECT
public:
    // What a search text loads; the screen asks CrmService unless a test puts its own here.
    using Fetch = std::function<QCoro::Task<QList<Client>>(QString text)>;

    explicit ClientsScreen(QWidget *parent = nullptr);
    ClientsScreen(Fetch fetch, QWidget *parent);

    static const QStringList kStatusFilters;

    bool isLoading() const { return m_loading; }
    QString statusFilter() const;
    // The names shown, top to bottom.
    QStringList shownNames() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupHeader();
    void setupSearch();
    void setupChips();
    void setupBody();
    void setupKeys();

    QCoro::Task<> load();
    void applyLoaded(QList<Client> clients);
    void chooseStatus(const QString &status);
    void updateBody();
    void openRow(int row, const QString &suffix = {});
    void showRowMenu(const QPoint &position);
    void confirmDelete(int row);

    Fetch m_fetch;
    ClientListModel *m_model;
    QLineEdit *m_search = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    KtRefreshAction *m_refresh = nullptr;
    bool m_loading = true;
    // Counts loads, so an answer to an older text that arrives late is dropped.
    quint64 m_loadGeneration = 0;
};

} // namespace kestrel
