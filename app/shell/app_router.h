#pragma once

#include "app/shell/session_facts.h"

#include <QObject>

#include <vector>

namespace kestrel {

namespace router {
class Route;
class Router;
}

class AuthRefreshNotifier;

// The program's route table: the public pages, the owner shell's areas and the companion shell
// under "/w/", in the order the router tries them.
std::vector<router::Route> appRoutes();

// The one router of the program: opens at the first location of `facts`, runs the session rules
// before every navigation and again whenever `refresh` notifies. `facts` is read afresh each time.
router::Router *createAppRouter(AuthRefreshNotifier &refresh, QObject *parent = nullptr,
                                SessionFacts::Source facts = &SessionFacts::current);

} // namespace kestrel
