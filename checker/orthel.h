#pragma once
// Orthel: proofreading of Traditional-Chinese (Big5) text with mixed English.
//
// The library is loaded at run time; every export below is extern "C" under
// exactly this name. Results are 1 for success and 0 for failure unless a
// function says otherwise; GetBIG5CheckError gives the negative code of the
// last failure (0 after a success). One thread at a time: the table locks
// guard against calls from inside a TokenReportCallback, not against threads.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORTHEL_EXPORT __attribute__((visibility("default")))

// One reported token, valid only during the callback.
typedef struct TokenReport {
  int32_t offset;   // from the start of the checked text (bytes, or UTF-16 units in wide mode)
  uint16_t length;  // bytes, or UTF-16 units in wide mode
  uint16_t flags;   // ORTHEL_WIDTH/KIND/POS masks and ORTHEL_FLAGGED
} TokenReport;

typedef void (*TokenReportCallback)(TokenReport* report);

// Token flags.
#define ORTHEL_WIDTH_MASK 0x000F  // 1 single-byte, 2 double-byte, 0 symbol/one-token numeral
#define ORTHEL_KIND_MASK 0x00F0   // >> 4: 1 number, 2 English, 3 Chinese, 4 symbol
#define ORTHEL_POS_MASK 0x0F00    // >> 8: 1 first of its sentence, 2 last
#define ORTHEL_FLAGGED 0x1000     // the token is a suspected error

// Option types of SetBIG5CheckOption / GetBIG5CheckOption.
#define ORTHEL_OPT_NEED_LOW_FREQ 1
#define ORTHEL_OPT_MERGE_FLAGGED 2
#define ORTHEL_OPT_PAIR_THRESHOLD 3
#define ORTHEL_OPT_SUM_THRESHOLD 4
#define ORTHEL_OPT_FREQ_THRESHOLD 5

// Life cycle.
ORTHEL_EXPORT int InitBIG5Check(void);
ORTHEL_EXPORT int ExitBIG5Check(void);
// Returns strlen(folder) + 1; 0 (and no change) for a null folder or one
// longer than 127 bytes.
ORTHEL_EXPORT int SetZephlintPath(const char* folder);
// out needs room for 128 bytes.
ORTHEL_EXPORT int GetZephlintPath(char* out);
ORTHEL_EXPORT int AboutZephlint(void* owner_window);

// Options and switches.
ORTHEL_EXPORT int SetBIG5CheckOption(int type, int value);
ORTHEL_EXPORT int GetBIG5CheckOption(int type);
ORTHEL_EXPORT int SetWCharMode(int on);
ORTHEL_EXPORT int SetNoEnglishCheck(int on);
ORTHEL_EXPORT int GetBIG5CheckError(void);

// Checking. length 0 means up to the NUL; all = 0 reports flagged tokens only.
ORTHEL_EXPORT int CheckBIG5Text(const char* text, int length, TokenReportCallback callback, int all);
// The handle is the address of the caller's text (a null handle checks nothing).
ORTHEL_EXPORT int CheckBIG5Hanlde(void* handle, int length, TokenReportCallback callback, int all);
// Report offsets count from the start of the file.
ORTHEL_EXPORT int CheckBIG5File(const char* path, TokenReportCallback callback, int all);
ORTHEL_EXPORT int PrepareBIG5Check(void);
ORTHEL_EXPORT int FinishBIG5Check(void);

// Look-ups (-1 when the table cannot be locked).
ORTHEL_EXPORT int SearchWord(const char* text);
ORTHEL_EXPORT int SearchCorpusDB(const char* two_chars);
ORTHEL_EXPORT int SearchEnglishDB(const char* word);
ORTHEL_EXPORT int SearchPhraseDB(const char* text);
ORTHEL_EXPORT int SearchIgnoreDB(const char* word);
ORTHEL_EXPORT int SearchUserdefDB(const char* text);
// out needs room for 128 bytes.
ORTHEL_EXPORT int GetSugestWord(const char* text, char* out);

// User and ignore lists.
ORTHEL_EXPORT int SelectIgnoreDB(const char* path);
ORTHEL_EXPORT int SaveIgnoreDB(const char* path, int sorted);
ORTHEL_EXPORT int AddIgnoreWord(const char* word);
ORTHEL_EXPORT int DeleteIgnoreWord(const char* word);
ORTHEL_EXPORT int GetIgnoreWord(int index, char* out);
ORTHEL_EXPORT int DeleteIgnoreIndex(int index);
ORTHEL_EXPORT int SelectUserdefDB(const char* path);
ORTHEL_EXPORT int SaveUserdefDB(const char* path, int sorted);
ORTHEL_EXPORT int AddUserdefWord(const char* word);
ORTHEL_EXPORT int DeleteUserdefWord(const char* word);
// out needs room for 32 bytes.
ORTHEL_EXPORT int GetUserdefWord(int index, char* out);
ORTHEL_EXPORT int DeleteUserdefIndex(int index);

// Dictionary builders: rebuild from the sources in the install folder.
ORTHEL_EXPORT int CreateCorpusDB(void);
ORTHEL_EXPORT int CreatePhraseDB(void);
ORTHEL_EXPORT int CreateEnglishDB(void);

#ifdef __cplusplus
}
#endif
