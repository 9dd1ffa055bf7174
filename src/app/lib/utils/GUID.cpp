#include "app/lib/utils/GUID.h"

#include "platform/device/DeviceServices.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <limits>

namespace app {

double GUID::counter = 0;

QString GUID::create() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const QString capabilities = device ? device->capabilitiesText() : QString();
    const QString text =
        QString::number(QDateTime::currentMSecsSinceEpoch()) + capabilities +
        QString::number(QRandomGenerator::global()->generateDouble() * std::numeric_limits<double>::max(),
                        'g', 17) +
        QString::number(counter, 'f', 0);
    counter += 1;

    // The digest is taken over the low 8 bits of each character.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()).toUpper();

    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12);
}

} // namespace app
