/*
 * Takes a raster picture from file bytes to a device. The first bytes decide the kind, a reader of
 * that kind is made, and load() runs its read_header(), which fills the size, layout and palette.
 * decode() later runs the reader's decode_pixels() on the file's bytes, and draw() passes the
 * finished image on. Readers build their image through start_image(), kept_row() and set_pixel(),
 * which share reduction_, a value set only while a decode runs. Failures travel as false or an
 * empty optional, with the reason in error_ or the caller's string.
 */
#include "picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "picture_readers.h"
#include "platform/regular_file.h"

namespace prentis {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ArgbImage::rgb_bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() * 3);
  for (std::uint32_t p : pixels) {
    // The casts keep the low 8 bits, so the alpha byte is dropped: 0xFF102030 gives 10, 20, 30 in
    // hex.
    out.push_back(static_cast<std::uint8_t>(p >> 16));
    out.push_back(static_cast<std::uint8_t>(p >> 8));
    out.push_back(static_cast<std::uint8_t>(p));
  }
  return out;
}

std::size_t Picture::data_size() const {
  // Counts the unpacked lines in the file's own layout, not the 32-bit pixels of a decoded image.
  // Widening each factor first keeps the product out of int arithmetic.
  return static_cast<std::size_t>(bytes_per_line_) * static_cast<std::size_t>(planes_) *
         static_cast<std::size_t>(height_);
}

// Returns false so that a reader can store the reason and give up in one statement.
bool Picture::fail(std::string text) {
  error_ = std::move(text);
  return false;
}

bool Picture::set_size(long long width, long long height) {
  if (width <= 0 || height <= 0) return fail("the picture has no pixels");
  // The sides are tested before the product, so the multiplication cannot overflow. Both limits
  // matter: 32767 x 2048 is 67106816 pixels and passes the limit of 67108864, while 32767 x 2049
  // does not.
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPicturePixels)
    return fail("the picture is too large");
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

void Picture::set_layout(int planes, int bits_per_pixel, int colours) {
  planes_ = planes;
  bits_per_pixel_ = bits_per_pixel;
  colours_ = colours;
  // Uses width_, so set_size() must come first. Bits round up to bytes, then bytes to an even
  // count: 10 pixels of 4 bits are 40 bits, 5 bytes, stored as 6.
  int bytes = (width_ * bits_per_pixel + 7) / 8;
  bytes_per_line_ = bytes + (bytes & 1);
}

void Picture::start_image(ArgbImage& image) const {
  // Rounds up because column 0 and row 0 are always kept: width 10 with a reduction of 4 keeps
  // columns 0, 4 and 8, so 3 pixels.
  image.width = (width_ + reduction_ - 1) / reduction_;
  image.height = (height_ + reduction_ - 1) / reduction_;
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                      colour_of(0));
}

std::uint32_t* Picture::kept_row(ArgbImage& image, int y) const {
  if (y % reduction_ != 0) return nullptr;
  return &image.pixels[static_cast<std::size_t>(y / reduction_) * static_cast<std::size_t>(image.width)];
}

void Picture::set_pixel(ArgbImage& image, int x, int y, std::uint32_t argb) const {
  if (reduction_ == 1) {  // the whole picture: no division a pixel
    image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] = argb;
    return;
  }
  // With a reduction of 4, picture column 8 lands in image column 2 and column 9 is dropped.
  if (x % reduction_ != 0) return;
  if (std::uint32_t* row = kept_row(image, y)) row[x / reduction_] = argb;
}

std::uint32_t Picture::colour_of(unsigned index) const {
  // Indexes beyond the palette (a file may use more values than it has
  // colours) draw black rather than reading past the palette.
  Rgb c = index < palette_.size() ? palette_[index] : Rgb{};
  return 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

void Picture::load(std::span<const std::uint8_t> file) {
  loaded_ = read_header(file);
  if (!loaded_) {
    // A reader may refuse a file after it has set the size or palette, so both are cleared here.
    // error_ stays, for decode() to report.
    width_ = height_ = 0;
    palette_.clear();
  }
}

std::optional<ArgbImage> Picture::decode(std::span<const std::uint8_t> file, int reduction) {
  if (!loaded_) {
    // Keeps a more exact reason left by the header or by reading the file.
    if (error_.empty()) error_ = "the picture file could not be read";
    return std::nullopt;
  }
  // At least 1, since the helpers divide by it. It goes back to 1 after the decode, whether that
  // worked or not.
  reduction_ = std::max(1, reduction);
  ArgbImage image;
  const bool decoded = decode_pixels(file, image);
  reduction_ = 1;
  if (!decoded) return std::nullopt;
  return image;
}

std::optional<ArgbImage> Picture::decode() {
  // The other overload stops at its loaded_ test, so an unloaded picture gets its error text
  // without the file being opened.
  if (!loaded_) return decode(std::span<const std::uint8_t>{});
  auto bytes = read_picture_bytes(path_, &error_);
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

bool Picture::draw(PictureDevice* device, int flags) { return draw_image(device, flags, decode()); }

bool Picture::draw(PictureDevice* device, int flags, std::span<const std::uint8_t> file) {
  return draw_image(device, flags, decode(file));
}

bool Picture::draw_image(PictureDevice* device, int flags, const std::optional<ArgbImage>& image) {
  if (!image) return false;
  draw_flags_ = flags;
  // The pixels are already decoded here, even without kPictureDraw or a device. The result
  // therefore tells whether decoding worked, not whether anything was painted.
  if ((flags & kPictureDraw) && device) device->draw_image(destination_, *image);
  drawn_ = true;
  return true;
}

std::optional<std::vector<std::uint8_t>> read_picture_bytes(const fs::path& path,
                                                            std::string* error) {
  std::string bytes, why;
  if (!platform::read_regular_file(path, kMaxPictureFileBytes, bytes, why)) {
    std::error_code ec;
    // The second case depends on the words "larger than" in the text from read_regular_file();
    // rewording that text would turn it into the general message.
    if (error)
      *error = !fs::exists(path, ec)                       ? "the picture file does not exist"
               : why.find("larger than") != std::string::npos ? "the picture file is too large"
                                                            : "the picture file could not be read";
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::size_t> read_picture_head(const fs::path& path, std::span<std::uint8_t> head,
                                             std::uintmax_t& length) {
  std::string error;
  const int fd = platform::open_regular_file(path, error);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  length = ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
  std::size_t got = 0;
  // read() may deliver less than asked, so it repeats until head is full. The end of the file or
  // an error ends the loop, and the count so far is returned.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

PictureKind detect_picture_kind(std::span<const std::uint8_t> head, std::uintmax_t file_length) {
  auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
    // The length is compared first, so std::equal never runs past a short head.
    return head.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), head.begin());
  };
  if (file_length >= 766 && starts({0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x20}))
    return PictureKind::Ico;
  if (starts({'G', 'I', 'F', '8'})) return PictureKind::Gif;
  if (starts({'B', 'M'})) return PictureKind::Bmp;
  if (starts({0x0A, 0x05, 0x01})) return PictureKind::Pcx;
  return PictureKind::Unknown;
}

PictureKind detect_picture_kind(const fs::path& path) {
  std::uint8_t head[20] = {};
  std::uintmax_t length = 0;
  const auto got = read_picture_head(path, head, length);
  if (!got) return PictureKind::Unknown;
  // Only the bytes really read are passed on; the zeros filling the rest of head must not count as
  // content.
  return detect_picture_kind(std::span<const std::uint8_t>(head, *got), length);
}

static std::unique_ptr<Picture> new_reader(PictureKind kind, const fs::path& path) {
  switch (kind) {
    case PictureKind::Bmp: return std::make_unique<BmpPicture>(path);
    case PictureKind::Gif: return std::make_unique<GifPicture>(path);
    case PictureKind::Pcx: return std::make_unique<PcxPicture>(path);
    case PictureKind::Ico: return std::make_unique<IcoPicture>(path);
    case PictureKind::Unknown: break;
  }
  return nullptr;
}

std::unique_ptr<Picture> make_picture_reader(PictureKind kind, const fs::path& path) {
  auto picture = new_reader(kind, path);
  if (!picture) return nullptr;
  std::string error;
  // A file that cannot be read still gives a reader, unloaded and carrying the reason. Null means
  // only that the kind has no reader.
  if (auto bytes = read_picture_bytes(path, &error))
    picture->load(*bytes);
  else
    picture->error_ = error;
  return picture;
}

std::unique_ptr<Picture> picture_from_memory(PictureKind kind, std::span<const std::uint8_t> file) {
  // The path is empty, so there is no file for decode() without arguments to read again; callers
  // pass the bytes.
  auto picture = new_reader(kind, {});
  if (picture) picture->load(file);
  return picture;
}

static PictureKind kind_by_extension(const fs::path& path) {
  std::string name = path.filename().string();
  // Takes the last three characters without looking for a dot, and a shorter name whole.
  std::string last = name.size() >= 3 ? name.substr(name.size() - 3) : name;
  for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (last == "BMP") return PictureKind::Bmp;
  if (last == "GIF") return PictureKind::Gif;
  if (last == "ICO") return PictureKind::Ico;
  return PictureKind::Pcx;
}

std::unique_ptr<Picture> create_picture(const fs::path& path) {
  std::uint8_t head[20] = {};
  std::uintmax_t length = 0;
  if (const auto got = read_picture_head(path, head, length)) {
    const PictureKind kind = detect_picture_kind(std::span<const std::uint8_t>(head, *got), length);
    // Content that was read but not recognised ends here; the extension is consulted only when the
    // head could not be read.
    if (kind == PictureKind::Unknown) return nullptr;
    return make_picture_reader(kind, path);
  }
  return make_picture_reader(kind_by_extension(path), path);
}

std::optional<ArgbImage> read_picture_file(const fs::path& path, std::string* error) {
  auto bytes = read_picture_bytes(path, error);
  if (!bytes) return std::nullopt;
  PictureKind kind = detect_picture_kind(*bytes, bytes->size());
  if (kind == PictureKind::Unknown) {
    if (error) *error = "not a BMP, GIF, PCX or ICO picture";
    return std::nullopt;
  }
  auto picture = picture_from_memory(kind, *bytes);
  // A refused header needs no test of its own: decode() then returns nothing and leaves the
  // header's reason in error().
  auto image = picture->decode(*bytes);
  if (!image && error) *error = picture->error();
  return image;
}

}  // namespace prentis
