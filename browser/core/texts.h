/*
 * User-visible wording is kept here as QString constants and small formatting helpers. error_text
 * turns a PictureError into one of those constants, so a failed read ends up as a sentence for the
 * user, while file_count and reduced put a number into their text. The constants are shared by the
 * translation units that include this header.
 */
#pragma once
// The browser's own texts, as the user sees them.
#include <QString>

#include "browser/core/picture_reader.h"

namespace pictavo::texts {

inline const QString title = QStringLiteral("Tarvex圖檔瀏覽系統");
inline const QString format_error = QStringLiteral("檔案格式錯誤");
inline const QString is_folder = QStringLiteral("檔案格式錯誤：這是資料夾，不是圖檔");
inline const QString not_plain_file = QStringLiteral("檔案格式錯誤：這是裝置、管道或 socket，不是圖檔");
inline const QString not_supported = QStringLiteral("不支援的圖檔格式 (format not supported)");
inline const QString too_large = QStringLiteral("圖檔太大，無法讀取 (too large)");
inline const QString cannot_open = QStringLiteral("無法開啟檔案");
inline const QString cannot_list = QStringLiteral("無法讀取資料夾");
// Ends in a full-width colon, as do not_found, not_a_file and not_listed, so it reads as complete
// with a path or name appended.
inline const QString cannot_select = QStringLiteral("無法開啟資料夾：");
inline const QString not_found = QStringLiteral("找不到檔案或資料夾：");
inline const QString not_a_file = QStringLiteral("不是一般檔案（裝置、管道或 socket），沒有圖可顯示：");
inline const QString name_picture_or_folder = QStringLiteral("請指定一個圖檔或資料夾。");
inline const QString not_listed = QStringLiteral("不是可顯示的圖檔類型：");
inline const QString cancel_question = QStringLiteral("你要中斷讀檔嗎？");
inline const QString ask_caption = QStringLiteral("詢問");
inline const QString cancel_button = QStringLiteral("取消");
inline const QString path_label = QStringLiteral("路徑");
inline const QString browse_button = QStringLiteral("瀏覽");
inline const QString previous_button = QStringLiteral("上一張");
inline const QString next_button = QStringLiteral("下一張");
inline const QString type_label = QStringLiteral("圖檔類型");
// The %1 has to be filled with arg(); shown as it stands, the marker itself would appear in the
// text.
inline const QString more_failures = QStringLiteral("……另有 %1 個檔案");

// "共有 n 個檔案"
inline QString file_count(qsizetype n) { return QStringLiteral("共有 %1 個檔案").arg(n); }
// Shown beside a picture that the viewer had to decode at a reduced size.
inline QString reduced(int factor) { return QStringLiteral(" 縮小 1/%1").arg(factor); }

// None gives a null string, so an empty result means there is nothing to report. The switch has no
// default, which lets a compiler warn when a new PictureError has no case here.
inline QString error_text(PictureError error) {
  switch (error) {
    case PictureError::None: return {};
    case PictureError::CannotOpen: return cannot_open;
    case PictureError::BadFormat: return format_error;
    case PictureError::IsFolder: return is_folder;
    case PictureError::NotPlainFile: return not_plain_file;
    case PictureError::Unsupported: return not_supported;
    case PictureError::TooLarge: return too_large;
  }
  // Reached for a value outside the listed enumerators; it also keeps the function from ending
  // without a return.
  return format_error;
}

}  // namespace pictavo::texts
