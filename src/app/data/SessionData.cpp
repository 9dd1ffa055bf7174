/*
 * Converts one editing session to and from an AMF object, with the photo's path held in a nested
 * file record and the mask in a record of its own. Both directions spell the member names as
 * literals, so a name changed on one side only no longer matches what the other stores. Reading
 * yields a whole session or a failure, which SaveData answers by leaving that session out.
 */
#include "app/data/SessionData.h"

#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfObjectReader.h"

namespace app {

using platform::AmfValue;
using platform::Result;

namespace {

// A file as the runtime stores a reference to one: its native path.
struct FileReference {
    QString nativePath;

    AmfValue toAmf() const {
        platform::AmfObject object(SessionData::FILE_CLASS_NAME);
        object.set(QStringLiteral("nativePath"), AmfValue::string(nativePath));
        return AmfValue::object(std::move(object));
    }

    static Result<FileReference> fromAmf(const AmfValue& value) {
        auto reader = platform::AmfObjectReader::open(value, SessionData::FILE_CLASS_NAME);
        if (!reader) return Result<FileReference>::failure(reader.error());
        FileReference file;
        reader->readString(u"nativePath", file.nativePath);
        if (!reader->ok()) return Result<FileReference>::failure(reader->error());
        return file;
    }
};

} // namespace

AmfValue SessionData::toAmf() const {
    platform::AmfObject object(CLASS_NAME);
    // Null means no photo and is stored as AMF null; an empty but non-null name still gets a file
    // record.
    object.set(QStringLiteral("imageFile"),
               imageFile.isNull() ? AmfValue::null() : FileReference{imageFile}.toAmf());
    object.set(QStringLiteral("rawMask"), rawMask ? rawMask->toAmf() : AmfValue::null());
    object.set(QStringLiteral("blur"), AmfValue::number(blur));
    object.set(QStringLiteral("color"), AmfValue::number(color));
    object.set(QStringLiteral("contrast"), AmfValue::number(contrast));
    object.set(QStringLiteral("filter"), filter.isNull() ? AmfValue::null() : AmfValue::string(filter));
    object.set(QStringLiteral("hardness"), AmfValue::number(hardness));
    object.set(QStringLiteral("tint"), AmfValue::number(tint));
    return AmfValue::object(std::move(object));
}

Result<SessionData> SessionData::fromAmf(const AmfValue& value) {
    auto reader = platform::AmfObjectReader::open(value, CLASS_NAME);
    if (!reader) return Result<SessionData>::failure(reader.error());
    SessionData session;
    std::optional<FileReference> file;
    reader->readOptionalRecord(u"imageFile", file);
    reader->readOptionalRecord(u"rawMask", session.rawMask);
    reader->readNumber(u"blur", session.blur);
    reader->readNumber(u"color", session.color);
    reader->readNumber(u"contrast", session.contrast);
    reader->readString(u"filter", session.filter);
    reader->readNumber(u"hardness", session.hardness);
    reader->readNumber(u"tint", session.tint);
    // The reads above are not checked one by one: the reader is asked once after the last, and a
    // half-filled session is dropped on error.
    if (!reader->ok()) return Result<SessionData>::failure(reader->error());
    // Without a file record imageFile keeps its default, so a null stored by toAmf brings back no
    // path.
    if (file) session.imageFile = file->nativePath;
    return session;
}

} // namespace app
