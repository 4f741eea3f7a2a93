#pragma once
// Big5 text of the engine in Qt widgets, and the numeric names dialog
// controls carry so macros and tests can find them. Header only: it is used
// by the Qt code of every room and asks nothing of the libraries below.
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <string>

#include "platform/codec.h"

inline QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
inline std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

// A file name kept as the system's bytes, for showing: one in Big5 bytes
// (made on a Big5 system) is no UTF-8 and is shown as the Big5 it is.
inline QString shown_file_name(const std::string& name) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString shown = utf8(QByteArrayView(name));
  return utf8.hasError() ? from_big5(name) : shown;
}

// Gives a control its control number as its object name.
template <class W>
W* named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}
