/*
 * Keeps a list of frames and, on a change of frame, edits the sprite's child list to match. Jumps,
 * single steps and playback all end in showFrame, which takes out the objects the new frame lacks
 * before it places the new frame's own. The goto methods set the playing flag first, so listeners
 * that run during the change already see it.
 */
#include "platform/display/Clip.h"

#include <algorithm>

namespace platform {

void Clip::addFrame(std::vector<DisplayObjectPtr> objects) {
    // Nulls must go before the frame is stored, because showFrame dereferences its entries
    // unchecked.
    std::erase(objects, nullptr);
    _frames.push_back(std::move(objects));
    if (_frames.size() == 1) showFrame(1);
}

void Clip::addFrame(DisplayObjectPtr object) {
    std::vector<DisplayObjectPtr> objects;
    if (object) objects.push_back(std::move(object));
    addFrame(std::move(objects));
}

void Clip::gotoAndStop(int frame) {
    _playing = false;
    // With no frames the upper bound would be 0, below the lower bound 1, which std::clamp does
    // not allow.
    if (!_frames.empty()) showFrame(std::clamp(frame, 1, totalFrames()));
}

void Clip::gotoAndPlay(int frame) {
    _playing = true;
    if (!_frames.empty()) showFrame(std::clamp(frame, 1, totalFrames()));
}

void Clip::nextFrame() {
    _playing = false;
    if (_current < totalFrames()) showFrame(_current + 1);
}

void Clip::prevFrame() {
    _playing = false;
    if (_current > 1) showFrame(_current - 1);
}

void Clip::advanceFrame() {
    if (!_playing || totalFrames() < 2) return;
    // With 3 frames, 1 % 3 + 1 gives 2 and 3 % 3 + 1 wraps to 1.
    showFrame(_current % totalFrames() + 1);
}

void Clip::showFrame(int frame) {
    const int previous = _current;
    _current = frame;
    const auto& shown = _frames[static_cast<std::size_t>(frame - 1)];
    if (previous > 0 && previous != frame) {
        // Copied: listeners of "removed" may change the timeline.
        const auto leaving = _frames[static_cast<std::size_t>(previous - 1)];
        for (const auto& object : leaving)
            if (object->parent() == this && std::find(shown.begin(), shown.end(), object) == shown.end())
                removeChild(object.get());
    }
    const auto arriving = shown;
    // Index 0 is the bottom, so filling from there pushes children added by code above the frame's
    // objects.
    for (int i = 0; i < static_cast<int>(arriving.size()); ++i) {
        const auto& object = arriving[static_cast<std::size_t>(i)];
        if (object->parent() == this)
            setChildIndex(object.get(), std::min(i, numChildren() - 1));
        else
            addChildAt(object, std::min(i, numChildren()));
    }
}

} // namespace platform
