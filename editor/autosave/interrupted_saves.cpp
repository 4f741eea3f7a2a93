#include "editor/autosave/interrupted_saves.h"

#include <sys/stat.h>

#include <string>

#include "editor/autosave/auto_backup.h"
#include "editor/core/host.h"
#include "editor/document/kept_old_text.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace {

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

bool still_the_file(const InterruptedSave& save) {
  struct stat st {};
  return ::stat(save.target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == save.dev &&
         st.st_ino == save.ino;
}

}  // namespace

int offer_interrupted_saves() {
  int put_back = 0;
  // A run without a window prints the text alone.
  const std::string caption = editor_host().can_ask_user() ? big5("存檔中斷") : std::string();
  for (InterruptedSave& save : find_interrupted_saves()) {
    // Killed after the whole new text was in the file, or before its first
    // byte changed: nothing was cut, and there is nothing to put back.
    if (save_was_finished(save) || save_never_began(save)) {
      release_old_text(save.kept, true);
      continue;
    }
    const std::string target = platform::name_from_system(save.target.string());
    const std::string copy = platform::name_from_system(save.kept.copy.string());
    // 上次存檔中途中斷，存檔前的內容保存在
    std::string text = target + big5("：上次存檔中途中斷，存檔前的內容保存在 ") + copy;
    if (!still_the_file(save)) {
      // 這個名字現在是另一個檔案（或已不在），內容沒有放回
      editor_host().message_box_ok(text + big5("\n這個名字現在是另一個檔案（或已不在），內容沒有放回"), caption);
    } else if (!editor_host().can_ask_user()) {
      editor_host().message_box_ok(text, caption);
    } else if (editor_host().ask_yes_no(text + big5("\n要把存檔前的內容放回檔案嗎？"), caption)) {
      // The file as the cut save left it is kept first: putting the old
      // text back writes over no text of the user's.
      const std::string cut = keep_disk_version(target);
      std::string why;
      if (!cut.empty() && put_back_old_text(save.kept.lock, save.target, save.dev, save.ino, why)) {
        // 已放回存檔前的內容；中斷時的檔案另存為
        editor_host().message_box_ok(target + big5("：已放回存檔前的內容；中斷時的檔案另存為 ") + cut, caption);
        release_old_text(save.kept, true);
        ++put_back;
        continue;
      }
      // 無法放回
      editor_host().message_box_ok(
          text + big5("\n無法放回：") +
              (cut.empty() ? big5("中斷時的檔案無法另存") : platform::utf8_to_big5(why)),
          caption);
    }
    release_old_text(save.kept, false);
  }
  return put_back;
}
