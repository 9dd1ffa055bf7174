/*
 * Answers device requests from scripted queues and records what was asked. A request is recorded
 * first; then a scripted answer, if there is one, is taken off its queue and passed to deliver(),
 * otherwise the callback is parked until the matching finish call takes the oldest one. Both
 * routes end in deliver(), which runs the answer on the spot or hands it to the scheduler. Links
 * and gallery indexing skip this path and return their status directly.
 */
#include "platform/device/FakeDeviceServices.h"

#include "platform/device/ImageDecoder.h"

namespace platform {

void FakeDeviceServices::deliver(std::function<void()> answer) {
    if (!_scheduler) {
        answer();
        return;
    }
    // The timer can outlive this object. _alive is destroyed with it, so the weak pointer then
    // fails to lock and the answer is dropped instead of reaching a callback whose owner may be
    // gone.
    _scheduler->setTimeout(
        [alive = std::weak_ptr<bool>(_alive), answer = std::move(answer)] {
            if (alive.lock()) answer();
        },
        0);
}

Status FakeDeviceServices::nextStatus(std::deque<Status>& scripted) {
    if (scripted.empty()) return {};
    Status status = scripted.front();
    scripted.pop_front();
    return status;
}

QString FakeDeviceServices::folder(DeviceFolder which) const {
    const auto it = answers.folders.find(which);
    return it == answers.folders.end() ? QString() : it->second;
}

Status FakeDeviceServices::openLink(const QUrl& link) {
    // A refused link is recorded apart and fails here, so openLinkAnswer applies only to links
    // that pass.
    if (!isOpenableLink(link)) {
        _calls.refusedLinks.push_back(link);
        return Status::failure(QStringLiteral("Refused to open the link \"%1\"").arg(link.toString()));
    }
    _calls.openedLinks.push_back(link);
    return answers.openLinkAnswer;
}

void FakeDeviceServices::captureStill(PhotoCallback done) {
    ++_calls.captures;
    // An empty queue means wait, while a queued nullopt is a real answer: the callback runs at
    // once or by timer, with no picture.
    if (answers.captures.empty()) {
        _captures.push_back(std::move(done));
        return;
    }
    std::optional<MediaPromise> picture = std::move(answers.captures.front());
    // Popped before delivery because, without a scheduler, the callback runs inside deliver() and
    // may request another capture, which must see the next answer.
    answers.captures.pop_front();
    deliver([done = std::move(done), picture = std::move(picture)] { done(picture); });
}

void FakeDeviceServices::pickPhotoFrom(const QString& folder, PhotoCallback done) {
    ++_calls.picks;
    _calls.pickFolders.push_back(folder);
    // A handed-over picture wins over the script; answers.picks is left untouched for a later
    // pick.
    if (auto handedOver = takeHandedOverPick()) {
        deliver([done = std::move(done), picture = std::move(handedOver)] { done(picture); });
        return;
    }
    if (answers.picks.empty()) {
        _picks.push_back(std::move(done));
        return;
    }
    std::optional<MediaPromise> picture = std::move(answers.picks.front());
    answers.picks.pop_front();
    deliver([done = std::move(done), picture = std::move(picture)] { done(picture); });
}

void FakeDeviceServices::decode(MediaPromise picture, int minShorterSide, DecodeCallback done) {
    _calls.decodes.push_back(picture);
    _calls.decodeShorterSides.push_back(minShorterSide);
    if (!answers.decodes.empty()) {
        DecodeResult result = std::move(answers.decodes.front());
        answers.decodes.pop_front();
        deliver([done = std::move(done), result = std::move(result)] { done(result); });
    } else if (answers.decodeFiles) {
        // The decoding itself runs here, during the request, even with a scheduler; only its
        // result waits for the timer.
        deliver([done = std::move(done),
                 result = ImageDecoder::decode(picture, kMaxDecodePixels, minShorterSide)] { done(result); });
    } else {
        _decodes.push_back(std::move(done));
    }
}

bool FakeDeviceServices::finishCapture(std::optional<MediaPromise> picture) {
    if (_captures.empty()) return false;
    PhotoCallback done = std::move(_captures.front());
    // Removed before delivery, so a callback that asks again joins the back of the queue and this
    // one cannot be finished twice.
    _captures.pop_front();
    deliver([done = std::move(done), picture = std::move(picture)] { done(picture); });
    return true;
}

bool FakeDeviceServices::finishPick(std::optional<MediaPromise> picture) {
    if (_picks.empty()) return false;
    PhotoCallback done = std::move(_picks.front());
    _picks.pop_front();
    deliver([done = std::move(done), picture = std::move(picture)] { done(picture); });
    return true;
}

void FakeDeviceServices::chooseFileToWrite(FileToWrite request, PathCallback done) {
    _calls.filesToWrite.push_back(std::move(request));
    if (answers.filesToWrite.empty()) {
        _filesToWrite.push_back(std::move(done));
        return;
    }
    std::optional<QString> path = std::move(answers.filesToWrite.front());
    answers.filesToWrite.pop_front();
    deliver([done = std::move(done), path = std::move(path)] { done(path); });
}

bool FakeDeviceServices::finishFileToWrite(std::optional<QString> path) {
    if (_filesToWrite.empty()) return false;
    PathCallback done = std::move(_filesToWrite.front());
    _filesToWrite.pop_front();
    deliver([done = std::move(done), path = std::move(path)] { done(path); });
    return true;
}

bool FakeDeviceServices::finishDecode(DecodeResult result) {
    if (_decodes.empty()) return false;
    DecodeCallback done = std::move(_decodes.front());
    _decodes.pop_front();
    deliver([done = std::move(done), result = std::move(result)] { done(result); });
    return true;
}

void FakeDeviceServices::runInBackground(std::function<void()> work, std::function<void()> done) {
    // The work has ended before `done` is delivered, so `done` can rely on its results. With a
    // scheduler, destroying this object still cancels `done`, but not the work.
    work();
    deliver(std::move(done));
}

void FakeDeviceServices::addToCameraRoll(BitmapPtr bitmap, StatusCallback done) {
    _calls.cameraRoll.push_back(std::move(bitmap));
    // The status is taken while the request is made, not when the timer fires, so scripted
    // statuses match requests in call order.
    deliver([done = std::move(done), status = nextStatus(answers.cameraRollAnswers)] { done(status); });
}

void FakeDeviceServices::exportToSavedPhotos(BitmapPtr bitmap, int jpegQuality, StatusCallback done) {
    _calls.exports.emplace_back(std::move(bitmap), jpegQuality);
    deliver([done = std::move(done), status = nextStatus(answers.exportAnswers)] { done(status); });
}

Status FakeDeviceServices::requestGalleryIndex(const QString& file) {
    _calls.galleryIndexed.push_back(file);
    // Not consumed, unlike the queued statuses: the same answer returns until the test changes it.
    return answers.galleryIndexAnswer;
}

} // namespace platform
