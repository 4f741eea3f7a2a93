#pragma once
// Pictures made by the tests: good ones of each format through Qt's writers,
// and damaged, mislabelled and oversized ones made from them.
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace pictavo::test {

// One QApplication for the whole test program (offscreen).
void ensure_app();

// Runs the event loop until done() or timeout_ms passed; returns done().
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000);

// The encoded bytes of a w x h picture in one colour ("BMP", "PNG", "JPG",
// "TIFF", "ICO"); a left half in colour and a right half in white, so
// scaling mistakes show.
QByteArray encoded(QSize size, const char* format, QColor colour = Qt::red);
// A progressive JPEG.
QByteArray progressive_jpeg(QSize size);
// A 1 x 1 GIF (Qt has no GIF writer).
QByteArray gif_bytes();
// An ICO turned into a CUR (type 2 in the header).
QByteArray cur_bytes();
// Headers of the formats that are recognised but not read.
QByteArray pcx_bytes();
// A w x h PCX of 8 bits, its rows in single bytes of colours 1 to 63
// (no runs), with its 256-colour palette at the end.
QByteArray pcx_picture_bytes(QSize size);
QByteArray wmf_bytes();
QByteArray placeable_wmf_bytes();
QByteArray emf_bytes();
// A plain metafile (no placeable header) whose window is 1000 x 500, filled
// by one red rectangle.
QByteArray plain_wmf_bytes();
// An enhanced metafile of 100 x 50 pixels (at 96 dpi): a red rectangle on
// the left half and a blue square filled as a path on the right.
QByteArray emf_picture_bytes();
// A 1 x 1 GIF of two frames (black, then white) that loops.
QByteArray animated_gif_bytes();
// A picture whose header claims another size (the data stays as it was).
QByteArray with_jpeg_size(QByteArray jpeg, int w, int h);
QByteArray with_bmp_size(QByteArray bmp, int w, int h);
QByteArray with_png_size(QByteArray png, int w, int h);

class Folder {
 public:
  Folder();
  ~Folder();
  const std::string& path() const { return path_; }
  // Writes name in the folder and returns its full path.
  std::string write(const std::string& name, const QByteArray& bytes) const;
  std::string make_folder(const std::string& name) const;

 private:
  QTemporaryDir dir_;
  std::string path_;
};

}  // namespace pictavo::test
