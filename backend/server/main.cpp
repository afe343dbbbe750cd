#include "backend/server/backend_server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QString error;
    const auto options = kestrel::backend::ServerOptions::parse(application.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "kestrel_backend: %s\n", qPrintable(error));
        return 2;
    }
    kestrel::backend::BackendServer server(*options);
    const quint16 port = server.listen(&error);
    if (port == 0) {
        std::fprintf(stderr, "kestrel_backend: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "kestrel_backend: listening on %s:%u\n", qPrintable(options->host.toString()), port);
    return application.exec();
}
