#pragma once
// QX_BOOKMARK_LIST ("我的最愛"), the list of [urllist].
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

class BookmarkListDialog : public QDialog {
 public:
  BookmarkListDialog(const std::vector<std::string>& texts, QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }
  // The row taken by "確定" or a double click, -1 before that.
  int chosen() const { return chosen_; }

 private:
  QListWidget* list_;
  int chosen_ = -1;
};

int run_bookmark_list(const std::vector<std::string>& texts);
void install_bookmark_list();
