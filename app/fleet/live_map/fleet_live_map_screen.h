#pragma once

#include "app/fleet/live_map/live_map_data.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QGeoPositionInfoSource;
class QLabel;
class QHBoxLayout;
class QStackedLayout;
class QTimer;

namespace kestrel::maps {
class MapView;
}
namespace kestrel::supabase {
class RealtimeChannel;
class RealtimeClient;
} // namespace kestrel::supabase

namespace kestrel {

class KTCard;

// Where the employees on duty are: a tile map with a marker per located employee, a panel (or pill)
// of those without a position, and a strip of cards of everyone on duty. Follows the presence table
// through a realtime channel of the own company's rows, else an 8-second poll; both end with the screen.
class FleetLiveMapScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit FleetLiveMapScreen(QWidget *parent = nullptr);
    ~FleetLiveMapScreen() override;

    // Never fails; a failed load keeps what is shown. Only the newest load started reaches the screen.
    QCoro::Task<> load();

    const LiveMapData &data() const { return m_data; }
    maps::MapView *mapView() const { return m_map; }
    int loadsStarted() const { return m_loadsStarted; }
    bool pollActive() const;
    bool channelJoined() const { return m_channelJoined; }
    bool noGpsPanelShown() const { return m_showNoGpsPanel; }
    QList<KTCard *> stripCards() const;
    QString onDutyText() const;

    // Tests: a shorter poll, and the realtime client the channel rides on (default: the shared one).
    static void setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval);
    static void setRealtimeForTesting(std::function<supabase::RealtimeClient *()> realtime);

private:
    QCoro::Task<> initRealtime();
    void initLocation();
    void startPoll();
    void rebuild();
    void rebuildNoGps();
    void rebuildStrip();
    void placeOverlays();
    void focusOn(const OnDutyMember &member);
    void recentre();
    void showMember(const QString &memberId);
    bool eventFilter(QObject *watched, QEvent *event) override;

    LiveMapData m_data;
    bool m_loaded = false;
    bool m_cameraSet = false;
    bool m_showNoGpsPanel = true;
    bool m_channelJoined = false;
    quint64 m_generation = 0;
    int m_loadsStarted = 0;
    std::optional<GeoPoint> m_myPosition;

    QStackedLayout *m_pages;
    QWidget *m_mapArea;
    maps::MapView *m_map;
    QWidget *m_noGpsPanel;
    QWidget *m_noGpsRows;
    QWidget *m_noGpsPill;
    QWidget *m_recentre;
    QWidget *m_stripContent;
    QHBoxLayout *m_stripLayout;
    QLabel *m_onDuty;
    QLabel *m_vehicles;
    QTimer *m_pollTimer;
    QGeoPositionInfoSource *m_positions = nullptr;
    QPointer<supabase::RealtimeClient> m_realtime;
    QPointer<supabase::RealtimeChannel> m_channel;
};

} // namespace kestrel
