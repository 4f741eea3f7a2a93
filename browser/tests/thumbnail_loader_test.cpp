// The worker threads that make thumbnails, handing them over in order.
#include <gtest/gtest.h>

#include "browser/core/thumbnail_loader.h"
#include "browser/tests/fixture.h"

namespace pictavo {
namespace {

// Forty files p0.jpg to p39.jpg, of which those with i % 5 == 3 (3, 8, up to 38, eight in all)
// hold no picture, so a run meets failures among good files. The signals only append to results
// and count up finished, so a test that starts a second run must reset both.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_app();
    const QByteArray jpg = test::encoded({300, 200}, "JPG");
    for (int i = 0; i < 40; ++i)
      paths.push_back(folder.write(QStringLiteral("p%1.jpg").arg(i).toStdString(), i % 5 == 3 ? QByteArray("broken") : jpg));
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [this](const ThumbnailResult& r) { results.push_back(r); });
    QObject::connect(&loader, &ThumbnailLoader::finished, [this] { ++finished; });
  }
  test::Folder folder;
  std::vector<std::string> paths;
  ThumbnailLoader loader;
  std::vector<ThumbnailResult> results;
  int finished = 0;
};

// One worker and then four must give the same sequence: the index, the path and the place in
// results all agree, though four workers may end their files in another order. A broken file still
// takes its turn, with a null cell and BadFormat.
TEST_F(Loader, AllPicturesInListOrderWhateverTheThreads) {
  for (int threads : {1, 4}) {
    results.clear();
    finished = 0;
    loader.start(paths, Qt::lightGray, threads);
    ASSERT_TRUE(test::wait_until([&] { return finished == 1; }));
    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].index, static_cast<int>(i));
      EXPECT_EQ(results[i].path, paths[i]);
      EXPECT_EQ(results[i].cell.isNull(), i % 5 == 3);
      EXPECT_EQ(results[i].error, i % 5 == 3 ? PictureError::BadFormat : PictureError::None);
    }
    EXPECT_FALSE(loader.running());
  }
}

// SetUp connected its recorder first, so the first result is stored before this second listener
// calls stop() from inside the same signal. Exactly one result is therefore expected, not none.
TEST_F(Loader, StopHandsOverNothingMoreAndFinishesOnce) {
  QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, [this] { loader.stop(); });
  loader.start(paths, Qt::lightGray, 4);
  ASSERT_TRUE(test::wait_until([&] { return finished == 1; }));
  EXPECT_EQ(results.size(), 1u);
  // The condition never holds, so this waits out its time and gives a late result or a second
  // finished the chance to show.
  test::wait_until([] { return false; }, 50);
  EXPECT_EQ(finished, 1);
}

TEST_F(Loader, AnEmptyListFinishesToo) {
  loader.start({}, Qt::lightGray);
  EXPECT_TRUE(test::wait_until([&] { return finished == 1; }));
  EXPECT_TRUE(results.empty());
}

// The loader is destroyed after its first result, with most of the forty files normally still to
// come. The fixture's own loader then runs the same list, so a stray result would show as a wrong
// count or index.
TEST_F(Loader, DestroyedWhileReading) {
  auto early = std::make_unique<ThumbnailLoader>();
  int early_results = 0;
  QObject receiver;
  QObject::connect(early.get(), &ThumbnailLoader::thumbnailReady, &receiver, [&] { ++early_results; });
  early->start(paths, Qt::lightGray, 4);
  test::wait_until([&] { return early_results > 0; });
  early.reset();  // joins its workers mid-run
  const int at_destruction = early_results;

  // Nothing of the destroyed run arrives afterwards, neither to its own
  // listeners nor mixed into the next run's results.
  loader.start(paths, Qt::lightGray, 4);
  ASSERT_TRUE(test::wait_until([&] { return finished == 1; }));
  test::wait_until([] { return false; }, 50);
  EXPECT_EQ(early_results, at_destruction);
  ASSERT_EQ(results.size(), paths.size());
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].index, static_cast<int>(i));
}

}  // namespace
}  // namespace pictavo
