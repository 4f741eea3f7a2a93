// Thumbnails per second for a folder of 1,000 JPEGs of 3000 x 2000: the
// browser's thumbnail path (one thread, and the worker pool as the window
// uses it) next to a plain libjpeg 1/8 scaled decode of the same files; and
// what a thumbnail of a PCX costs, lying header or large picture.
// The folder is made here, in a temp folder removed at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "browser/core/thumbnail_loader.h"

namespace {

constexpr int file_count = 1000;
constexpr int distinct = 8;

// Photo-like content: smooth gradients, shapes and a little noise, so the
// files compress like pictures rather than like flat colour.
QImage make_picture(int seed) {
  QImage image(3000, 2000, QImage::Format_RGB32);
  QLinearGradient g(0, 0, 3000, 2000);
  g.setColorAt(0, QColor::fromHsv((seed * 45) % 360, 180, 230));
  g.setColorAt(1, QColor::fromHsv((seed * 45 + 120) % 360, 200, 90));
  QPainter p(&image);
  p.fillRect(image.rect(), g);
  QRandomGenerator rng(static_cast<quint32>(seed));
  for (int i = 0; i < 300; ++i) {
    p.setBrush(QColor::fromHsv(rng.bounded(360), 160, 60 + rng.bounded(190)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(rng.bounded(3000), rng.bounded(2000), 20 + rng.bounded(300), 20 + rng.bounded(300));
  }
  p.end();
  for (int y = 0; y < image.height(); y += 2) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); x += 3) line[x] ^= rng.bounded(16) * 0x010101u;
  }
  return image;
}

struct Folder {
  QTemporaryDir dir;
  std::vector<std::string> paths;
  Folder() {
    std::vector<QByteArray> encoded;
    for (int s = 0; s < distinct; ++s) {
      const QString name = dir.filePath(QStringLiteral("seed%1.jpg").arg(s));
      make_picture(s).save(name, "JPG", 90);
      QFile f(name);
      f.open(QIODevice::ReadOnly);
      encoded.push_back(f.readAll());
      f.remove();
    }
    for (int i = 0; i < file_count; ++i) {
      const QString name = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QChar('0')));
      QFile f(name);
      f.open(QIODevice::WriteOnly);
      f.write(encoded[static_cast<std::size_t>(i % distinct)]);
      paths.push_back(QFile::encodeName(name).toStdString());
    }
  }
};

Folder* created = nullptr;

void ensure_app() {
  if (QCoreApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "pictavo_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

Folder& folder() {
  static Folder* f = [] {
    ensure_app();
    created = new Folder;
    return created;
  }();
  return *f;
}

// The plain decode: header, scale 1/8, RGB scanlines into one buffer.
void plain_libjpeg(benchmark::State& state) {
  const auto& paths = folder().paths;
  std::vector<JSAMPLE> row;
  for (auto _ : state) {
    for (const auto& path : paths) {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr err;
      cinfo.err = jpeg_std_error(&err);
      jpeg_create_decompress(&cinfo);
      jpeg_stdio_src(&cinfo, file);
      jpeg_read_header(&cinfo, TRUE);
      cinfo.scale_num = 1;
      cinfo.scale_denom = 8;
      cinfo.out_color_space = JCS_RGB;
      jpeg_start_decompress(&cinfo);
      row.resize(static_cast<std::size_t>(cinfo.output_width) * 3);
      JSAMPROW rows[1] = {row.data()};
      while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
      std::fclose(file);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

// The browser's own path on one thread: read, scale, draw the cell.
void thumbnails_one_thread(benchmark::State& state) {
  const auto& paths = folder().paths;
  for (auto _ : state) {
    for (const auto& path : paths) {
      pictavo::ThumbnailResult r = pictavo::make_thumbnail(path, Qt::lightGray);
      if (r.cell.isNull()) state.SkipWithError("a thumbnail failed");
      benchmark::DoNotOptimize(r.cell.constBits());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

// As the window reads a folder: worker threads, cells handed over in order
// through the event loop.
void thumbnails_loader(benchmark::State& state) {
  const auto& paths = folder().paths;
  pictavo::ThumbnailLoader loader;
  int delivered = 0;
  bool done = false;
  QObject::connect(&loader, &pictavo::ThumbnailLoader::thumbnailReady, [&] { ++delivered; });
  QObject::connect(&loader, &pictavo::ThumbnailLoader::finished, [&] { done = true; });
  for (auto _ : state) {
    delivered = 0;
    done = false;
    loader.start(paths, Qt::lightGray, static_cast<int>(state.range(0)));
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (delivered != static_cast<int>(paths.size())) state.SkipWithError("not all thumbnails arrived");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

// A PCX file of width x height pixels of 8 bits holding `data` as its
// image data.
std::string pcx_file(const QTemporaryDir& dir, const char* name, int width, int height, const QByteArray& data) {
  QByteArray pcx(128, '\0');
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  pcx[8] = static_cast<char>((width - 1) & 0xFF), pcx[9] = static_cast<char>((width - 1) >> 8);
  pcx[10] = static_cast<char>((height - 1) & 0xFF), pcx[11] = static_cast<char>((height - 1) >> 8);
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(pcx + data);
  return QFile::encodeName(path).toStdString();
}

// Thumbnails of PCX pictures: a 128-byte header promising 8000 x 8000
// pixels with no data (refused with the header), and a 6000 x 4000 picture
// that holds its data (decoded at the reduction its thumbnail needs).
void pcx_thumbnails(benchmark::State& state) {
  ensure_app();
  const QTemporaryDir dir;
  const bool promise = state.range(0) == 0;
  QByteArray runs;
  if (!promise)
    for (int i = 0; i < 6000 * 4000 / 63 + 1; ++i) runs.append('\xFF').append(static_cast<char>(i / 4000 % 200));
  const std::string path =
      promise ? pcx_file(dir, "promise.pcx", 8000, 8000, {}) : pcx_file(dir, "large.pcx", 6000, 4000, runs);
  for (auto _ : state) {
    pictavo::ThumbnailResult r = pictavo::make_thumbnail(path, Qt::lightGray);
    if (promise != r.cell.isNull()) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(r.cell.constBits());
  }
  state.SetLabel(promise ? "8000 x 8000 promised, no data" : "6000 x 4000 with its data");
}

}  // namespace

BENCHMARK(pcx_thumbnails)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_libjpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(thumbnails_one_thread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(thumbnails_loader)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Removes the folder after the run.
static const int cleanup = [] {
  std::atexit([] { delete created; });
  return 0;
}();
