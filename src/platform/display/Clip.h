#pragma once

#include "platform/display/Sprite.h"

#include <vector>

namespace platform {

// A sprite with a timeline: each frame is a list of display objects that are
// its children while that frame shows (an object may appear in several
// frames and then stays through the change). Children added by code stay on
// top of the frame's objects. Frames count from 1.
//
// A clip plays from its creation: while playing it advances one frame on
// every stage frame, going round from the last frame to the first. A stop
// leaves it on its current frame.
class Clip : public Sprite {
public:
    Clip() = default;

    // Appends a frame; the first frame added is shown at once.
    void addFrame(std::vector<DisplayObjectPtr> objects);
    void addFrame(DisplayObjectPtr object);

    int totalFrames() const { return static_cast<int>(_frames.size()); }
    // 1-based; 0 while the clip has no frames.
    int currentFrame() const { return _current; }
    bool isPlaying() const { return _playing; }

    void play() { _playing = true; }
    void stop() { _playing = false; }
    // Frame numbers are clamped to 1..totalFrames.
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    // One frame on (stays on the last) or back (stays on the first), and stop.
    void nextFrame();
    void prevFrame();

    void advanceFrame() override;
    bool animates() const override { return _playing && totalFrames() >= 2; }

private:
    void showFrame(int frame);

    std::vector<std::vector<DisplayObjectPtr>> _frames;
    int _current = 0;
    bool _playing = true;
};

} // namespace platform
