#include "host/command_line.h"
#include "host/engine_host_window.h"
#include "host/window_title.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Read before QApplication, which strips the options it knows from argv.
    auto arguments = kestrel::host::collectCommandLineArguments(argc, argv);

    // The title follows the name the program was started by (a link named for the companion counts);
    // data/ sits beside the real executable.
    const QString startedAs = argc > 0 && argv[0] && *argv[0] ? QString::fromLocal8Bit(argv[0]) : QString();

    QApplication application(argc, argv);
    const QString executable = startedAs.isEmpty() ? QCoreApplication::applicationFilePath() : startedAs;

    auto project = kestrel::engine::EngineProject::fromDataDirectory(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    project.entrypointArguments = std::move(arguments);

    kestrel::host::EngineHostWindow window(std::move(project));
    if (!window.open(kestrel::host::chooseWindowTitle(executable))) {
        std::fprintf(stderr, "kestrel_desktop: %s\n", qPrintable(window.errorString()));
        return 1;
    }
    window.show();
    return application.exec();
}
