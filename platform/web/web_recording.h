// F10 and the key bar's Record in the browser: the suite's own recorder (gif_recorder.h), with
// the window's rules (the picture as shown, 1280 x 960, 25 frames a second on the real clock,
// ten minutes at most), writing with the page's GIF encoder (recording.js); the finished file is
// a download named as the window names its recording.
#pragma once

#include "common/display/gif_recorder.h"
#include "common/screen.h"

namespace voltwise {

class WebRecording {
 public:
  // Starts a recording, or ends the one running; now_s on the page's monotonic clock.
  void toggle(const Screen& screen, double now_s);
  // The picture as shown at now_s: a frame when one is due; the longest recording ends here
  // (true: it ended).
  bool offer(const Screen& screen, double now_s);
  bool recording() const { return recorder_.recording(); }

 private:
  void end(const Screen& screen, const char* how);

  GifRecorder recorder_;
  double start_s_ = 0;
};

}  // namespace voltwise
