#include "common/display/png_shot.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

#include "common/display/output_file.h"
#include "common/display/packed_palette.h"
#include "common/display/picture_scaling.h"
#include "common/handle.h"
#include "common/palette.h"

namespace voltwise {

namespace {

// Where libpng's writer reports to: its error text is kept for the one line the caller gives
// (libpng prints nothing of its own), and a failed write of the file stops it.
struct WriteTarget {
  OutputFile* file = nullptr;
  std::string error;
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  auto* target = static_cast<WriteTarget*>(png_get_error_ptr(png));
  if (target->error.empty()) target->error = message ? message : "libpng failed";
  png_longjmp(png, 1);
}
void png_warned(png_structp, png_const_charp) {}

void png_write_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  if (!target->file->write(data, size)) png_error(png, "write failed");
}
void png_flush_bytes(png_structp) {}

// Writes the PNG to a scratch file beside `path` that takes its name only when it is complete,
// so a failed write (a full disk, a folder in the way) never leaves anything behind.
template <typename Fill>
Result<void> write_png(const std::string& path, Fill fill) {
  OutputFile out;
  if (auto opened = out.open(path, "the picture"); !opened) return opened;
  WriteTarget target{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Made before the jump point: a longjmp back to it leaves the guard in place.
  const ScopeGuard destroy([&] { png_destroy_write_struct(&png, &info); });
  if (!png || !info) {
    out.abandon();
    return fail(path + ": cannot write the picture: out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    auto e = out.write_error();
    out.abandon();
    return fail(e ? *e : path + ": writing the picture failed: " + target.error);
  }
  png_set_write_fn(png, &target, png_write_bytes, png_flush_bytes);
  // The suite's pictures are long runs of a few flat colours: the fastest level writes them in a
  // fraction of the default's time, and its larger file is still small enough for a shot of
  // every page of a test run (figures in bench/README.md).
  png_set_compression_level(png, 1);
  fill(png, info);
  png_write_end(png, nullptr);
  return out.commit();
}

}  // namespace

Result<void> write_png_shot(const Screen& screen, const std::string& path) {
  return write_png(path, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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

Result<void> write_png_scaled(const Screen& screen, int w, int h, const std::string& path) {
  // Red, green and blue in the low bytes, as write_png_rgb takes them.
  const auto colours = packed_palette(screen.background(), kArgbLayout);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  scale_picture(screen.pixels().data(), colours, pixels.data(), w, w, h);
  return write_png_rgb(pixels.data(), w, h, path);
}

Result<void> write_png_rgb(const std::uint32_t* pixels, int w, int h, const std::string& path) {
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
        row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p[x] >> 16);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p[x] >> 8);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p[x]);
      }
      png_write_row(png, row.data());
    }
  });
}

Result<ShotPixels> read_png_shot(const std::string& path) {
  const UniqueFile f(std::fopen(path.c_str(), "rb"));
  if (!f) return fail(path + ": cannot open");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const ScopeGuard destroy([&] { png_destroy_read_struct(&png, &info, nullptr); });
  if (!png || !info) return fail(path + ": out of memory");
  ShotPixels out;
  if (setjmp(png_jmpbuf(png))) return fail(path + ": not a readable PNG");
  png_init_io(png, f.get());
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
    return fail(path + ": not an 8-bit palette PNG");
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, &out.pixels[static_cast<std::size_t>(y * out.width)], nullptr);
  return out;
}

}  // namespace voltwise
