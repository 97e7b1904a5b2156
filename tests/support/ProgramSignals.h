#pragma once

// Tests that signal the real program wait until it has taken the signals
// over: signalled before that, it would just die.

#include <QFile>
#include <QString>

#include <csignal>

// Signals a process has taken over, caught or blocked for reading, from its
// status file.
inline quint64 HandledSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    quint64 handled = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:") || line.startsWith("SigBlk:"))
            handled |= line.mid(7).trimmed().toULongLong(nullptr, 16);
    return handled;
}

inline constexpr quint64 kClosingSignals = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
