#include "app/data/SaveData.h"

#include "app/lib/data/RawBitmapData.h"
#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfObjectReader.h"
#include "platform/codec/IncrementalDeflate.h"

#include <QDebug>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace app {

using platform::AmfValue;
using platform::Result;

namespace {

// Level 1: the file is written after every stroke, and a mask is mostly long
// runs that the fastest level packs nearly as well as the default one.
constexpr int kCompressionLevel = Z_BEST_SPEED;

// The mask makes most of a file, and a stroke changes a few of its rows: the
// file is deflated in bands of which only those that changed since the last
// save are deflated again (spread over the cores), the others kept as they
// were. One for the process; the settings are saved on one thread, but a lock
// costs nothing beside the deflate.
Result<QByteArray> compress(QByteArrayView content) {
    static std::mutex lock;
    static platform::IncrementalDeflate deflate(kCompressionLevel);
    const std::scoped_lock locked(lock);
    return deflate.compress(content);
}

// Inflates one whole zlib stream into at most `limit` bytes; growing the
// output as it comes keeps a small bomb from taking more than the limit.
Result<QByteArray> inflateAtMost(QByteArrayView stream, qsizetype limit) {
    const auto fail = [](const QString& reason) {
        return Result<QByteArray>::failure(QStringLiteral("zlib: ") + reason);
    };
    if (stream.size() > std::numeric_limits<uInt>::max()) return fail(QStringLiteral("stream too long"));

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail(QStringLiteral("cannot start inflating"));
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());

    QByteArray content;
    for (;;) {
        if (z.avail_out == 0) {
            // One byte beyond the limit tells a stream of exactly `limit` bytes
            // from a longer one.
            const qsizetype produced = content.size();
            if (produced > limit) return fail(QStringLiteral("inflates to more than %1 bytes").arg(limit));
            content.resize(std::min(limit + 1, std::max<qsizetype>(produced * 2, 64 * 1024)));
            z.next_out = reinterpret_cast<Bytef*>(content.data() + produced);
            z.avail_out = static_cast<uInt>(content.size() - produced);
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK || (status == Z_BUF_ERROR && z.avail_out == 0)) continue;
        if (status == Z_BUF_ERROR)
            return fail(QStringLiteral("the stream ends early, after %1 bytes").arg(stream.size()));
        if (status == Z_NEED_DICT) return fail(QStringLiteral("the stream needs a preset dictionary"));
        if (status == Z_MEM_ERROR) return fail(QStringLiteral("out of memory"));
        return fail(QStringLiteral("corrupt stream at byte %1 (%2)")
                        .arg(stream.size() - z.avail_in)
                        .arg(QString::fromLatin1(z.msg ? z.msg : "no detail")));
    }
    if (z.avail_in != 0)
        return fail(QStringLiteral("trailing bytes after the end of the stream: %1").arg(z.avail_in));
    content.truncate(static_cast<qsizetype>(z.total_out));
    return content;
}

} // namespace

qsizetype SaveData::maxFileSize() {
    return static_cast<qsizetype>(platform::BandedDeflate::bound(kMaxContentSize));
}

void SaveData::registerClassAliases(platform::AmfClassRegistry& classes) {
    // A file written elsewhere may hold classes of its own inside a session
    // (another runtime's file reference); the records check every class they
    // read, and a session that is not ours is skipped.
    classes.setKeepsUnknownClassesOnRead(true);
    classes.registerClassAlias(CLASS_NAME);
    classes.registerClassAlias(SessionData::CLASS_NAME);
    classes.registerClassAlias(SessionData::FILE_CLASS_NAME);
    classes.registerClassAlias(RawBitmapData::CLASS_NAME);
}

AmfValue SaveData::toAmf() const {
    platform::AmfArray sessions;
    sessions.reserve(static_cast<std::size_t>(sessionList.size()));
    for (const SessionData& session : sessionList)
        sessions.push_back(session.toAmf());
    platform::AmfObject object(CLASS_NAME);
    object.set(QStringLiteral("reviewPrompt"), AmfValue::integer(reviewPrompt));
    object.set(QStringLiteral("welcomeCount"), AmfValue::integer(welcomeCount));
    object.set(QStringLiteral("sessionList"), AmfValue::array(std::move(sessions)));
    return AmfValue::object(std::move(object));
}

Result<SaveData> SaveData::fromAmf(const AmfValue& value) {
    auto reader = platform::AmfObjectReader::open(value, CLASS_NAME);
    if (!reader) return Result<SaveData>::failure(reader.error());
    SaveData data;
    reader->readInt32TowardZero(u"reviewPrompt", data.reviewPrompt);
    reader->readInt32TowardZero(u"welcomeCount", data.welcomeCount);
    if (!reader->ok()) return Result<SaveData>::failure(reader->error());
    data.sessionList = readableSessions(*value.asObject());
    return data;
}

QList<SessionData> SaveData::readableSessions(const platform::AmfObject& record) {
    // The counters are what a load needs: a session that cannot be read
    // costs only itself.
    const auto skip = [](const QString& reason) {
        qWarning().noquote() << "[Settings] Session skipped: " + reason;
    };
    QList<SessionData> sessions;
    const AmfValue* list = record.member(u"sessionList");
    if (!list) return sessions;
    const platform::AmfArray* elements = list->asArray();
    if (!elements) {
        skip(QStringLiteral("saveData.sessionList is not an array"));
        return sessions;
    }
    for (std::size_t i = 0; i < elements->size(); ++i) {
        auto session = SessionData::fromAmf((*elements)[i]);
        if (session)
            sessions.append(std::move(session).value());
        else
            skip(QStringLiteral("saveData.sessionList[%1]: %2").arg(i).arg(session.error()));
    }
    return sessions;
}

Result<QByteArray> SaveData::toFileContents(const platform::AmfClassRegistry& classes) const {
    const auto content = platform::AmfEncoder::encode(toAmf(), classes);
    if (!content) return content;
    // Never write a file that the next load would refuse.
    if (content->size() > kMaxContentSize)
        return Result<QByteArray>::failure(
            QStringLiteral("the settings take %1 bytes, more than the %2 a file may hold")
                .arg(content->size())
                .arg(kMaxContentSize));
    return compress(*content);
}

Result<SaveData> SaveData::fromFileContents(QByteArrayView contents,
                                            const platform::AmfClassRegistry& classes) {
    const auto content = inflateAtMost(contents, kMaxContentSize);
    if (!content) return Result<SaveData>::failure(content.error());
    const auto value = platform::AmfDecoder::decode(*content, classes);
    if (!value) return Result<SaveData>::failure(value.error());
    return fromAmf(*value);
}

} // namespace app
