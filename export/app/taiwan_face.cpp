/*
 * Adds one installed family for Traditional Chinese to the end of the application font's list. A
 * QApplication must exist before either function runs.
 */
#include "export/app/taiwan_face.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "common/regional_faces.h"

namespace dabrix {

QString TaiwanFace() {
  const QStringList families = QFontDatabase::families(QFontDatabase::TraditionalChinese);
  const QString ming = QStringLiteral("AR PL UMing TW");
  if (families.contains(ming)) return ming;
  // Holds the first Kai face as a last resort, since a later match without Kai in its name returns
  // at once.
  QString any;
  for (const QString& family : families) {
    if (regional_faces::region_rank(family.toStdString()) != 0) continue;
    if (!family.contains(QStringLiteral("Kai"), Qt::CaseInsensitive)) return family;
    if (any.isEmpty()) any = family;
  }
  return any;
}

void UseTaiwanFace() {
  const QString face = TaiwanFace();
  if (face.isEmpty()) return;
  QFont font = QApplication::font();
  QStringList families = font.families();
  if (families.isEmpty()) families << font.family();
  // Makes a second call harmless.
  if (families.contains(face)) return;
  families << face;
  font.setFamilies(families);
  QApplication::setFont(font);
}

}  // namespace dabrix
