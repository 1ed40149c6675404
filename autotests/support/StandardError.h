#pragma once
// What a piece of the test writes to this process's standard error stream.
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <unistd.h>

inline QString standardErrorOf(const std::function<void()> &run)
{
    QTemporaryFile file;
    if (!file.open()) return QStringLiteral("(no file to catch the standard error stream)");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

// What a piece of the test writes to the console: the standard output and
// error streams together, in the order written.
inline QString consoleOutputOf(const std::function<void()> &run)
{
    QTemporaryFile file;
    if (!file.open()) return QStringLiteral("(no file to catch the console)");
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    run();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}
