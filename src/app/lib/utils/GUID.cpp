/*
 * Joins the time, the device text, a random number and a counter into one string and cuts its
 * SHA-1 digest into dashed groups. The setters replace sources that create() asks on each call,
 * with Qt's clock and generator standing in for empty ones.
 */
#include "app/lib/utils/GUID.h"

#include "platform/device/DeviceServices.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <limits>

namespace app {

double GUID::counter = 0;

namespace {

// A function-local static is built on first use, so a setter called during static initialisation
// finds it ready.
std::function<qint64()>& timeSource() {
    static std::function<qint64()> source;
    return source;
}

std::function<double()>& randomSource() {
    static std::function<double()> source;
    return source;
}

} // namespace

void GUID::setTimeSource(std::function<qint64()> now) {
    timeSource() = std::move(now);
}

void GUID::setRandomSource(std::function<double()> random) {
    randomSource() = std::move(random);
}

QString GUID::create() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const QString capabilities = device ? device->capabilitiesText() : QString();
    const qint64 now = timeSource() ? timeSource()() : QDateTime::currentMSecsSinceEpoch();
    const double random = randomSource() ? randomSource()() : QRandomGenerator::global()->generateDouble();
    const QString text = QString::number(now) + capabilities +
                         QString::number(random * std::numeric_limits<double>::max(), 'g', 17) +
                         QString::number(counter, 'f', 0);
    // With both sources held still, the first text ends in 0 and the next in 1, so the digests
    // differ.
    counter += 1;

    // The digest is taken over the low 8 bits of each character.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()).toUpper();

    // SHA-1 gives 40 digits; 8 + 4 + 4 + 4 + 12 = 32 are used and the last 8 dropped.
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12);
}

} // namespace app
