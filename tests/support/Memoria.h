#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

// Peak resident memory of this process so far, in bytes (0 where the system does not tell).
inline qint64 picMemoria()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linia : f.readAll().split('\n'))
        if (linia.startsWith("VmHWM:"))
            return linia.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
