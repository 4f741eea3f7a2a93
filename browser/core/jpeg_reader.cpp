#include "browser/core/jpeg_reader.h"

#include <QtEndian>
#include <csetjmp>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace pictavo {

namespace {

// libjpeg's working memory (the coefficient buffers of a progressive file
// are full-size whatever the output scale) stays below this; a file that
// needs more fails with "backing store not supported", which we report as
// too large.
constexpr long jpeg_memory_limit = 512L * 1024 * 1024;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// Everything that must survive a longjmp out of libjpeg lives here, on the
// heap, so nothing of the function that called setjmp is left indeterminate.
struct Session {
  jpeg_decompress_struct cinfo {};
  ErrorManager error;
  bool created = false;
  std::vector<JSAMPLE> cmyk_row;
  ~Session() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings (a truncated or damaged file) are kept, not printed: the picture
// still shows with what could be decoded.
void on_output(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
}

qint64 pixels(long w, long h) { return static_cast<qint64>(w) * h; }
long scaled(long length, int denominator) { return (length + denominator - 1) / denominator; }

int choose_denominator(QSize natural, QSize wanted, qint64 max_pixels) {
  int denominator = 1;
  if (wanted.isValid()) {
    for (int d : {8, 4, 2}) {
      if (scaled(natural.width(), d) >= wanted.width() && scaled(natural.height(), d) >= wanted.height()) {
        denominator = d;
        break;
      }
    }
  }
  while (denominator < 8 &&
         pixels(scaled(natural.width(), denominator), scaled(natural.height(), denominator)) > max_pixels)
    denominator *= 2;
  return denominator;
}

// Adobe writes CMYK inverted; libjpeg hands it over as stored.
void cmyk_to_rgb32(const JSAMPLE* in, QRgb* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
  }
}

// Returns false after a libjpeg error (the session's message says which).
bool run(Session& s, std::FILE* file, const SizeWanted& wanted, qint64 max_pixels, JpegDecode& out) {
  if (setjmp(s.error.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = jpeg_memory_limit;
  jpeg_stdio_src(&s.cinfo, file);
  jpeg_read_header(&s.cinfo, TRUE);
  out.natural = QSize(static_cast<int>(s.cinfo.image_width), static_cast<int>(s.cinfo.image_height));
  const QSize want = wanted ? wanted(out.natural) : QSize();
  out.scale_denominator = choose_denominator(out.natural, want, max_pixels);
  s.cinfo.scale_num = 1;
  s.cinfo.scale_denom = static_cast<unsigned>(out.scale_denominator);
  const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk)
    s.cinfo.out_color_space = JCS_CMYK;
  else
    s.cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  if (want.isValid()) {
    // A thumbnail is scaled down again afterwards; speed beats the last bit of quality.
    s.cinfo.dct_method = JDCT_IFAST;
    s.cinfo.do_fancy_upsampling = FALSE;
  }
  jpeg_calc_output_dimensions(&s.cinfo);
  if (pixels(s.cinfo.output_width, s.cinfo.output_height) > max_pixels) {
    out.too_large = true;
    std::snprintf(s.error.message, sizeof s.error.message, "%ux%u pixels", s.cinfo.image_width,
                  s.cinfo.image_height);
    return false;
  }
  out.image = QImage(static_cast<int>(s.cinfo.output_width), static_cast<int>(s.cinfo.output_height),
                     QImage::Format_RGB32);
  if (out.image.isNull()) {
    out.too_large = true;
    return false;
  }
  if (cmyk) s.cmyk_row.resize(static_cast<std::size_t>(s.cinfo.output_width) * 4);
  jpeg_start_decompress(&s.cinfo);
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    uchar* line = out.image.scanLine(static_cast<int>(s.cinfo.output_scanline));
    JSAMPROW row = cmyk ? s.cmyk_row.data() : line;
    if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) break;
    if (cmyk) cmyk_to_rgb32(row, reinterpret_cast<QRgb*>(line), s.cinfo.output_width, s.cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

}  // namespace

JpegDecode decode_jpeg(std::FILE* file, const SizeWanted& wanted, qint64 max_pixels) {
  JpegDecode out;
  auto session = std::make_unique<Session>();
  session->cinfo.err = jpeg_std_error(&session->error.pub);
  session->error.pub.error_exit = on_error;
  session->error.pub.output_message = on_output;
  out.ok = run(*session, file, wanted, max_pixels, out);
  out.message = session->error.message;
  if (!out.ok) {
    out.image = QImage();
    if (session->error.pub.msg_code == JERR_NO_BACKING_STORE) out.too_large = true;
  }
  return out;
}

}  // namespace pictavo
