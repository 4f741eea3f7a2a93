#pragma once
// Raster picture files of the print program (BMP, GIF, PCX, ICO): the
// picture object, how a file's kind is recognised, and the decoded pixels
// that a paint device draws. No GUI dependency.
//
// A picture reads its header and palette when it is made and decodes its
// pixels from the file each time it is drawn; nothing of the pixels stays
// in memory between draws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace prentis {

enum class PictureKind { Unknown = 0, Pcx = 1, Ico = 2, Gif = 3, Bmp = 4 };

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Decoded pixels: rows top-down, each pixel 0xAARRGGBB (always opaque).
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  // Three bytes a pixel, red, green, blue, rows top-down without padding
  // (what a PDF image takes).
  std::vector<std::uint8_t> rgb_bytes() const;
};

// Where a picture is drawn on its device, in device pixels.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// What a device offers to draw a picture: the screen, printer and PDF
// devices each stretch the image into the rectangle their own way.
class PictureDevice {
 public:
  virtual ~PictureDevice() = default;
  virtual void draw_image(const PictureRect& destination, const ArgbImage& image) = 0;
};

// Draw flags: realise the palette (meaningless on true-colour devices, kept
// for the callers that pass it), and draw.
inline constexpr int kPictureRealizePalette = 1;
inline constexpr int kPictureDraw = 2;

// Bounds on what any reader accepts, whatever a header claims.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 26;
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{256} << 20;

class Picture {
 public:
  virtual ~Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  PictureKind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }
  // The header was read. A reader made for a file that does not exist is
  // not loaded and draws nothing.
  bool loaded() const { return loaded_; }
  // Why the header or the pixels could not be read; empty when they could.
  const std::string& error() const { return error_; }

  int planes() const { return planes_; }
  int bits_per_pixel() const { return bits_per_pixel_; }  // per plane
  int colours() const { return colours_; }                // palette entries; 0: direct colour
  int bytes_per_line() const { return bytes_per_line_; }  // per plane
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t data_size() const;
  // Dots per inch from the file, 0 when the file gives none.
  int x_resolution() const { return x_dpi_; }
  int y_resolution() const { return y_dpi_; }
  // The picture's colours (colours() of them).
  const std::vector<Rgb>& palette() const { return palette_; }

  void set_destination(const PictureRect& rect) { destination_ = rect; }
  const PictureRect& destination() const { return destination_; }
  bool drawn() const { return drawn_; }
  int draw_flags() const { return draw_flags_; }

  // Reads the file again and decodes its pixels.
  std::optional<ArgbImage> decode();
  // Decodes the pixels of a file held in memory (the same bytes the header
  // was read from). With a reduction r above 1 only every r-th pixel of
  // every r-th row is kept (a thumbnail needs no more): the image is
  // ceil(width / r) x ceil(height / r), and nothing larger is allocated.
  std::optional<ArgbImage> decode(std::span<const std::uint8_t> file, int reduction = 1);

  // Decodes the pixels and, with kPictureDraw, hands them to the device for
  // the destination rectangle. True when the file could be read.
  bool draw(PictureDevice* device, int flags);
  // The same from the file's bytes read before (never opened again by name).
  bool draw(PictureDevice* device, int flags, std::span<const std::uint8_t> file);

 protected:
  Picture(PictureKind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {}
  // Reads the header and the palette; on failure sets the error text.
  virtual bool read_header(std::span<const std::uint8_t> file) = 0;
  virtual bool decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) = 0;
  bool fail(std::string text);
  // Sets width and height after checking them against the limits.
  bool set_size(long long width, long long height);
  // Sets the per-plane bits, planes and the line length from the width.
  void set_layout(int planes, int bits_per_pixel, int colours);
  // Allocates the image (reduced as decode asked) with every pixel the
  // first palette colour.
  void start_image(ArgbImage& image) const;
  std::uint32_t colour_of(unsigned index) const;
  // The image row that picture row y goes to; null for a row a reduced
  // decode leaves out. It holds the columns 0, reduction_, 2 reduction_ ...
  // one after the other.
  std::uint32_t* kept_row(ArgbImage& image, int y) const;
  // Sets picture pixel (x, y) when the reduced image keeps it.
  void set_pixel(ArgbImage& image, int x, int y, std::uint32_t argb) const;
  int reduction_ = 1;  // of the decode under way

  int planes_ = 1, bits_per_pixel_ = 0, colours_ = 0, bytes_per_line_ = 0;
  int width_ = 0, height_ = 0;
  int x_dpi_ = 0, y_dpi_ = 0;
  std::vector<Rgb> palette_;

 private:
  bool draw_image(PictureDevice* device, int flags, const std::optional<ArgbImage>& image);
  friend std::unique_ptr<Picture> make_picture_reader(PictureKind, const std::filesystem::path&);
  friend std::unique_ptr<Picture> picture_from_memory(PictureKind,
                                                      std::span<const std::uint8_t>);
  void load(std::span<const std::uint8_t> file);

  PictureKind kind_;
  std::filesystem::path path_;
  bool loaded_ = false;
  bool drawn_ = false;
  int draw_flags_ = 0;
  std::string error_;
  PictureRect destination_;
};

// The kind of a picture by its content: an icon of one 32 x 32 image in a
// file of at least 766 bytes, "GIF8", "BM", PCX version 5 with run-length
// encoding; anything else (and a file that does not open) is Unknown.
PictureKind detect_picture_kind(const std::filesystem::path& path);
PictureKind detect_picture_kind(std::span<const std::uint8_t> head, std::uintmax_t file_length);

// A picture of the kind the file's content shows; nothing for a file of
// unknown content. A file that does not open gets the reader its extension
// names (PCX for an unknown one), which stays unloaded and draws nothing.
std::unique_ptr<Picture> create_picture(const std::filesystem::path& path);

// The reader of one kind for a path, header read when the file opens.
std::unique_ptr<Picture> make_picture_reader(PictureKind kind, const std::filesystem::path& path);

// A reader whose header is read from bytes in memory (decode with the same
// bytes). Nothing for PictureKind::Unknown.
std::unique_ptr<Picture> picture_from_memory(PictureKind kind, std::span<const std::uint8_t> file);

// Reads a whole file of at most kMaxPictureFileBytes; nothing on failure,
// with the reason in *error. Only plain files are read: a pipe or a device
// named as a picture would block or never end.
std::optional<std::vector<std::uint8_t>> read_picture_bytes(const std::filesystem::path& path,
                                                            std::string* error);

// The first bytes of a plain file (at most head.size()) and the file's
// length; nothing for anything but a plain file, which is never opened in a
// way that could block.
std::optional<std::size_t> read_picture_head(const std::filesystem::path& path,
                                             std::span<std::uint8_t> head, std::uintmax_t& length);

// For the image browser: a BMP, GIF, PCX or ICO file decoded at its own
// size, or nothing with a reason in *error.
std::optional<ArgbImage> read_picture_file(const std::filesystem::path& path, std::string* error);

}  // namespace prentis
