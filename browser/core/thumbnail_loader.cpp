/*
 * Worker threads claim list positions from a shared atomic counter, make the cells and post them
 * as queued calls to the loader's thread, where deliver puts them back in list order and
 * worker_done ends the run. Workers read paths_ and face_ without a lock, so these may change only
 * after join. Each run has a generation number, by which calls still queued from an earlier run
 * are recognised and dropped.
 */
#include "browser/core/thumbnail_loader.h"

#include <algorithm>

#include "browser/core/thumbnail.h"
#include "browser/core/texts.h"

namespace pictavo {

// Passing thumbnail_picture_size lets the reader deliver the picture at the size it will be drawn.
// Errors other than Unsupported leave the cell null, and index stays 0 until the worker sets it.
ThumbnailResult make_thumbnail(const std::string& path, QColor face) {
  ThumbnailResult r;
  r.path = path;
  PictureResult picture = read_picture(path, thumbnail_picture_size);
  r.error = picture.error;
  r.detail = picture.detail;
  if (picture.ok())
    r.cell = make_thumb_cell(picture.image, picture.natural, face);
  else if (picture.error == PictureError::Unsupported)
    r.cell = make_note_cell(texts::not_supported, face);
  return r;
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent) {
  qRegisterMetaType<ThumbnailResult>();
}

// The threads use this object's members, so they must end before it goes; this waits for pictures
// already being read.
ThumbnailLoader::~ThumbnailLoader() {
  stopping_ = true;
  join();
}

void ThumbnailLoader::join() {
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
}

// The old workers must be joined before paths_ and face_ are replaced. Raising the generation also
// discards the old run's worker_done calls, so a run replaced before its end emits no finished.
void ThumbnailLoader::start(std::vector<std::string> paths, QColor face, int threads) {
  stopping_ = true;
  join();
  ++generation_;
  paths_ = std::move(paths);
  face_ = face;
  next_ = 0;
  stopping_ = false;
  next_to_deliver_ = 0;
  waiting_.clear();
  running_ = true;
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  threads = std::max(1, std::min<int>(threads, static_cast<int>(paths_.size())));
  // With no workers to report, one queued worker_done stands in for them, so finished still
  // arrives after start has returned.
  if (paths_.empty()) {
    workers_left_ = 1;
    QMetaObject::invokeMethod(this, [this, g = generation_] { worker_done(g); }, Qt::QueuedConnection);
    return;
  }
  workers_left_ = threads;
  const unsigned generation = generation_;
  for (int t = 0; t < threads; ++t) {
    workers_.emplace_back([this, generation] {
      for (;;) {
        // fetch_add gives each worker a different index; the counter may run past the end of the
        // list, which the next test catches.
        const int i = next_.fetch_add(1);
        if (stopping_ || i >= static_cast<int>(paths_.size())) break;
        ThumbnailResult r = make_thumbnail(paths_[static_cast<std::size_t>(i)], face_);
        r.index = i;
        QMetaObject::invokeMethod(
            this, [this, generation, r = std::move(r)]() mutable { deliver(generation, std::move(r)); },
            Qt::QueuedConnection);
      }
      // Posted after this worker's results, and Qt handles them in that order, so its results are
      // dealt with before it is counted as done.
      QMetaObject::invokeMethod(this, [this, generation] { worker_done(generation); }, Qt::QueuedConnection);
    });
  }
}

// The generation stays the same, so worker_done still counts the workers down and finished
// follows.
void ThumbnailLoader::stop() { stopping_ = true; }

void ThumbnailLoader::deliver(unsigned generation, ThumbnailResult result) {
  if (generation != generation_ || stopping_) return;
  waiting_.emplace(result.index, std::move(result));
  // If results arrive as 1, 2, 0, the first two wait and the arrival of 0 releases all three. The
  // entry is erased and the counter raised before the signal, because a handler may call start,
  // which clears the map.
  for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_to_deliver_;
       it = waiting_.begin()) {
    ThumbnailResult r = std::move(it->second);
    waiting_.erase(it);
    ++next_to_deliver_;
    emit thumbnailReady(r);
    // A handler may have stopped the run (or started another).
    if (generation != generation_ || stopping_) return;
  }
}

void ThumbnailLoader::worker_done(unsigned generation) {
  if (generation != generation_) return;
  if (--workers_left_ > 0) return;
  // Posting this call was each worker's last act, so the join is short. running_ is cleared before
  // the signal so that a handler sees the run as over and can start another.
  join();
  waiting_.clear();
  running_ = false;
  emit finished();
}

}  // namespace pictavo
