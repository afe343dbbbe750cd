#pragma once

#include "app/customers/deals/deal.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <utility>

class QBoxLayout;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class DealCardModel;

// The deal pipeline ("/deals"): a column per stage with its count and total, a painted card per
// deal. On a wide window the six columns stand side by side, each scrolling on its own; on a
// narrow one they become sections of one scrolling page. A card opens on click or Enter, moves one
// stage with its arrows or Ctrl+Left / Ctrl+Right (Left and Right alone go to the neighbouring
// column), converts into a quote, project or invoice, and is deleted from its menu or with Delete.
class DealsScreen : public ScreenPage {
    Q_OBJECT
public:
    enum class Conversion { Quote, Project, Invoice };

    // What the screen asks of the backend; DealsService unless a test holds an answer back.
    struct Operations {
        std::function<QCoro::Task<QList<DealStageGroup>>()> load;
        std::function<QCoro::Task<>(QString dealId, QString stage)> moveStage;
        std::function<QCoro::Task<>(QString dealId)> remove;
        // The id of the record made.
        std::function<QCoro::Task<QString>(QString dealId, Conversion kind)> convert;
    };
    static Operations backend();

    // Below this width of content the columns become sections.
    static constexpr int kBoardWidth = 1100;

    explicit DealsScreen(QWidget *parent = nullptr);
    DealsScreen(Operations operations, QWidget *parent);

    bool isLoading() const { return m_loading; }
    bool isBoard() const { return m_board; }
    QList<DealStageGroup> groups() const { return m_groups; }
    QListView *list(DealStage stage) const;
    // "NEGOTIATION (2)" and "R15,000.00" of a column.
    QString headerTitle(DealStage stage) const;
    QString headerTotal(DealStage stage) const;
    bool isConverting(const QString &dealId) const { return m_converting.contains(dealId); }

    QCoro::Task<> load();
    void open(const Deal &deal);
    // One stage back (-1) or on (+1); nothing past either end. `follow` keeps the focus on the
    // card in its new column.
    void moveDeal(const Deal &deal, int direction, bool follow = false);
    void convert(const Deal &deal, Conversion kind);
    void confirmDelete(const Deal &deal);
    // The card's right-click menu, also behind its menu button; the convert button's own menu.
    QMenu *rowMenu(const Deal &deal);
    QMenu *convertMenu(const Deal &deal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Column {
        DealStage stage;
        QWidget *frame = nullptr;
        QBoxLayout *headerTexts = nullptr;
        QLabel *title = nullptr;
        QLabel *total = nullptr;
        QListView *list = nullptr;
        DealCardModel *model = nullptr;
    };

    void buildColumns();
    void apply(QList<DealStageGroup> groups);
    void arrange();
    void fitSectionHeights();
    void refreshCards();
    void revealInSections(const Column &column, const QModelIndex &current);
    const Column *columnOf(const QObject *listOrViewport) const;
    const Deal *dealAt(const Column &column, const QPoint &viewportPos) const;
    void clickCard(const Column &column, const QPoint &viewportPos);
    bool keyOnList(const Column &column, QKeyEvent *key);
    bool focusNeighbour(const Column &from, int direction);
    void followDeal();

    Operations m_operations;
    QList<DealStageGroup> m_groups;
    QSet<QString> m_converting;
    std::array<Column, 6> m_columns;
    bool m_loading = true;
    bool m_board = true;
    // A deal moved from the keyboard, and its new stage: the focus goes with it.
    std::pair<QString, DealStage> m_follow;
    quint64 m_loadGeneration = 0;

    QStackedWidget *m_pages = nullptr;
    QBoxLayout *m_boardRow = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_fab = nullptr;
};

} // namespace kestrel
