/*
 * Asks CUPS over its default connection and turns the answers into finished messages; an empty
 * string from QueueRefusal or JobRefusal means no objection. The functions lean on the last error
 * CUPS keeps for each thread, so JobRefusal has to be called before this thread makes another
 * request.
 */
#include "gui/print_service.h"

#include <cups/cups.h>

#include <string>

#include "common/print_service.h"

namespace octrune {

namespace {

QString Where() { return QString::fromStdString(print_service::where()); }

// Statuses up to this one are the successes accepted here, so a request met with substituted or
// conflicting attributes still counts as done.
bool Failed() { return cupsLastError() > IPP_STATUS_OK_CONFLICTING; }

QString Reason() { return QString::fromUtf8(cupsLastErrorString()); }

}  // namespace

QString NoQueueReason() {
  if (const auto u = print_service::unanswered()) {
    const QString where = QString::fromStdString(u->where);
    if (u->said.empty()) return QString::fromUtf8("列印服務 (CUPS) 在 %1 沒有回應, 沒有列印。").arg(where);
    return QString::fromUtf8("列印服務 (CUPS, %1) 沒有正確回答: %2, 沒有列印。").arg(where, QString::fromStdString(u->said));
  }
  // cupsDoRequest frees the request itself; only the response is left to delete.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
  if (!response || Failed()) {
    ippDelete(response);
    return QString::fromUtf8("列印服務 (CUPS, %1) 沒有正確回答: %2, 沒有列印。").arg(Where(), Reason());
  }
  int printers = 0;
  // Each queue in the answer carries one printer-name, so counting these counts the queues.
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response))
    if (const char* name = ippGetName(a); name && std::string(name) == "printer-name") ++printers;
  ippDelete(response);
  if (printers == 0) return QString::fromUtf8("沒有安裝印表機, 沒有列印。");
  return QString::fromUtf8("列印服務 (CUPS, %1) 沒有預設的印表機, 沒有列印。").arg(Where());
}

QString QueueRefusal(const QString& printer) {
  const std::string name = printer.toStdString();
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // Escapes the name, so a space in a queue name still gives a valid URI.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response || Failed()) {
    const bool missing = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    ippDelete(response);
    if (missing) return QString::fromUtf8("印表機 %1 不存在, 沒有列印。").arg(printer);
    return QString::fromUtf8("列印服務 (CUPS, %1) 沒有正確回答印表機 %2 的狀態: %3, 沒有列印。")
        .arg(Where(), printer, Reason());
  }
  ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  QString because;
  if (ipp_attribute_t* m = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
    if (const char* text = ippGetString(m, 0, nullptr); text && *text) because = QString::fromUtf8(" (%1)").arg(text);
  // Read before ippDelete frees the attributes. An answer without the attribute counts as
  // accepting.
  const bool refuses = accepting && !ippGetBoolean(accepting, 0);
  ippDelete(response);
  // Both places are filled in one call, so a "%2" inside the printer name stays as it is.
  if (refuses) return QString::fromUtf8("印表機 %1 不接受列印工作%2, 沒有列印。").arg(printer, because);
  return {};
}

QString JobRefusal() {
  if (!Failed()) return {};
  return QString::fromUtf8("列印服務 (CUPS, %1) 沒有接受列印工作: %2").arg(Where(), Reason());
}

}  // namespace octrune
