// The window-less program loads libcurl, libcups and libfontconfig when a
// command first calls into them, not at every start: with them and all they
// bring (TLS, Kerberos, LDAP) a batch run that never prints or goes on the
// network spent most of its start in the dynamic loader. Each function
// here stands for the library's own: its first call loads the library and
// looks the real one up. The windowed program and the tests link the
// libraries as usual.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#define CURL_DISABLE_TYPECHECK
#include <cups/cups.h>
#include <cups/pwg.h>
#include <curl/curl.h>
#include <fontconfig/fontconfig.h>

namespace {

constexpr char kCurl[] = "libcurl.so.4";
constexpr char kCups[] = "libcups.so.2";
constexpr char kFontconfig[] = "libfontconfig.so.1";

// The library's own function of that name. A library the program was built
// with that cannot be loaded ends the run, as it would have kept the
// program from starting at all.
void* real_function(const char* library, const char* name) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  void* function = handle ? ::dlsym(handle, name) : nullptr;
  if (!function) {
    std::fprintf(stderr, "scrivane: %s\n", ::dlerror());
    std::_Exit(127);
  }
  return function;
}

template <class F> F real(const char* library, const char* name) {
  return reinterpret_cast<F>(real_function(library, name));
}

// The editor readies curl when it starts; that waits for the first call
// that needs the library, which then gets the flags given.
long curl_init_flags = -1;
bool curl_loaded = false;

void* real_curl_function(const char* library, const char* name) {
  if (!curl_loaded) {
    curl_loaded = true;
    if (curl_init_flags >= 0) real<CURLcode (*)(long)>(library, "curl_global_init")(curl_init_flags);
  }
  return real_function(library, name);
}

template <class F> F real_curl(const char*, const char* name) {
  return reinterpret_cast<F>(real_curl_function(kCurl, name));
}

}  // namespace

#define SCRIVANE_LAZY_IN(find, library, ret, name, params, args)               \
  ret name params {                                                            \
    static const auto function = find<decltype(&name)>(library, #name);        \
    return function args;                                                      \
  }
#define SCRIVANE_LAZY(library, ret, name, params, args) SCRIVANE_LAZY_IN(real, library, ret, name, params, args)
#define SCRIVANE_LAZY_CURL(ret, name, params, args) SCRIVANE_LAZY_IN(real_curl, kCurl, ret, name, params, args)

extern "C" {

CURLcode curl_global_init(long flags) {
  if (curl_loaded) return real<decltype(&curl_global_init)>(kCurl, "curl_global_init")(flags);
  curl_init_flags = flags;
  return CURLE_OK;
}

SCRIVANE_LAZY_CURL(CURL*, curl_easy_init, (void), ())
SCRIVANE_LAZY_CURL(void, curl_easy_cleanup, (CURL * curl), (curl))
SCRIVANE_LAZY_CURL(void, curl_easy_reset, (CURL * curl), (curl))
SCRIVANE_LAZY_CURL(CURLcode, curl_easy_perform, (CURL * curl), (curl))
SCRIVANE_LAZY_CURL(curl_slist*, curl_slist_append, (curl_slist * list, const char* text), (list, text))
SCRIVANE_LAZY_CURL(void, curl_slist_free_all, (curl_slist * list), (list))

// These two keep libcurl's own declarations, whose last named parameter is
// an enumeration; its values fit an int, so the arguments after it start
// where va_start looks for them.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number tells the type of its one argument.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static const auto function = real_curl<decltype(&curl_easy_setopt)>(kCurl, "curl_easy_setopt");
  std::va_list ap;
  va_start(ap, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = function(curl, option, va_arg(ap, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    result = function(curl, option, va_arg(ap, curl_off_t));
  } else if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
    result = function(curl, option, va_arg(ap, void (*)()));
  } else {
    result = function(curl, option, va_arg(ap, void*));
  }
  va_end(ap);
  return result;
}

// Every piece of information is given through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static const auto function = real_curl<decltype(&curl_easy_getinfo)>(kCurl, "curl_easy_getinfo");
  std::va_list ap;
  va_start(ap, info);
  void* out = va_arg(ap, void*);
  va_end(ap);
  return function(curl, info, out);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

SCRIVANE_LAZY(kCups, void, cupsFreeDests, (int count, cups_dest_t* dests), (count, dests))
SCRIVANE_LAZY(kCups, cups_dest_t*, cupsGetDest,
              (const char* name, const char* instance, int count, cups_dest_t* dests),
              (name, instance, count, dests))
SCRIVANE_LAZY(kCups, const char*, cupsGetOption, (const char* name, int count, cups_option_t* options),
              (name, count, options))
SCRIVANE_LAZY(kCups, int, cupsGetDests2, (http_t * http, cups_dest_t** dests), (http, dests))
SCRIVANE_LAZY(kCups, cups_dest_t*, cupsGetNamedDest, (http_t * http, const char* name, const char* instance),
              (http, name, instance))
SCRIVANE_LAZY(kCups, cups_dinfo_t*, cupsCopyDestInfo, (http_t * http, cups_dest_t* dest), (http, dest))
SCRIVANE_LAZY(kCups, void, cupsFreeDestInfo, (cups_dinfo_t * info), (info))
SCRIVANE_LAZY(kCups, ipp_attribute_t*, cupsFindDestDefault,
              (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, const char* option),
              (http, dest, info, option))
SCRIVANE_LAZY(kCups, ipp_attribute_t*, cupsFindDestSupported,
              (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, const char* option),
              (http, dest, info, option))
SCRIVANE_LAZY(kCups, int, cupsGetDestMediaByIndex,
              (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, int n, unsigned flags, cups_size_t* size),
              (http, dest, info, n, flags, size))
SCRIVANE_LAZY(kCups, int, cupsGetDestMediaCount, (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, unsigned flags),
              (http, dest, info, flags))
SCRIVANE_LAZY(kCups, int, cupsGetDestMediaDefault,
              (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, unsigned flags, cups_size_t* size),
              (http, dest, info, flags, size))
SCRIVANE_LAZY(kCups, const char*, cupsLocalizeDestMedia,
              (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, unsigned flags, cups_size_t* size),
              (http, dest, info, flags, size))
// A queue's PPD, for the papers its driver offers.
SCRIVANE_LAZY(kCups, http_status_t, cupsGetFd, (http_t * http, const char* resource, int fd), (http, resource, fd))
SCRIVANE_LAZY(kCups, pwg_media_t*, pwgMediaForPPD, (const char* ppd), (ppd))
SCRIVANE_LAZY(kCups, pwg_media_t*, pwgMediaForSize, (int width, int length), (width, length))
SCRIVANE_LAZY(kCups, int, ippGetCount, (ipp_attribute_t * attr), (attr))
SCRIVANE_LAZY(kCups, const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),
              (attr, element, language))
// Whether the print service answers at all.
SCRIVANE_LAZY(kCups, const char*, cupsServer, (void), ())
SCRIVANE_LAZY(kCups, int, ippPort, (void), ())
SCRIVANE_LAZY(kCups, http_encryption_t, cupsEncryption, (void), ())
SCRIVANE_LAZY(kCups, http_t*, httpConnect2,
              (const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,
               int blocking, int msec, int* cancel),
              (host, port, addrlist, family, encryption, blocking, msec, cancel))
SCRIVANE_LAZY(kCups, void, httpClose, (http_t * http), (http))
// And whether what answers is a print service.
SCRIVANE_LAZY(kCups, void, httpSetTimeout, (http_t * http, double timeout, http_timeout_cb_t cb, void* data),
              (http, timeout, cb, data))
SCRIVANE_LAZY(kCups, ipp_t*, ippNewRequest, (ipp_op_t op), (op))
SCRIVANE_LAZY(kCups, ipp_t*, cupsDoRequest, (http_t * http, ipp_t* request, const char* resource),
              (http, request, resource))
SCRIVANE_LAZY(kCups, ipp_status_t, cupsLastError, (void), ())
SCRIVANE_LAZY(kCups, const char*, cupsLastErrorString, (void), ())
SCRIVANE_LAZY(kCups, void, ippDelete, (ipp_t * ipp), (ipp))
SCRIVANE_LAZY(kCups, const char*, ippErrorString, (ipp_status_t error), (error))

SCRIVANE_LAZY(kFontconfig, FcConfig*, FcInitLoadConfigAndFonts, (void), ())
SCRIVANE_LAZY(kFontconfig, void, FcConfigDestroy, (FcConfig * config), (config))
SCRIVANE_LAZY(kFontconfig, FcFontSet*, FcFontList, (FcConfig * config, FcPattern* pattern, FcObjectSet* objects),
              (config, pattern, objects))
SCRIVANE_LAZY(kFontconfig, void, FcFontSetDestroy, (FcFontSet * set), (set))
SCRIVANE_LAZY(kFontconfig, void, FcObjectSetDestroy, (FcObjectSet * set), (set))
SCRIVANE_LAZY(kFontconfig, FcPattern*, FcPatternCreate, (void), ())
SCRIVANE_LAZY(kFontconfig, void, FcPatternDestroy, (FcPattern * pattern), (pattern))
SCRIVANE_LAZY(kFontconfig, FcResult, FcPatternGetString,
              (const FcPattern* pattern, const char* object, int n, FcChar8** out), (pattern, object, n, out))
SCRIVANE_LAZY(kFontconfig, FcResult, FcPatternGetLangSet,
              (const FcPattern* pattern, const char* object, int n, FcLangSet** out), (pattern, object, n, out))
SCRIVANE_LAZY(kFontconfig, FcResult, FcPatternGetCharSet,
              (const FcPattern* pattern, const char* object, int n, FcCharSet** out), (pattern, object, n, out))
SCRIVANE_LAZY(kFontconfig, FcLangResult, FcLangSetHasLang, (const FcLangSet* langs, const FcChar8* lang),
              (langs, lang))
SCRIVANE_LAZY(kFontconfig, const FcCharSet*, FcLangGetCharSet, (const FcChar8* lang), (lang))
SCRIVANE_LAZY(kFontconfig, FcBool, FcCharSetIsSubset, (const FcCharSet* a, const FcCharSet* b), (a, b))

// The object names end with a null pointer; the library takes them as a
// va_list too.
FcObjectSet* FcObjectSetBuild(const char* first, ...) {
  static const auto function = real<decltype(&FcObjectSetVaBuild)>(kFontconfig, "FcObjectSetVaBuild");
  std::va_list ap;
  va_start(ap, first);
  FcObjectSet* set = function(first, ap);
  va_end(ap);
  return set;
}

}  // extern "C"
