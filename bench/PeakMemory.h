#pragma once

#include <QFile>

// The most resident memory the process holds during some work: the kernel's
// high-water mark (VmHWM), set back to the present size (VmRSS) before it.
namespace PeakMemory {

inline double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a measure: the high-water mark falls back to the present size.
// Returns that size in MB.
inline double start()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusMb("VmRSS:");
}

// How far the process grew above `startMb` since start().
inline double grownMb(double startMb)
{
    return statusMb("VmHWM:") - startMb;
}

} // namespace PeakMemory
