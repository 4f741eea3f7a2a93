#include "browser/tests/fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace pictavo::test {

void ensure_app() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "pictavo_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

QByteArray encoded(QSize size, const char* format, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2 + 1, size.height(), colour);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 95);
  return bytes;
}

QByteArray progressive_jpeg(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPG");
  writer.setProgressiveScanWrite(true);
  writer.write(image);
  return bytes;
}

QByteArray gif_bytes() {
  static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                      0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

QByteArray cur_bytes() {
  QByteArray ico = encoded(QSize(32, 32), "ICO");
  ico[2] = 2;
  return ico;
}

// A 2 x 1 PCX of 8 bits with its 256-colour palette at the end: one red
// pixel, then a run of one blue pixel.
QByteArray pcx_bytes() {
  QByteArray pcx(128, '\0');
  pcx[0] = 0x0A;   // manufacturer
  pcx[1] = 5;      // version
  pcx[2] = 1;      // run-length encoded
  pcx[3] = 8;      // bits a pixel
  pcx[8] = 1;      // xmax = 1 (xmin, ymin, ymax stay 0)
  pcx[65] = 1;     // planes
  pcx[66] = 2;     // bytes a line
  pcx[68] = 1;     // colour palette
  pcx.append('\x05');                    // pixel 0: colour 5
  pcx.append('\xC1').append('\x06');     // a run of one: colour 6
  pcx.append('\x0C');
  QByteArray palette(768, '\0');
  palette[5 * 3] = '\xFF';      // 5: red
  palette[6 * 3 + 2] = '\xFF';  // 6: blue
  return pcx + palette;
}

QByteArray pcx_picture_bytes(QSize size) {
  QByteArray pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = static_cast<char>((size.width() - 1) & 0xFF);
  pcx[9] = static_cast<char>((size.width() - 1) >> 8);
  pcx[10] = static_cast<char>((size.height() - 1) & 0xFF);
  pcx[11] = static_cast<char>((size.height() - 1) >> 8);
  pcx[65] = 1;
  pcx[66] = static_cast<char>(size.width() & 0xFF);
  pcx[67] = static_cast<char>(size.width() >> 8);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) pcx.append(static_cast<char>(1 + (x + y) % 63));
  pcx.append('\x0C');
  QByteArray palette(768, '\x80');  // every colour a grey, none black
  return pcx + palette;
}

QByteArray wmf_bytes() {
  QByteArray wmf(64, '\0');
  const char magic[] = {'\xD7', '\xCD', '\xC6', '\x9A'};
  wmf.replace(0, 4, QByteArray(magic, 4));
  return wmf;
}

// A placeable metafile of a 1000 x 500 frame filled by one red rectangle.
QByteArray placeable_wmf_bytes() {
  QByteArray recs, b;
  const auto put16 = [](QByteArray& out, unsigned v) {
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
  };
  const auto put32 = [&](QByteArray& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  const auto record = [&](unsigned function, std::initializer_list<unsigned> params) {
    put32(recs, static_cast<unsigned>(3 + params.size()));
    put16(recs, function);
    for (unsigned v : params) put16(recs, v);
  };
  record(0x02FC, {0, 0x00FF, 0, 0});  // CreateBrushIndirect: solid red
  record(0x02FA, {5, 0, 0, 0, 0});    // CreatePenIndirect: null pen
  record(0x012D, {0});                // SelectObject
  record(0x012D, {1});
  record(0x041B, {500, 1000, 0, 0});  // Rectangle: bottom, right, top, left
  put32(recs, 3);
  put16(recs, 0);                     // end of file
  put32(b, 0x9AC6CDD7);
  put16(b, 0);
  for (unsigned v : {0u, 0u, 1000u, 500u}) put16(b, v);
  put16(b, 1440);
  put32(b, 0);
  put16(b, 0);
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x300);
  put32(b, static_cast<unsigned>((18 + recs.size()) / 2));
  put16(b, 2);
  put32(b, 0);
  put16(b, 0);
  return b + recs;
}

QByteArray plain_wmf_bytes() {
  QByteArray recs, b;
  const auto put16 = [](QByteArray& out, unsigned v) {
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
  };
  const auto put32 = [&](QByteArray& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  const auto record = [&](unsigned function, std::initializer_list<unsigned> params) {
    put32(recs, static_cast<unsigned>(3 + params.size()));
    put16(recs, function);
    for (unsigned v : params) put16(recs, v);
  };
  record(0x020B, {0, 0});             // SetWindowOrg: y, x
  record(0x020C, {500, 1000});        // SetWindowExt: y, x
  record(0x02FC, {0, 0x00FF, 0, 0});  // CreateBrushIndirect: solid red
  record(0x02FA, {5, 0, 0, 0, 0});    // CreatePenIndirect: null pen
  record(0x012D, {0});                // SelectObject
  record(0x012D, {1});
  record(0x041B, {500, 1000, 0, 0});  // Rectangle: bottom, right, top, left
  put32(recs, 3);
  put16(recs, 0);                     // end of file
  put16(b, 1);                        // a memory metafile
  put16(b, 9);                        // header words
  put16(b, 0x0300);
  put32(b, static_cast<unsigned>((18 + recs.size()) / 2));
  put16(b, 2);                        // objects
  put32(b, 8);                        // largest record
  put16(b, 0);
  return b + recs;
}

QByteArray emf_picture_bytes() {
  QByteArray out;
  const auto put32 = [](QByteArray& o, qint64 v) {
    for (int i = 0; i < 4; ++i) o.append(static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF));
  };
  const auto record = [&](unsigned type, std::initializer_list<qint64> params) {
    put32(out, type);
    put32(out, static_cast<qint64>(8 + 4 * params.size()));
    for (qint64 v : params) put32(out, v);
  };
  // Header: bounds, frame (0.01 mm: 100 x 50 pixels at 96 dpi), signature,
  // version, bytes, records, handles, description, palette, device pixels
  // and millimetres (1024 x 768 pixels on 271 x 203 mm).
  record(1, {0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 1024, 768, 271, 203});
  record(39, {1, 0, 0x0000FF, 0});   // CreateBrushIndirect 1: solid red
  record(37, {1});                   // SelectObject 1
  record(37, {static_cast<qint64>(0x80000008)});  // the stock null pen
  record(43, {0, 0, 50, 50});        // Rectangle
  record(39, {2, 0, 0xFF0000, 0});   // CreateBrushIndirect 2: solid blue
  record(37, {2});
  record(59, {});                    // BeginPath
  // Polygon16: bounds, four points of 16 bits (x and y in one word each).
  record(86, {60, 10, 90, 40, 4, 60 | (10 << 16), 90 | (10 << 16), 90 | (40 << 16), 60 | (40 << 16)});
  record(60, {});                    // EndPath
  record(62, {60, 10, 90, 40});      // FillPath
  record(14, {0, 16, 20});           // end of file
  out.replace(48, 4, QByteArray(4, '\0'));
  QByteArray size;
  put32(size, out.size());
  out.replace(48, 4, size);
  return out;
}

QByteArray animated_gif_bytes() {
  static const unsigned char gif[] = {
      'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,  // screen, 2 colours
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                                      // black, white
      0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00,
      0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,              // 0.1 s
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,  // frame 1
      0x02, 0x02, 0x44, 0x01, 0x00,                                // colour 0
      0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,  // frame 2
      0x02, 0x02, 0x4C, 0x01, 0x00,                                // colour 1
      0x3B};
  return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

QByteArray emf_bytes() {
  QByteArray emf(88, '\0');
  emf[0] = 1;
  emf.replace(40, 4, QByteArray(" EMF"));
  return emf;
}

namespace {

void put_be16(QByteArray& b, int at, int v) {
  b[at] = static_cast<char>((v >> 8) & 0xFF);
  b[at + 1] = static_cast<char>(v & 0xFF);
}
void put_be32(QByteArray& b, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
void put_le32(QByteArray& b, int at, qint32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
}

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

QByteArray with_jpeg_size(QByteArray jpeg, int w, int h) {
  // The frame header: FF C0 (or C2), length, precision, height, width.
  for (int i = 2; i + 9 < jpeg.size(); ++i) {
    const auto m = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
      put_be16(jpeg, i + 5, h);
      put_be16(jpeg, i + 7, w);
      break;
    }
  }
  return jpeg;
}

QByteArray with_bmp_size(QByteArray bmp, int w, int h) {
  put_le32(bmp, 18, w);
  put_le32(bmp, 22, h);
  return bmp;
}

QByteArray with_png_size(QByteArray png, int w, int h) {
  // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20,
  // its CRC over type and data at 29.
  put_be32(png, 16, static_cast<quint32>(w));
  put_be32(png, 20, static_cast<quint32>(h));
  put_be32(png, 29, crc32(png.mid(12, 17)));
  return png;
}

Folder::Folder() : path_(QFile::encodeName(dir_.path()).toStdString()) {}

// Removed by bytes first: Qt does not see names that are no UTF-8.
Folder::~Folder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string Folder::write(const std::string& name, const QByteArray& bytes) const {
  const std::string full = path_ + "/" + name;
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.constData(), bytes.size());
  return full;
}

std::string Folder::make_folder(const std::string& name) const {
  const std::string full = path_ + "/" + name;
  // By its bytes: a name in Big5 bytes does not survive a QString.
  std::error_code ec;
  std::filesystem::create_directories(full, ec);
  return full;
}

}  // namespace pictavo::test
