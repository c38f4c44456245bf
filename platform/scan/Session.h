#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace scan {

// One scanner as SANE lists it.
struct DeviceInfo
{
    QString name; // what Device opens, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
};

// The SANE library, initialised while at least one Session lives (SANE allows
// one initialisation per process; sessions share it). Create and destroy
// sessions on the GUI thread only.
class Session
{
public:
    // Throws Error when SANE cannot be initialised.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The scanners SANE finds now, in SANE's order. Throws Error.
    QList<DeviceInfo> devices() const;
};

// What a user picks a scanner by: vendor and model, with the device name added
// to every entry whose vendor and model another entry shares.
QStringList displayNames(const QList<DeviceInfo>& devices);

} // namespace scan
