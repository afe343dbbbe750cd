#include "host/command_line.h"
#include "host/engine_host_window.h"
#include "host/window_title.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

#ifdef Q_OS_WIN
#include "host/windows/win32_process.h"
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Console and COM before Qt: Qt's OLE set-up needs a single-threaded apartment. argv is in the ANSI
    // code page, so the arguments come from the wide command line.
    kestrel::win32::ProcessState process = kestrel::win32::prepareProcess();
    auto arguments = kestrel::win32::commandLineArguments();
    const QString executable = QString::fromStdWString(kestrel::win32::modulePath());
#else
    // Read before QApplication, which strips the options it knows from argv.
    auto arguments = kestrel::host::collectCommandLineArguments(argc, argv);
#endif

    QApplication application(argc, argv);
#ifndef Q_OS_WIN
    // The program's own file, not the name it was started by.
    const QString executable = QCoreApplication::applicationFilePath();
#endif

    auto project = kestrel::engine::EngineProject::fromDataDirectory(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    project.entrypointArguments = std::move(arguments);

    kestrel::host::EngineHostWindow window(std::move(project));
    if (!window.open(kestrel::host::chooseWindowTitle(executable))) {
#ifdef Q_OS_WIN
        kestrel::win32::reportStartupFailure(process, window.errorString().toStdString());
#else
        std::fprintf(stderr, "kestrel_desktop: %s\n", qPrintable(window.errorString()));
#endif
        return 1;
    }
    const int code = application.exec();
#ifdef Q_OS_WIN
    kestrel::win32::finishProcess(process);
#endif
    return code;
}
