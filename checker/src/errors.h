#pragma once
// The error codes of the library and the one error slot that
// GetBIG5CheckError reads.
#include <string>
#include <string_view>

namespace orthel {

enum ErrorCode : int {
  kErrNotInitialised = -100,
  kErrChunkAlloc = -200,
  kErrHandleLock = -211,
  kErrBuildAlloc = -212,
  kErrWorkAlloc = -220,
  kErrWorkLock = -221,
  kErrRepeatAlloc = -223,
  kErrRepeatLock = -224,
  kErrPhraseLock = -227,
  kErrCorpusLock = -230,
  kErrEnglishAlloc = -232,
  kErrEnglishLock = -233,
  kErrIgnoreAlloc = -235,
  kErrIgnoreLock = -236,
  kErrUserAlloc = -238,
  kErrUserLock = -239,
  kErrPhraseIndexAlloc = -250,
  kErrFileOpen = -300,
  kErrFileRead = -301,
  kErrFileSize = -303,
  kErrPhraseSourceOpen = -310,
  kErrPhraseSourceEmpty = -311,
  kErrPhraseSourceOrder = -312,  // a first character's group is split
  kErrPhraseDctCreate = -320,
  kErrPhraseDctRead = -321,
  kErrPhraseDctWrite = -322,
  kErrPhraseDctSeek = -323,
  kErrPhraseIdxOpen = -330,
  kErrPhraseIdxRead = -331,
  kErrPhraseIdxWrite = -332,
  kErrPhraseIdxSlot = -333,
  kErrTrainListOpen = -340,
  kErrCorpusMapOpen = -350,
  kErrCorpusMapRead = -351,
  kErrCorpusMapWrite = -352,
  kErrCorpusDbOpen = -354,
  kErrCorpusDbRead = -355,
  kErrCorpusDbWrite = -356,
  kErrCorpusDctCreate = -360,
  kErrCorpusDctWrite = -362,
  kErrCorpusDctSeek = -363,
  kErrCorpusRowOpen = -370,
  kErrCorpusRowSize = -373,
  kErrCorpusIdxOpen = -380,
  kErrCorpusIdxRead = -381,
  kErrCorpusIdxWrite = -382,
  kErrCorpusIdxSize = -383,
  kErrWordFreqOpen = -390,
  kErrWordFreqRead = -391,
  kErrWordFreqWrite = -392,
  kErrWordFreqSize = -393,
  kErrEnglishDctOpen = -400,
  kErrEnglishDctRead = -401,
  kErrEnglishDctWrite = -402,
  kErrCommonOpen = -410,
  kErrCommonEmpty = -411,
  kErrCommonSize = -412,
  kErrCommonOrder = -413,  // english.com out of order or over its limits
  kErrOtherOpen = -420,
  kErrOtherEmpty = -421,
  kErrOtherSize = -422,
  kErrOtherOrder = -423,  // english.odb out of order or a word over 255 bytes
  kErrIgnoreOpen = -430,
  kErrIgnoreSize = -432,
  kErrUserOpen = -440,
  kErrUserSize = -442,
  kErrIgnoreFull = -501,
  kErrIgnoreWordLong = -502,
  kErrUserFull = -503,
  kErrUserWordLong = -504,
  kErrUserSingleChar = -505,
  kErrSuggestLine = -506,
};

// The error slot. Every export that changes it starts a call with
// begin_call(); a failure stores its code, a success leaves only the
// warnings raised during the same call (-505, -506), so an old failure never
// outlives a later success.
void begin_call();
void set_error(int code);
void set_warning(int code);
void finish_call(bool ok);
int error_code();
void reset_error();

// Build and list-load failures are shown to the user as "資料錯誤" message
// boxes where the presenter can show one; the last message (Big5) is also
// kept for the caller and for tests.
void show_data_error(std::string_view big5_text);
using DataErrorPresenter = bool (*)(std::string_view big5_text);
// The exports install the dialogs' presenter; null shows no box.
void set_data_error_presenter(DataErrorPresenter presenter);
const std::string& last_data_error();
void clear_data_error();

// The texts of those messages, in Big5.
extern const char* const kMsgNotBig5;       // 非 BIG5 碼
extern const char* const kMsgPhraseLength;  // 詞的長度太長
extern const char* const kMsgTooMany;       // 詞的總數過多
extern const char* const kMsgOutOfIndex;    // 索引值不在範圍內
extern const char* const kMsgBuildFailed;   // 資料庫產生錯誤

}  // namespace orthel
