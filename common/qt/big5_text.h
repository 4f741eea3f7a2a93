#pragma once
// Big5 text of the engine in Qt widgets, and the numeric names dialog
// controls carry so macros and tests can find them. Header only: it is used
// by the Qt code of every room and asks nothing of the libraries below.
#include <QObject>
#include <QString>
#include <string>

#include "platform/codec.h"

inline QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
inline std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

// Gives a control its control number as its object name.
template <class W>
W* named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}
