#pragma once
// Makes the thumbnail cells of a list of pictures on worker threads and hands
// them to the GUI thread in list order, so the window stays responsive while
// a folder is read.
#include <QColor>
#include <QImage>
#include <QObject>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser/core/picture_reader.h"

namespace pictavo {

struct ThumbnailResult {
  int index = 0;
  std::string path;
  QImage cell;  // null when the picture could not be read
  PictureError error = PictureError::None;
  std::string detail;
};

// Reads one picture and draws its cell (what each worker does).
ThumbnailResult make_thumbnail(const std::string& path, QColor face);

class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  explicit ThumbnailLoader(QObject* parent = nullptr);
  ~ThumbnailLoader() override;

  // Starts reading paths (a run still going is stopped first). threads 0
  // means a few, by the machine.
  void start(std::vector<std::string> paths, QColor face, int threads = 0);
  // No further picture is begun and no further result is handed over;
  // finished follows once the pictures being read are done.
  void stop();
  bool running() const { return running_; }

 signals:
  // In list order, on the thread that owns the loader.
  void thumbnailReady(const pictavo::ThumbnailResult& result);
  // After the last result of the run (or after stop).
  void finished();

 private:
  void deliver(unsigned generation, ThumbnailResult result);
  void worker_done(unsigned generation);
  void join();

  std::vector<std::string> paths_;
  QColor face_;
  std::vector<std::thread> workers_;
  std::atomic<int> next_{0};
  std::atomic<bool> stopping_{false};
  unsigned generation_ = 0;
  int workers_left_ = 0;
  int next_to_deliver_ = 0;
  std::map<int, ThumbnailResult> waiting_;
  bool running_ = false;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::ThumbnailResult)
