/*
 * Initialises SANE once for all living sessions through a shared count, lists the devices SANE
 * finds, and builds the labels users pick scanners by.
 */
#include "Session.h"

#include "Error.h"

#include <QHash>
#include <sane/sane.h>

namespace scan {

namespace {

int& sessionCount()
{
    static int count = 0;
    return count;
}

QString text(SANE_String_Const value)
{
    // SANE may leave a field null; it becomes an empty string.
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QString vendorAndModel(const DeviceInfo& device)
{
    const QString label = (device.vendor + QLatin1Char(' ') + device.model).trimmed();
    // When both vendor and model are blank, the device name is the label.
    return label.isEmpty() ? device.name : label;
}

} // namespace

Session::Session()
{
    // Only the first session initialises SANE; if that throws, the count stays 0, so the next
    // session tries again.
    if (sessionCount() == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD)
            throw Error::fromStatus(QStringLiteral("No se puede iniciar el acceso a los escáneres"),
                                    status);
    }
    ++sessionCount();
}

Session::~Session()
{
    // The last session to go calls sane_exit.
    if (--sessionCount() == 0)
        sane_exit();
}

QList<DeviceInfo> Session::devices() const
{
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for remote devices as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se puede obtener la lista de escáneres"),
                                status);
    QList<DeviceInfo> devices;
    // The list may be null; otherwise it ends with a null entry.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* device = list[i];
        devices.append(
            {text(device->name), text(device->vendor), text(device->model), text(device->type)});
    }
    return devices;
}

QStringList displayNames(const QList<DeviceInfo>& devices)
{
    QHash<QString, int> uses;
    for (const DeviceInfo& device : devices)
        ++uses[vendorAndModel(device)];
    QStringList names;
    for (const DeviceInfo& device : devices) {
        const QString label = vendorAndModel(device);
        // Two entries sharing a label, named test:0 and test:1, show as "label (test:0)" and
        // "label (test:1)"; a label already equal to the device name gets no suffix.
        names.append(uses.value(label) > 1 && label != device.name
                         ? label + QStringLiteral(" (") + device.name + QLatin1Char(')')
                         : label);
    }
    return names;
}

} // namespace scan
