// What a recording is written with, below the recorder's rules (gif_recorder.h): giflib into a
// file in the programs (gif_file_writer.cpp), the page's own GIF encoder in the browser. The
// recorder says what goes into the file; a writer only puts it into GIF's form.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/palette.h"
#include "common/result.h"

namespace voltwise {

class GifWriter {
 public:
  GifWriter() = default;
  virtual ~GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Starts the file `path`: width x height pixels, the colour table (a power of two entries),
  // looping for ever. The error line names the file.
  virtual Result<void> open(const std::string& path, int width, int height,
                            std::span<const Rgb> colours) = 0;
  // A frame of w x h pixels at (x, y), shown for delay_cs hundredths of a second and left in
  // place; pixels of colour `transparent` (none: -1) leave what is under them. Its h lines of w
  // colour numbers follow. False once writing has failed.
  virtual bool begin_frame(int x, int y, int w, int h, int delay_cs, int transparent) = 0;
  virtual bool put_line(const std::uint8_t* line, int w) = 0;
  // Ends the file and puts it in place; the error line names it (a write that failed on the
  // way). Nothing is left behind on failure.
  virtual Result<void> finish() = 0;
  // Ends the file and removes what was written.
  virtual void abandon() = 0;
  virtual const std::string& path() const = 0;
};

// The writer this build's recordings use (giflib's, or the browser's).
std::unique_ptr<GifWriter> default_gif_writer();

}  // namespace voltwise
