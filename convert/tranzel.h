/* Tranzel: conversion of Chinese text between GB, Big5 and Unicode, with
 * word fix lists, and guessing a text's encoding.
 *
 * Load libtranzel.so with dlopen and look the functions up by these names.
 * The converters follow a two-call size protocol: call once with out_size 0
 * to learn the size of the result (its terminating zero byte or unit
 * included), allocate that many bytes, then call again with the same input.
 * A buffer that is too small gets nothing and the call answers -1. The
 * conversion runs straight into the buffer: the library keeps no copy of
 * the text, only the size the query found (so a caller that changes its
 * input between the two calls, and whose buffer then turns out too small,
 * finds it partly written when the call answers -1).
 *
 * Data files (b5fix.dat, GBfix.dat, STfix.dat, the .ndx index files and
 * tranzel.ini) are looked up in the settings folder, then in the library's
 * own folder, whichever program loaded it. */
#ifndef TRANZEL_H
#define TRANZEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* EncodingCode */
enum {
  TRANZEL_UTF16LE = 0,
  TRANZEL_UTF16BE = 1,
  TRANZEL_UTF8 = 2,
  TRANZEL_GB = 3,    /* GB2312 / GBK, code page 936 */
  TRANZEL_BIG5 = 4,  /* code page 950 */
  TRANZEL_PLAIN = 5  /* unknown or plain ASCII (detection only) */
};

/* Typeface of uniconvert */
enum { TRANZEL_TRADITIONAL = 0, TRANZEL_SIMPLIFIED = 1, TRANZEL_KEEP_FORMS = 2 };

/* The EncodingCode of the bytes before the first NUL. */
int getcodemethod(const char* text);

/* in_len -1: up to the first NUL. Result: the size, or -1. */
int gbtobig5(const char* in, int in_len, char* out, int out_size);
int big5togb(const char* in, int in_len, char* out, int out_size);

/* GB to Big5 and Big5 to GB character by character through the code
 * tables alone, without the fix lists (word forms, regional terms), with
 * the same size protocol. A GB character that is one of its own
 * traditional forms stays itself (台, 干, 后, where the table prefers 臺,
 * 幹, 後); any other takes the table's Big5 form (这 -> 這, 体 -> 體). Big5 to GB takes the table's GB form of each character (資 ->
 * 资, 臺 -> 台). A character without a counterpart is the white square of
 * the target side. For reading and writing a GB file: its text comes back
 * as it was, and nothing but characters is changed. */
int gbtobig5chars(const char* in, int in_len, char* out, int out_size);
int big5togbchars(const char* in, int in_len, char* out, int out_size);

/* Any EncodingCode 0..4 to any other. bom asks for a byte-order mark on
 * UTF-16 and UTF-8 output. For incode 0 or 1, in_len -1 means up to the
 * first zero unit. Big5 output takes traditional forms through the GB to
 * Big5 table and fix pass, except that Big5 input stays as it is. */
int uniconvert(const char* in, int in_len, char* out, int out_size, int incode, int outcode,
               int typeface, int bom);

/* Rebuild a side's fix index now, whatever the file ages. stgenkey does
 * nothing. */
void b5genkey(void);
void gbgenkey(void);
void stgenkey(void);

/* The modal fix-list dialogs (b5fix.dat, GBfix.dat, STfix.dat). host_window
 * is the host's QWidget (or the native id of one of its windows) that the
 * dialog stays above; NULL or an unknown handle centres it on the screen.
 * A host without a QApplication gets one for the dialog's time when a
 * display can be had; otherwise the call reports that it cannot show the
 * dialog and returns. Closing after a change saves the list and rebuilds
 * the affected index. */
void showb5fixform(void* host_window);
void showgbfixform(void* host_window);
void showstfixform(void* host_window);

/* Convert the clipboard text (GB to Big5, Big5 to GB) in place. */
void clpbrd_g2b(void);
void clpbrd_b2g(void);

#ifdef __cplusplus
}
#endif

#endif
