/*
 * Writes pictures as PNG through libpng and reads palette ones back. Both writers pass a fill
 * function to write_png, which owns the file, the libpng structs and the error path, while the
 * fill sets the header and sends the rows. A libpng failure jumps back to the setjmp point, where
 * the structs are freed and a message is returned. write_png_shot stores palette indices, the form
 * read_png_shot accepts; write_png_rgb stores three bytes a pixel.
 */
#include "common/png_shot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/palette.h"

namespace voltwise {

namespace {
// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

namespace {
// Writes the PNG to a side file first, so a failed write never leaves half a picture.
template <typename Fill>
std::optional<std::string> write_png(const std::string& path, Fill fill) {
  // The side file stands in the target's own folder, so the rename stays within one file system.
  const std::string tmp = path + ".part";
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
  if (!f) return path + ": cannot write the picture";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return path + ": out of memory";
  }
  // setjmp returns 0 on the way in and non-zero when libpng reports an error from a later call,
  // those in fill included. The side file is closed before it is removed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    f.reset();
    std::remove(tmp.c_str());
    return path + ": writing the picture failed";
  }
  png_init_io(png, f.get());
  fill(png, info);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes may still wait in the stdio buffer; a write error here has to stop the rename, or a
  // short file would replace the picture.
  if (std::fflush(f.get()) != 0) return path + ": writing the picture failed";
  f.reset();
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return path + ": cannot write the picture";
  return std::nullopt;
}
}  // namespace

std::optional<std::string> write_png_shot(const Screen& screen, const std::string& path) {
  return write_png(path, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The shown colours depend on the screen's background, so the palette is worked out for each
    // picture.
    const auto pal = displayed_palette(screen.background());
    png_color colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = {pal[i].r, pal[i].g, pal[i].b};
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
      png_bytep row =
          const_cast<png_bytep>(&screen.pixels()[static_cast<std::size_t>(y * kScreenWidth)]);
      png_write_row(png, row);
    }
  });
}

std::optional<std::string> write_png_rgb(const std::uint32_t* pixels, int w, int h,
                                         const std::string& path) {
  // Made out here: libpng leaves the writer by longjmp on a failure.
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  return write_png(path, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(y) * w;
      for (int x = 0; x < w; ++x) {
        // A pixel of 0x00FF8040 gives the bytes FF, 80 and 40; its top byte is not stored.
        row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p[x] >> 16);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p[x] >> 8);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p[x]);
      }
      png_write_row(png, row.data());
    }
  });
}

// `error` is set on each path that returns nullopt and left alone on success.
std::optional<ShotPixels> read_png_shot(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = path + ": cannot open";
    return std::nullopt;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": out of memory";
    return std::nullopt;
  }
  ShotPixels out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not a readable PNG";
    return std::nullopt;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // A palette image at 8 bits has one byte a pixel, which the buffer size and the row reads below
  // depend on; other forms are refused, not converted.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not an 8-bit palette PNG";
    return std::nullopt;
  }
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int y = 0; y < out.height; ++y) png_read_row(png, &out.pixels[static_cast<std::size_t>(y * out.width)], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

}  // namespace voltwise
